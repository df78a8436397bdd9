// A file's version resource, read through version.dll from the system
// folder (loaded when first needed, never imported). The channel
// identifier is read from the installer's own resource, product versions
// from any file the script names.
//
// Error convention: false or nullopt when the file has no readable version
// resource, a query finds nothing, or version.dll lacks a function (which
// counts as the call having failed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

class FileVersionResource {
 public:
  // Reads the resource of `path`; false when there is none or it cannot
  // be read (a size beyond any real resource counts as unreadable).
  bool Load(const wchar_t* path);

  // The first (language, code page) pair of "\VarFileInfo\Translation";
  // false when the value is missing or shorter than one pair.
  bool FirstTranslation(uint16_t* language, uint16_t* code_page) const;

  // The text of a string value such as
  // "\StringFileInfo\040904b0\ProductVersion": up to its first zero,
  // within the length the query reports and never past the resource.
  std::optional<std::u16string> QueryText(std::u16string_view sub_block) const;

 private:
  std::vector<uint8_t> data_;
};

}  // namespace pvx
