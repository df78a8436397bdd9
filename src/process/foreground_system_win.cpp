// Win32 glue for the foreground rules.
#include "process/foreground_system_win.h"

#include "process/foreign_window_win.h"

namespace pvx::process {

namespace {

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
  uint32_t CurrentThread() override { return ::GetCurrentThreadId(); }
  bool Answers(Window w) override { return SendBounded(AsHwnd(w), WM_NULL, 0, 0).has_value(); }
  bool AttachInput(uint32_t from, uint32_t to, bool attach) override {
    return ::AttachThreadInput(from, to, attach);
  }
  // BringWindowToTop without waiting for the window's thread.
  void BringToTop(Window w) override {
    SetWindowPosWithoutWaiting(AsHwnd(w), HWND_TOP, SWP_NOMOVE | SWP_NOSIZE);
  }
};

}  // namespace

ForegroundSystem& SystemForeground() {
  static SystemDesktop desktop;
  return desktop;
}

void ForceForeground(HWND window) {
  ForceForeground(SystemForeground(), reinterpret_cast<ForegroundSystem::Window>(window));
}

void RaiseRestoredToFront(HWND window) {
  // The two moves and the show reach the window's thread in this order.
  SetWindowPosWithoutWaiting(window, HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPosWithoutWaiting(window, HWND_NOTOPMOST, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindowWithoutWaiting(window, SW_RESTORE);
  ::SetForegroundWindow(window);
}

}  // namespace pvx::process
