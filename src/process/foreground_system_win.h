// The real desktop behind the foreground rules, and ForceForeground over it.
#pragma once

#include <windows.h>

#include "process/foreground_rules.h"

namespace pvx::process {

// The process-wide instance over the running desktop.
ForegroundSystem& SystemForeground();

// Makes `window` the foreground window, borrowing the input of the current
// foreground (or the taskbar's) thread for the installer's thread when the
// system refuses; nothing when it is not a window or already in front.
void ForceForeground(HWND window);

// Makes the window topmost and at once not topmost again, shows it
// restored and asks for the foreground, none of it waiting for the
// window's thread.
void RaiseRestoredToFront(HWND window);

}  // namespace pvx::process
