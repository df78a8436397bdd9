// The forced foreground request.
#include "process/foreground_rules.h"

namespace pvx::process {

void ForceForeground(ForegroundSystem& system, ForegroundSystem::Window window) {
  if (!system.IsWindow(window)) return;
  ForegroundSystem::Window foreground = system.Foreground();
  if (foreground == window) return;
  if (!system.SetForeground(window)) {
    ForegroundSystem::Window from = foreground != 0 ? foreground : system.Taskbar();
    uint32_t from_thread = system.ThreadOf(from);
    uint32_t to_thread = system.ThreadOf(window);
    system.AttachInput(from_thread, to_thread, true);
    system.SetForeground(window);
    // Detaching follows the second request whatever its result; left attached, the two threads
    // would go on sharing focus and key state after the call.
    system.AttachInput(from_thread, to_thread, false);
  }
  // Reached after a second refusal too, so the window still rises in the z-order.
  system.BringToTop(window);
}

}  // namespace pvx::process
