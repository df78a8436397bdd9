// The installer's log: InitLog opens the log file (and a disabled pipe
// device for the live viewer), WriteLog appends one line. Both push nothing.
#pragma once

#include "plugin/frame_win.h"

namespace pvx::log {

void InitLog(plugin::Call& call);
void WriteLog(plugin::Call& call);

}  // namespace pvx::log
