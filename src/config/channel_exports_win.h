// Channel identity exports and the two system reads they rest on: the
// channel identifier stamped in the running executable's version resource
// and the main identifier an earlier installation left in the registry.
//
// Error convention: nothing is reported as a failure; every failing step
// ends in empty text (or the placeholder, as ResolveChannelName says).
#pragma once

#include <string>

#include "frame/frame_win.h"

namespace pvx::config {

// The channel identifier of the running executable (see ResolveChannelName).
std::u16string ReadChannelName();

// The main identifier under HKLM "SOFTWARE\Zorvi\Flarn": "MainTn" as it is,
// else the enciphered "from" deciphered and cut by StripTnSuffix. False when
// the key cannot be opened for reading and writing, or neither value gives
// text; *main is left as it was then.
bool ReadPreInstalledMainTn(std::u16string* main);

// Exports. Pops and pushes as the installer script expects them.
void GetMainTn(frame::Call& call);         // pushes the channel identifier
void GetChannelName(frame::Call& call);    // the same as GetMainTn
void GetTn(frame::Call& call);             // pops 1 (unused); pushes plain, then enciphered
void GetOriginalTn(frame::Call& call);     // pops an enciphered identifier; pushes it deciphered
void IsHaveTn(frame::Call& call);          // pops 1 (unused); pushes "", "", "false"
void ConvertTnIfNeed(frame::Call& call);   // pops 2 (unused); pushes "", the identifier, ""
void GetPreInstMainTn(frame::Call& call);  // pushes ReadPreInstalledMainTn's text or ""

}  // namespace pvx::config
