// How a window is forced to the foreground when the system refuses a plain
// request: the input of the current foreground window's thread (or of the
// taskbar's, when nothing is in front) is borrowed for the request. OS-free,
// over the ForegroundSystem seam.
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
  virtual uint32_t ThreadOf(Window w) = 0;
  virtual void AttachInput(uint32_t from_thread, uint32_t to_thread, bool attach) = 0;
  virtual void BringToTop(Window w) = 0;
};

// Nothing when `window` is not a window or already in front (not even the
// z-order changes); otherwise asks for the foreground, borrowing another
// thread's input when refused, and raises the window to the top.
void ForceForeground(ForegroundSystem& system, ForegroundSystem::Window window);

}  // namespace pvx::process
