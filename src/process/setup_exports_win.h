// Exports that serve the installer's own windows: ActivateSetup,
// GetSetupWindowStat, WaitInstallClose, ReportTxProgress, SetControlImage
// and SetLicense. Failures are silent: a control that cannot be filled is
// left as it was, and each export pushes only the words its contract names.
#pragma once

#include "frame/frame_win.h"

namespace pvx::process {

// Pops a window title; raises that window and pushes "setuprun", or pushes
// nothing when there is no such window.
void ActivateSetup(frame::Call& call);
// Pops one ignored argument; pushes "w-1", "w0" or "w1" for how visible
// this process's top-level windows are.
void GetSetupWindowStat(frame::Call& call);
// Pops a mutex name; waits up to 10 s for another holder to let go and
// pushes "success" or "failed". The mutex is never kept.
void WaitInstallClose(frame::Call& call);
// Pops the progress value and the command line naming the receiver
// ("handle=<n>"); sends it the progress record, pushes "success"/"failed".
void ReportTxProgress(frame::Call& call);
// Pops a bitmap path and a control handle; shows the bitmap in the control.
void SetControlImage(frame::Call& call);
// Pops a UTF-8 text file path and a control handle; sets the file's text as
// the control's text.
void SetLicense(frame::Call& call);

}  // namespace pvx::process
