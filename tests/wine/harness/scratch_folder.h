// Folders the tests make and take apart: what one holds, and its removal
// whatever it holds (read-only files and nested folders included).
#pragma once

#include <string>
#include <vector>

namespace pvx::test {

// The names in `folder`, sorted, without "." and "..".
std::vector<std::wstring> FolderNames(const std::wstring& folder);

// Deletes `path`, a file or a folder with everything in it; nothing when
// it does not exist.
void RemoveTree(const std::wstring& path);

}  // namespace pvx::test
