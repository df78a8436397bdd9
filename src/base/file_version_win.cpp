#include "base/file_version_win.h"

#include <windows.h>

#include <cstring>

#include "base/system_library_win.h"
#include "base/text.h"
#include "base/wide_win.h"

namespace pvx {

namespace {

constexpr wchar_t kVersionLibrary[] = L"version.dll";

// A version resource holds at most 64 KB (its length is 16 bits); the
// system asks for a little over twice that, to keep a narrow copy beside.
constexpr DWORD kMaxVersionInfoBytes = 1 << 20;

bool Query(const std::vector<uint8_t>& data, const wchar_t* sub_block, const void** value,
           UINT* length) {
  auto query = SystemFunction<decltype(&::VerQueryValueW)>(kVersionLibrary, "VerQueryValueW");
  if (!query || data.empty()) return false;
  void* found = nullptr;
  if (!query(data.data(), sub_block, &found, length) || found == nullptr) return false;
  // The value lies inside the resource, or it is no value of this one.
  const uint8_t* start = static_cast<const uint8_t*>(found);
  if (start < data.data() || start >= data.data() + data.size()) return false;
  *value = found;
  return true;
}

}  // namespace

bool FileVersionResource::Load(const wchar_t* path) {
  data_.clear();
  auto size_of = SystemFunction<decltype(&::GetFileVersionInfoSizeW)>(kVersionLibrary,
                                                                       "GetFileVersionInfoSizeW");
  auto read = SystemFunction<decltype(&::GetFileVersionInfoW)>(kVersionLibrary,
                                                              "GetFileVersionInfoW");
  if (!size_of || !read) return false;
  DWORD ignored = 0;
  DWORD size = size_of(path, &ignored);
  if (size == 0 || size > kMaxVersionInfoBytes) return false;
  std::vector<uint8_t> data(size);
  if (!read(path, 0, size, data.data())) return false;
  data_ = std::move(data);
  return true;
}

bool FileVersionResource::FirstTranslation(uint16_t* language, uint16_t* code_page) const {
  const void* value = nullptr;
  UINT length = 0;
  if (!Query(data_, L"\\VarFileInfo\\Translation", &value, &length)) return false;
  const uint8_t* start = static_cast<const uint8_t*>(value);
  // A translation value shorter than one entry names no block to look in.
  if (length < 2 * sizeof(WORD) || size_t(data_.data() + data_.size() - start) < 2 * sizeof(WORD))
    return false;
  WORD pair[2];
  std::memcpy(pair, start, sizeof pair);
  *language = pair[0];
  *code_page = pair[1];
  return true;
}

std::optional<std::u16string> FileVersionResource::QueryText(std::u16string_view sub_block) const {
  std::u16string name(sub_block);
  const void* value = nullptr;
  UINT units = 0;
  if (!Query(data_, AsWide(name.c_str()), &value, &units)) return std::nullopt;
  const uint8_t* start = static_cast<const uint8_t*>(value);
  size_t room = size_t(data_.data() + data_.size() - start) / sizeof(char16_t);
  return std::u16string(
      UpToZero(static_cast<const char16_t*>(value), units < room ? units : room));
}

}  // namespace pvx
