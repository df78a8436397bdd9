#include "env/env_platform_win.h"

#include <windows.h>
#include <iphlpapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/file_version_win.h"
#include "base/number.h"
#include "base/system_library_win.h"
#include "base/text.h"
#include "base/time_units.h"
#include "base/version_path.h"
#include "base/wide_win.h"
#include "env/system_facts.h"
#include "env/user_paths.h"
#include "env/version_text.h"

namespace pvx::env {

namespace {

// The current user's roaming application-data folder.
std::optional<std::u16string> AppDataFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) return std::nullopt;
  return std::u16string(UpToZero(AsU16(folder), MAX_PATH));
}

// The user name, or nothing when it does not fit 256 units.
std::optional<std::u16string> UserName() {
  wchar_t name[256] = {};
  DWORD size = 256;
  if (!GetUserNameW(name, &size)) return std::nullopt;
  return std::u16string(UpToZero(AsU16(name), 256));
}

bool PathExists(const std::u16string& path) {
  return PathFileExistsW(AsWide(path.c_str())) != FALSE;
}

// The ProductVersion text under the first translation entry of a file's
// version resource; empty when there is none.
std::u16string FileProductVersion(const std::u16string& path) {
  FileVersionResource resource;
  uint16_t language = 0;
  uint16_t code_page = 0;
  if (!resource.Load(AsWide(path.c_str())) || !resource.FirstTranslation(&language, &code_page))
    return u"";
  return resource.QueryText(StringFileInfoPath(language, code_page, u"ProductVersion"))
      .value_or(u"");
}

}  // namespace

std::u16string CurrentUserDataPath() {
  std::optional<std::u16string> app_data = AppDataFolder();
  if (!app_data) return u"";
  return UserDataPath(*app_data, UserName());
}

std::u16string CurrentSysExtensionPath() {
  std::optional<std::u16string> app_data = AppDataFolder();
  if (!app_data) return u"";
  std::u16string shared = SharedExtensionDir(*app_data);
  std::u16string user_data = UserDataPath(*app_data, UserName());
  bool found = PathExists(SharedExtensionDb(shared)) || PathExists(UserExtensionDb(user_data));
  return found ? shared : u"";
}

std::u16string CurrentFreeExtensionsDir() {
  return FirstFreeExtensionsDir(AppDataFolder().value_or(u""), PathExists);
}

bool FileProductVersionIsNewer(const std::u16string& path, const std::u16string& version) {
  return IsProductVersionNewer(FileProductVersion(path), version);
}

std::u16string CurrentLocalTimeText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTimeText({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
}

std::u16string CurrentLanguageCode() { return LanguageCode(GetUserDefaultUILanguage()); }

std::u16string CurrentUniqueText() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t file_time = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  std::u16string text;
  AppendDecimal(&text, UnixSecondsFromFileTime(file_time));
  return text;
}

std::u16string FirstDnsServerText() {
  auto get_params =
      SystemFunction<decltype(&::GetNetworkParams)>(L"iphlpapi.dll", "GetNetworkParams");
  if (!get_params) return u"null";
  std::optional<std::vector<uint8_t>> params =
      QueryNetworkParams([get_params](void* buffer, uint32_t* size) -> uint32_t {
        ULONG length = *size;
        DWORD result = get_params(static_cast<FIXED_INFO*>(buffer), &length);
        *size = length;
        return result;
      });
  if (!params || params->size() < sizeof(FIXED_INFO)) return u"null";
  const FIXED_INFO* info = reinterpret_cast<const FIXED_INFO*>(params->data());
  const char* address = info->DnsServerList.IpAddress.String;
  int bytes = int(strnlen(address, sizeof info->DnsServerList.IpAddress.String));
  wchar_t wide[sizeof info->DnsServerList.IpAddress.String] = {};
  int units = bytes == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, address, bytes, wide, bytes);
  return std::u16string(AsU16(wide), size_t(units > 0 ? units : 0));
}

}  // namespace pvx::env
