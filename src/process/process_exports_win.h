// Exports that find, wait for and end processes: FindProcess, WaitExe,
// WaitProcess, KillProcessesByPath and GetProcessNameById. Each takes its
// arguments from the host's stack and pushes its result word.
#pragma once

#include "plugin/frame_win.h"

namespace pvx::process {

void FindProcess(plugin::Call& call);
void WaitExe(plugin::Call& call);
void WaitProcess(plugin::Call& call);
void KillProcessesByPath(plugin::Call& call);
void GetProcessNameById(plugin::Call& call);

}  // namespace pvx::process
