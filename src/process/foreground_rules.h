// How a window is forced to the foreground when the system refuses a plain
// request: the installer's own thread borrows, for that one request, the
// input of the thread that owns the current foreground window (or the
// taskbar, when nothing is in front). OS-free, over the ForegroundSystem
// seam.
//
// Only the installer's own thread is ever attached, and only for as long
// as the request takes: attaching two other programs' threads would tie
// their input together, so that one hung program would hang the other.
// The lending thread is asked first whether it still answers (bounded):
// a hung thread costs that bound and is not attached to.
//
// Error convention: nothing is reported; a window that cannot be raised is
// simply left where it is.
#pragma once

#include <cstdint>

namespace pvx::process {

class ForegroundSystem {
 public:
  using Window = uintptr_t;  // 0 is no window
  virtual ~ForegroundSystem() = default;
  virtual bool IsWindow(Window w) = 0;
  virtual Window Foreground() = 0;
  virtual bool SetForeground(Window w) = 0;
  virtual Window Taskbar() = 0;
  // The thread that owns the window; 0 when there is none.
  virtual uint32_t ThreadOf(Window w) = 0;
  // The thread the installer calls on.
  virtual uint32_t CurrentThread() = 0;
  // True when the window's thread handles a message within the bound of
  // every message to another program's window.
  virtual bool Answers(Window w) = 0;
  // True when the input was attached (or detached).
  virtual bool AttachInput(uint32_t from_thread, uint32_t to_thread, bool attach) = 0;
  // Raises the window to the top of the z-order without waiting for its
  // thread.
  virtual void BringToTop(Window w) = 0;
};

// Nothing when `window` is not a window or already in front (not even the
// z-order changes); otherwise asks for the foreground and, when refused,
// asks again with the installer's thread attached to the foreground (or
// taskbar) thread, provided that thread answers; then raises the window.
void ForceForeground(ForegroundSystem& system, ForegroundSystem::Window window);

}  // namespace pvx::process
