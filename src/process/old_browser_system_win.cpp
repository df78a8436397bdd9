// Win32 glue for the old browser's shutdown. Every handle opened here is
// closed before the call returns.
#include "process/old_browser_system_win.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "base/elevation_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "log/controller_instance_win.h"
#include "process/foreign_window_win.h"
#include "process/process_platform_win.h"

namespace pvx::process {

namespace {

// Per-user software keys are shared by the 32- and 64-bit registry views:
// the default view reads the same key in either build.
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Flarn";
constexpr wchar_t kStatusTrayClass[] = L"Chrome_StatusTrayWindow";
// The level of the installer's own initialisation line.
constexpr int32_t kLogLevel = 37;

class SystemOldBrowserWindows final : public OldBrowserSystem {
 public:
  bool Elevated() override { return ProcessIsElevated(); }

  std::u16string InstallDir() override {
    ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS) {
      return {};
    }
    wchar_t dir[260] = {};
    DWORD type = 0, bytes = sizeof(dir);
    if (::RegQueryValueExW(key.get(), L"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(dir),
                           &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return {};
    }
    // A value stored without its terminator fills the buffer exactly.
    dir[259] = 0;
    return ToU16(dir);
  }

  std::optional<std::u16string> FullPath(std::u16string_view path) override {
    std::wstring in = ToWide(path);
    DWORD needed = ::GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring out(needed, L'\0');
    DWORD length = ::GetFullPathNameW(in.c_str(), needed, out.data(), nullptr);
    if (length == 0 || length >= needed) return std::nullopt;
    out.resize(length);
    return ToU16(out);
  }

  std::vector<std::u16string> MachineProgramFolders() override {
    std::vector<std::u16string> folders;
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
      PWSTR path = nullptr;
      HRESULT hr = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
      ScopedCoTaskMem owner(path);  // the block is the caller's even on failure
      if (SUCCEEDED(hr) && path != nullptr && *path != 0) folders.push_back(ToU16(path));
    }
    // A 32-bit installer on 64-bit Windows gets the 32-bit folder for both
    // ids; the 64-bit one is named in the machine's key, read in its 64-bit
    // view (not the environment's ProgramW6432, which the user can set).
    ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS) {
      wchar_t dir[MAX_PATH] = {};
      DWORD type = 0, bytes = sizeof(dir) - sizeof(wchar_t);
      if (::RegQueryValueExW(key.get(), L"ProgramFilesDir", nullptr, &type,
                             reinterpret_cast<BYTE*>(dir), &bytes) == ERROR_SUCCESS &&
          type == REG_SZ && dir[0] != 0) {
        folders.push_back(ToU16(dir));
      }
    }
    return folders;
  }

  void StartAndWait(std::u16string_view application, std::u16string_view command_line,
                    uint32_t wait_ms) override {
    std::wstring program = ToWide(application);
    std::wstring line = ToWide(command_line);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr,
                          nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      return;
    }
    ScopedHandle process(pi.hProcess);
    ScopedHandle thread(pi.hThread);
    ::WaitForSingleObject(process.get(), wait_ms);
  }

  std::vector<TrayWindow> TrayWindows() override {
    std::vector<TrayWindow> trays;
    ProcessPlatform& platform = SystemProcessPlatform();
    for (HWND w = ::FindWindowExW(nullptr, nullptr, kStatusTrayClass, nullptr); w != nullptr;
         w = ::FindWindowExW(nullptr, w, kStatusTrayClass, nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      std::u16string image;
      if (pid != 0) {
        image = platform.ImagePath(pid);
        // A process that cannot be opened is still named in the system's
        // process list.
        if (image.empty()) image = ProcessImageNameById(pid);
      }
      trays.push_back({reinterpret_cast<WindowRef>(w), std::move(image)});
    }
    return trays;
  }

  bool SendCopyData(WindowRef window, std::u16string_view payload) override {
    std::u16string bytes(payload);
    COPYDATASTRUCT data = {};
    data.dwData = 0;
    data.cbData = DWORD(bytes.size() * sizeof(char16_t));
    data.lpData = bytes.data();
    return SendBounded(reinterpret_cast<HWND>(window), WM_COPYDATA, 0,
                       reinterpret_cast<LPARAM>(&data))
        .has_value();
  }

  bool Snapshot(std::vector<ProcessPlatform::SnapshotEntry>* entries) override {
    return SystemProcessPlatform().Snapshot(entries);
  }

  void TerminateAndWait(uint32_t pid, uint32_t wait_ms) override {
    SystemProcessPlatform().TerminateAndWait(pid, wait_ms);
  }

  void Sleep(uint32_t ms) override { ::Sleep(ms); }

  void Log(std::u16string_view text) override {
    std::wstring line = ToWide(text);
    log::LogText(kLogLevel, L"setup;", line.c_str(), line.size());
  }
};

}  // namespace

OldBrowserSystem& SystemOldBrowser() {
  static SystemOldBrowserWindows system;
  return system;
}

}  // namespace pvx::process
