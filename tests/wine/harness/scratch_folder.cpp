// Folder listing and removal over the find and delete calls.
#include "scratch_folder.h"

#include <windows.h>

#include <algorithm>

#include "base/unique_win.h"

namespace pvx::test {

std::vector<std::wstring> FolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  find.reset();
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // FolderNames has read the full list and closed its find handle before the first deletion, and
    // RemoveDirectoryW needs the folder empty.
    for (const std::wstring& name : FolderNames(path)) RemoveTree(path + L"\\" + name);
    RemoveDirectoryW(path.c_str());
    return;
  }
  // DeleteFileW refuses a read-only file, so the attribute goes first.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

}  // namespace pvx::test
