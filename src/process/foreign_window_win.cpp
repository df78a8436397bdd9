// Bounded sends and shows and moves that do not wait for another thread.
#include "process/foreign_window_win.h"

namespace pvx::process {

namespace {

bool OwnThreadsWindow(HWND window) {
  return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
}

}  // namespace

std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR answer = 0;
  // SMTO_BLOCK: no other message reaches the installer's windows while it
  // waits, as with a plain send.
  if (::SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            kForeignWindowAnswerMs, &answer) == 0) {
    return std::nullopt;
  }
  return LRESULT(answer);
}

void ShowWindowWithoutWaiting(HWND window, int command) {
  if (OwnThreadsWindow(window)) {
    ::ShowWindow(window, command);
  } else {
    ::ShowWindowAsync(window, command);
  }
}

void SetWindowPosWithoutWaiting(HWND window, HWND insert_after, UINT flags) {
  if (!OwnThreadsWindow(window)) flags |= SWP_ASYNCWINDOWPOS;
  ::SetWindowPos(window, insert_after, 0, 0, 0, 0, flags);
}

}  // namespace pvx::process
