// Version tests, shell verbs, the destination list and the icon-size value
// as the system gives them.
#include "shell/shell_platform_win.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "base/com_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"

namespace pvx::shell {

namespace {

const CLSID kDestinationListClass = {
    0x77F10CF0, 0x3DB5, 0x4966, {0xB5, 0x20, 0xB7, 0xC5, 0x4F, 0xD3, 0x5E, 0xD6}};
const IID kCustomDestinationListId = {
    0x6332DEBF, 0x87B5, 0x4670, {0x90, 0xC0, 0x5E, 0x57, 0xB4, 0x08, 0xA4, 0x9E}};

// Relative to HKEY_CURRENT_USER. Read and OpenForWrite share it, so the size is put back where it
// was read.
constexpr wchar_t kWindowMetrics[] = L"Control Panel\\Desktop\\WindowMetrics";
constexpr char kIconSizeValue[] = "Shell Icon Size";
constexpr DWORD kIconSizeBytes = 256;

// Shared by the 32- and 64-bit registry views (a per-user key): either
// build cleans the same list.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kRunNameCapacity = 260;
constexpr DWORD kRunDataUnits = 260;

}  // namespace

// Asks whether the system is at least 6.0: 5.1 fails on the major number, while 6.1 and 10.0 pass.
bool IsVersion60OrLater() {
  OSVERSIONINFOEXW wanted = {};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 6;
  wanted.dwMinorVersion = 0;
  DWORDLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

// From Windows 8.1 on, GetVersionExW answers according to the program's manifest and may report
// 6.2 for a later system; both version rules give the same answer for either. A failed call yields
// 0.0, which satisfies neither rule.
PlatformVersion CurrentVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return {};
  return {info.dwMajorVersion, info.dwMinorVersion};
}

INT_PTR InvokePinVerb(const PinAction& action, const std::wstring& path) {
  bool allowed = action.test == PinVersionTest::k60OrLater ? IsVersion60OrLater()
                                                           : IsVersion60Or61(CurrentVersion());
  // The path limit is tested for every verb: 259 units pass, 260 do not.
  if (!allowed || !PinPathUsable(AsU16(path.c_str()))) return 0;
  return reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, AsWide(action.verb), path.c_str(), nullptr, nullptr, SW_HIDE));
}

HRESULT CreateDestinationList(ICustomDestinationList** list) {
  return CreateComObject(kDestinationListClass, kCustomDestinationListId, list);
}

HRESULT DeleteBrowserJumpList(DestinationListFactory create) {
  ScopedCom<ICustomDestinationList> list;
  HRESULT hr = create(list.put());
  if (FAILED(hr)) return hr;
  // A factory may report success and still leave the pointer empty, so the pointer is tested apart
  // from the status.
  if (!list) return E_POINTER;
  return list->DeleteList(AsWide(kBrowserAppId));
}

bool RegistryIconSizeStore::Read(std::string* text) {
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowMetrics, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return false;
  char data[kIconSizeBytes] = {};
  DWORD bytes = kIconSizeBytes;
  if (RegQueryValueExA(key.get(), kIconSizeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                       &bytes) != ERROR_SUCCESS)
    return false;
  // The data need not end in a zero: stop at the bytes returned.
  size_t length = 0;
  while (length < bytes && length < kIconSizeBytes && data[length] != 0) ++length;
  text->assign(data, length);
  return true;
}

bool RegistryIconSizeStore::OpenForWrite() {
  return RegOpenKeyExW(HKEY_CURRENT_USER, kWindowMetrics, 0, KEY_SET_VALUE, key_.put()) ==
         ERROR_SUCCESS;
}

bool RegistryIconSizeStore::Set(const std::string& text) {
  if (!key_) return false;
  // A string value carries its terminating zero, as every reader expects.
  return RegSetValueExA(key_.get(), kIconSizeValue, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

void RegistryIconSizeStore::Close() { key_.reset(); }

void RegistryIconSizeStore::BroadcastSettingChange() {
  // A window the system counts as hung is passed over at once; any other
  // one holds the broadcast for at most the time-out.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG,
                      kSettingBroadcastTimeoutMs, nullptr);
}

void RefreshShellIcons() {
  SHChangeNotify(SHCNE_ASSOCCHANGED, 0, nullptr, nullptr);
  // The notification above goes out on every version; from 6.2 on it is all that happens. On 6.1,
  // or when the version cannot be read, the toggle follows.
  if (IsVersion62OrLater(CurrentVersion())) return;
  RegistryIconSizeStore store;
  ToggleIconSize(store);
}

void DeleteBrowserAutoRunEntries() {
  // Values are read and deleted; the key itself is not changed.
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return;
  DWORD count = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    count = 0;

  // Deleting only after the walk keeps the enumeration indices stable.
  std::vector<std::wstring> doomed;
  for (DWORD i = 0; i < count; ++i) {
    wchar_t name[kRunNameCapacity] = {};
    DWORD name_units = kRunNameCapacity;
    char16_t data[kRunDataUnits] = {};
    DWORD data_bytes = sizeof data;
    if (RegEnumValueW(key.get(), i, name, &name_units, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(data), &data_bytes) != ERROR_SUCCESS)
      continue;
    if (IsBrowserAutoRunData(AutoRunDataText(data, data_bytes)))
      doomed.emplace_back(name, name_units);
  }
  for (const std::wstring& name : doomed) RegDeleteValueW(key.get(), name.c_str());
}

}  // namespace pvx::shell
