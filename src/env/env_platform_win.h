// What the environment exports ask of the system: the application-data
// folder and user name the browser's paths are built from, file
// existence, a file's product version, the clock, the interface language
// and the first DNS server. Each function gives the export's answer over
// the OS-free rules of user_paths, version_text and system_facts.
//
// Error convention: failures are silent and become the answers the
// exports document ("" paths, "no", "null"); nothing throws.
#pragma once

#include <string>

namespace pvx::env {

// The browser's user-data directory of the current user, or "" when the
// application-data folder cannot be found.
std::u16string CurrentUserDataPath();
// The shared extension directory when either extension database exists,
// else "".
std::u16string CurrentSysExtensionPath();
// The first free extensions directory name (an unknown application-data
// folder reads as empty text).
std::u16string CurrentFreeExtensionsDir();

// True when the product version in the version resource of `path`
// (empty when it has none) is newer than `version`.
bool FileProductVersionIsNewer(const std::u16string& path, const std::u16string& version);

// The local time's 17 digits, the interface language's code and the
// seconds since 1970 (UTC) as text.
std::u16string CurrentLocalTimeText();
std::u16string CurrentLanguageCode();
std::u16string CurrentUniqueText();

// The first DNS server's address from the network parameters, or "null".
// The network library is loaded from the system folder on first use; a
// missing function answers "null" like a failed query.
std::u16string FirstDnsServerText();

}  // namespace pvx::env
