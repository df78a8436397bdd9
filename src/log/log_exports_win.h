// The installer's log: InitLog opens the log file (and a disabled pipe
// device for the live viewer), WriteLog appends one line. Both push nothing.
#pragma once

#include "frame/frame_win.h"

namespace pvx::log {

void InitLog(frame::Call& call);
void WriteLog(frame::Call& call);

}  // namespace pvx::log
