// Win32 glue for the browser rules. Every handle opened here is closed
// before the call returns.
#include "process/browser_system_win.h"

#include <windows.h>

#include <shlobj.h>

#include "base/unique_win.h"
#include "base/wide_win.h"

namespace pvx::process {

namespace {

HWND AsWindow(WindowRef w) { return reinterpret_cast<HWND>(w); }

// How long an ended process is given to be gone.
constexpr DWORD kTerminationWaitMs = 5000;

class SystemBrowserWindows final : public BrowserSystem {
 public:
  WindowRef FindMessageWindow(std::u16string_view window_class,
                              std::u16string_view title) override {
    std::wstring cls = ToWide(window_class), name = ToWide(title);
    return reinterpret_cast<WindowRef>(
        ::FindWindowExW(HWND_MESSAGE, nullptr, cls.c_str(), name.c_str()));
  }

  void Post(WindowRef window, uint32_t message) override {
    ::PostMessageW(AsWindow(window), message, 0, 0);
  }

  EventWait WaitForExitEvent(WindowRef window, std::u16string_view name, uint32_t ms) override {
    ScopedHandle event(Open(name));
    if (!event) return EventWait::kNoEvent;
    // The browser signals its exit event as it leaves; its files stay in
    // use until the process has really ended, so that is awaited too.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(AsWindow(window), &pid);
    ScopedHandle process(pid != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr);
    switch (::WaitForSingleObject(event.get(), ms)) {
      case WAIT_OBJECT_0:
        if (process) ::WaitForSingleObject(process.get(), kTerminationWaitMs);
        return EventWait::kSignalled;
      case WAIT_TIMEOUT:
        return EventWait::kTimedOut;
      default:
        return EventWait::kFailed;
    }
  }

  EventWait WaitForWindowProcess(WindowRef window, uint32_t ms) override {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(AsWindow(window), &pid);
    // The window is gone with its process.
    if (pid == 0) return EventWait::kSignalled;
    ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) {
      return ::GetLastError() == ERROR_INVALID_PARAMETER ? EventWait::kSignalled
                                                         : EventWait::kFailed;
    }
    switch (::WaitForSingleObject(process.get(), ms)) {
      case WAIT_OBJECT_0:
        return EventWait::kSignalled;
      case WAIT_TIMEOUT:
        return EventWait::kTimedOut;
      default:
        return EventWait::kFailed;
    }
  }

  bool TerminateWindowProcess(WindowRef window) override {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(AsWindow(window), &pid);
    if (pid == 0) return false;
    ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process || !::TerminateProcess(process.get(), 0)) return false;
    // Termination is asynchronous: the process holds its files until it
    // has really ended.
    return ::WaitForSingleObject(process.get(), kTerminationWaitMs) == WAIT_OBJECT_0;
  }

  bool EventExists(std::u16string_view name) override { return Open(name).valid(); }

  void SignalEvent(std::u16string_view name) override {
    ScopedHandle event(Open(name));
    if (event) ::SetEvent(event.get());
  }

 private:
  // Waiting and setting are all the installer does with these events.
  static ScopedHandle Open(std::u16string_view name) {
    std::wstring n = ToWide(name);
    return ScopedHandle(::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, n.c_str()));
  }
};

}  // namespace

BrowserSystem& SystemBrowsers() {
  static SystemBrowserWindows system;
  return system;
}

BrowserTitles CurrentBrowserTitles() {
  std::optional<std::u16string> app_data;
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    folder[MAX_PATH - 1] = 0;
    app_data = ToU16(folder);
  }
  wchar_t user[256] = {};
  DWORD size = 256;
  std::u16string name;
  if (::GetUserNameW(user, &size)) {
    user[255] = 0;
    name = ToU16(user);
  }
  std::optional<uint32_t> session;
  DWORD id = 0;
  if (::ProcessIdToSessionId(::GetCurrentProcessId(), &id)) session = id;
  return MakeBrowserTitles(app_data, name, session);
}

}  // namespace pvx::process
