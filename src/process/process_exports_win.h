// Exports that find, wait for and end processes: FindProcess, WaitExe,
// WaitProcess, KillProcessesByPath and GetProcessNameById. Each takes its
// arguments from the host's stack and pushes its result word.
#pragma once

#include "frame/frame_win.h"

namespace pvx::process {

void FindProcess(frame::Call& call);
void WaitExe(frame::Call& call);
void WaitProcess(frame::Call& call);
void KillProcessesByPath(frame::Call& call);
void GetProcessNameById(frame::Call& call);

}  // namespace pvx::process
