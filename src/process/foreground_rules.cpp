// The forced foreground request.
#include "process/foreground_rules.h"

namespace pvx::process {

void ForceForeground(ForegroundSystem& system, ForegroundSystem::Window window) {
  if (!system.IsWindow(window)) return;
  ForegroundSystem::Window foreground = system.Foreground();
  if (foreground == window) return;
  if (!system.SetForeground(window)) {
    ForegroundSystem::Window lender = foreground != 0 ? foreground : system.Taskbar();
    uint32_t own = system.CurrentThread();
    uint32_t lending = system.ThreadOf(lender);
    // A thread cannot be attached to itself, and one that does not answer
    // would hold the installer's input while attached.
    if (lending != 0 && lending != own && system.Answers(lender) &&
        system.AttachInput(own, lending, true)) {
      system.SetForeground(window);
      system.AttachInput(own, lending, false);
    }
  }
  system.BringToTop(window);
}

}  // namespace pvx::process
