// Whether the installer runs with an administrator's or a service's rights.
//
// Per-user state (the user's hive, the user's and public folders, named
// objects) is written by programs with fewer rights than an elevated
// installer; code that would let such state choose what the process runs,
// writes or trusts asks here first.
#pragma once

namespace pvx {

// True when the process token is elevated, or is the token of SYSTEM,
// LocalService or NetworkService. Read once per process; a token that
// cannot be read counts as elevated, so a failure never loosens a check.
bool ProcessIsElevated();

}  // namespace pvx
