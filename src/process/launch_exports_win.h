// Exports that start programs: ExecuteExe and ExecuteExeWait start one
// hidden (the second waits for its end without a time limit);
// BehaveStartBrowser has the desktop shell's own process start it, shown
// and without the installer's elevation. None pushes anything; a program
// that cannot be started is silently not started.
#pragma once

#include "frame/frame_win.h"

namespace pvx::process {

// Pop file, then parameters.
void ExecuteExe(frame::Call& call);
void ExecuteExeWait(frame::Call& call);
// Relies on the host's thread having initialised COM.
void BehaveStartBrowser(frame::Call& call);

}  // namespace pvx::process
