// Channel identity exports over the version resource and the registry.
#include "config/channel_exports_win.h"

#include <windows.h>

#include <vector>

#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "config/channel.h"
#include "config/config_cipher.h"

namespace pvx::config {
namespace {

// A version resource loaded into memory, queried with VerQueryValueW.
class LoadedVersion : public VersionStrings {
 public:
  explicit LoadedVersion(std::vector<BYTE> data) : data_(std::move(data)) {}

  bool FirstTranslation(uint16_t* language, uint16_t* code_page) const override {
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &size) || !value ||
        size < 4)
      return false;
    const WORD* pair = static_cast<const WORD*>(value);
    *language = pair[0];
    *code_page = pair[1];
    return true;
  }

  std::optional<std::u16string> Query(std::u16string_view sub_block) const override {
    std::u16string name(sub_block);
    void* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(data_.data(), AsWide(name.c_str()), &value, &units) || !value)
      return std::nullopt;
    return std::u16string(UpToZero(static_cast<const char16_t*>(value), units));
  }

 private:
  std::vector<BYTE> data_;
};

constexpr wchar_t kFlarnKey[] = L"SOFTWARE\\Zorvi\\Flarn";
// The browser's machine-wide key lives in the 32-bit registry view, where
// the browser's 32-bit setup and the x86 plug-in see it by default; a
// 64-bit plug-in names that view to read the same key on the same machine.
constexpr REGSAM kFlarnKeyView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

// A string value read into a zeroed buffer with room for 1024 bytes and a
// terminator; the value type is not checked.
bool QueryValue(HKEY key, const wchar_t* name, std::u16string* text) {
  std::vector<char16_t> buffer(1024, 0);
  DWORD size = 1024;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS)
    return false;
  *text = std::u16string(UpToZero(buffer.data(), buffer.size()));
  return true;
}

}  // namespace

std::u16string ReadChannelName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return u"";
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return u"";
  LoadedVersion version(std::move(data));
  return ResolveChannelName(version, GetUserDefaultLangID());
}

bool ReadPreInstalledMainTn(std::u16string* main) {
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFlarnKey, 0, KEY_READ | KEY_WRITE | kFlarnKeyView,
                    key.put()) != ERROR_SUCCESS)
    return false;
  std::u16string text;
  if (QueryValue(key.get(), L"MainTn", &text)) {
    *main = text;
    return true;
  }
  if (!QueryValue(key.get(), L"from", &text) || text.empty()) return false;
  StripTnSuffix(DecryptString(text), main);
  return true;
}

void GetMainTn(frame::Call& call) { call.Push(ReadChannelName()); }

void GetChannelName(frame::Call& call) { call.Push(ReadChannelName()); }

void GetTn(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  std::u16string tn = ReadChannelName();
  call.Push(tn);
  call.Push(tn.empty() ? std::u16string() : EncryptString(tn));
}

void GetOriginalTn(frame::Call& call) {
  std::u16string enciphered = call.stack().Pop(frame::kTextCapacity);
  call.Push(DecryptString(enciphered));
}

void IsHaveTn(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  call.Push(u"");
  call.Push(u"");
  call.Push(u"false");
}

void ConvertTnIfNeed(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  call.stack().Pop(frame::kTextCapacity);
  call.Push(u"");
  call.Push(ReadChannelName());
  call.Push(u"");
}

void GetPreInstMainTn(frame::Call& call) {
  std::u16string main;
  ReadPreInstalledMainTn(&main);
  call.Push(main);
}

}  // namespace pvx::config
