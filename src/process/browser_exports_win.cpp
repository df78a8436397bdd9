// The browser exports over the browser rules and the real system.
#include "process/browser_exports_win.h"

#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "process/browser_rules.h"
#include "process/browser_system_win.h"
#include "process/foreground_rules.h"
#include "process/process_platform_win.h"

namespace pvx::process {

namespace {

// Per-user software keys are shared by the 32- and 64-bit registry views:
// the default view reads the same key in either build.
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Flarn";
constexpr wchar_t kStatusTrayClass[] = L"Chrome_StatusTrayWindow";
constexpr wchar_t kBrowserWindowClass[] = L"{7597C4B1-F62C-4e83-A35F-8B69C8779DC1}";
constexpr wchar_t kTrayProgramClass[] = L"28BA9645-866A-4BB7-A0A1-CD68305E661C";
constexpr wchar_t kTrayProgramTitle[] = L"041B90AA-39A4-4668-9100-86EAF288ED85";
constexpr UINT kTrayQuitMessage = 3036;

// The browser's install directory from its per-user uninstall key: empty
// when the key or a string value of at most 259 units is not there.
std::wstring OldBrowserInstallDir() {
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
  return dir;
}

// Starts the old browser so that it closes its doctor, and waits up to 3 s.
void StartKillFromDoctor(const std::wstring& install_dir) {
  std::wstring line = ToWide(OldBrowserKillCommandLine(ToU16(install_dir)));
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return;
  }
  ScopedHandle process(pi.hProcess);
  ScopedHandle thread(pi.hThread);
  ::WaitForSingleObject(process.get(), 3000);
}

HWND AsHwnd(ForegroundSystem::Window w) { return reinterpret_cast<HWND>(w); }

class SystemDesktop final : public ForegroundSystem {
 public:
  bool IsWindow(Window w) override { return ::IsWindow(AsHwnd(w)); }
  Window Foreground() override { return reinterpret_cast<Window>(::GetForegroundWindow()); }
  bool SetForeground(Window w) override { return ::SetForegroundWindow(AsHwnd(w)); }
  Window Taskbar() override {
    return reinterpret_cast<Window>(::FindWindowW(L"Shell_TrayWnd", nullptr));
  }
  uint32_t ThreadOf(Window w) override { return ::GetWindowThreadProcessId(AsHwnd(w), nullptr); }
  void AttachInput(uint32_t from, uint32_t to, bool attach) override {
    ::AttachThreadInput(from, to, attach);
  }
  void BringToTop(Window w) override { ::BringWindowToTop(AsHwnd(w)); }
};

ForegroundSystem& SystemForeground() {
  static SystemDesktop desktop;
  return desktop;
}

}  // namespace

void FindDavozUvadezo(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  bool found =
      FindBrowserForDesktop(SystemBrowsers(), SystemProcessPlatform(), CurrentBrowserTitles());
  call.Push(found ? u"find" : u"unfind");
}

void CloseDavozUvadezo(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  bool closed =
      CloseBrowserForDesktop(SystemBrowsers(), SystemProcessPlatform(), CurrentBrowserTitles());
  call.Push(closed ? u"success" : u"failed");
}

void QuitOldFlarn(frame::Call&) {
  std::wstring install_dir = OldBrowserInstallDir();
  // Without a known directory there is no program of ours to start.
  if (!install_dir.empty()) StartKillFromDoctor(install_dir);

  HWND tray = ::FindWindowExW(nullptr, nullptr, kStatusTrayClass, nullptr);
  std::u16string payload = OldBrowserRelaunchPayload(ToU16(install_dir));
  COPYDATASTRUCT data = {};
  data.dwData = 0;
  data.cbData = DWORD(payload.size() * sizeof(char16_t));
  data.lpData = payload.data();
  if (tray != nullptr) {
    ::SendMessageW(tray, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    ::Sleep(500);
  }

  ProcessPlatform& platform = SystemProcessPlatform();
  std::vector<ProcessPlatform::SnapshotEntry> entries;
  if (platform.Snapshot(&entries)) {
    for (const auto& entry : entries)
      if (EqualsFoldAZ(entry.exe_file, u"Flarn.exe")) platform.TerminateAndWait(entry.pid, 2000);
  }
  ::Sleep(500);
}

void QuitZEVuva(frame::Call&) {
  HWND tray = ::FindWindowW(kTrayProgramClass, kTrayProgramTitle);
  if (tray != nullptr) ::SendMessageW(tray, kTrayQuitMessage, 0, 0);
}

void ForceForeground(HWND window) {
  ForceForeground(SystemForeground(), reinterpret_cast<ForegroundSystem::Window>(window));
}

void BringBrowserToForground(frame::Call&) {
  ForceForeground(::FindWindowExW(nullptr, nullptr, kBrowserWindowClass, nullptr));
}

void BringBrowserToForground2(frame::Call&) {
  HWND window = ::FindWindowExW(nullptr, nullptr, kBrowserWindowClass, nullptr);
  if (window == nullptr) return;
  ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::ShowWindow(window, SW_RESTORE);
  ::SetForegroundWindow(window);
}

}  // namespace pvx::process
