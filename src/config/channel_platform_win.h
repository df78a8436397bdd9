// The two system reads behind the channel exports: the channel identifier
// stamped in the running executable's version resource and the main
// identifier an earlier installation left in the registry.
//
// Error convention: nothing is reported as a failure; every failing step
// ends in empty text (or the placeholder, as ResolveChannelName says).
#pragma once

#include <string>

namespace pvx::config {

// The channel identifier of the running executable (see ResolveChannelName).
std::u16string ReadChannelName();

// The main identifier under HKLM "SOFTWARE\Zorvi\Flarn": "MainTn" as it is,
// else the enciphered "from" deciphered and cut by StripTnSuffix. False when
// the key cannot be opened for reading its values, or neither value gives
// text; *main is left as it was then.
bool ReadPreInstalledMainTn(std::u16string* main);

}  // namespace pvx::config
