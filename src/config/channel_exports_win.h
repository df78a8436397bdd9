// Channel identity exports over the reads of channel_platform_win.
//
// Error convention: nothing is reported as a failure; every failing step
// ends in empty text (or the placeholder, as ResolveChannelName says).
#pragma once

#include "frame/frame_win.h"

namespace pvx::config {

// Exports. Pops and pushes as the installer script expects them.
void GetMainTn(frame::Call& call);         // pushes the channel identifier
void GetChannelName(frame::Call& call);    // the same as GetMainTn
void GetTn(frame::Call& call);             // pops 1 (unused); pushes plain, then enciphered
void GetOriginalTn(frame::Call& call);     // pops an enciphered identifier; pushes it deciphered
void IsHaveTn(frame::Call& call);          // pops 1 (unused); pushes "", "", "false"
void ConvertTnIfNeed(frame::Call& call);   // pops 2 (unused); pushes "", the identifier, ""
void GetPreInstMainTn(frame::Call& call);  // pushes ReadPreInstalledMainTn's text or ""

}  // namespace pvx::config
