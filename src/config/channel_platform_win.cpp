// The channel identifier from the version resource and the registry.
#include "config/channel_platform_win.h"

#include <windows.h>

#include <vector>

#include "base/file_version_win.h"
#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "config/channel.h"
#include "config/config_cipher.h"

namespace pvx::config {
namespace {

// The channel rules over a loaded version resource.
class LoadedVersion final : public VersionStrings {
 public:
  explicit LoadedVersion(const FileVersionResource& resource) : resource_(resource) {}

  bool FirstTranslation(uint16_t* language, uint16_t* code_page) const override {
    return resource_.FirstTranslation(language, code_page);
  }
  std::optional<std::u16string> Query(std::u16string_view sub_block) const override {
    return resource_.QueryText(sub_block);
  }

 private:
  const FileVersionResource& resource_;
};

constexpr wchar_t kFlarnKey[] = L"SOFTWARE\\Zorvi\\Flarn";
// The browser's machine-wide key lives in the 32-bit registry view, where
// the browser's 32-bit setup and the x86 plug-in see it by default; a
// 64-bit plug-in names that view to read the same key on the same machine.
constexpr REGSAM kFlarnKeyView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;
// Only values are read: an unelevated installer, which may read the key
// but not write it, gets the same answer as an elevated one.
constexpr REGSAM kFlarnKeyRights = KEY_QUERY_VALUE | kFlarnKeyView;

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
  FileVersionResource resource;
  if (!resource.Load(path)) return u"";
  return ResolveChannelName(LoadedVersion(resource), GetUserDefaultLangID());
}

bool ReadPreInstalledMainTn(std::u16string* main) {
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFlarnKey, 0, kFlarnKeyRights, key.put()) != ERROR_SUCCESS)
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

}  // namespace pvx::config
