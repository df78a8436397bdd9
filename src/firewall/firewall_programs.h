// Which programs the firewall authorisation covers: the browser, its crash
// reporter and its tray program in the install directory, all shown under
// the browser's name. OS-free.
//
// Error convention: plain results; nothing here fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pvx::firewall {

// The name the authorised programs are listed under.
inline constexpr char16_t kDisplayName[] = u"Flarn";

// The program paths, in the order they are authorised. The suffixes are
// appended to the directory as it is: no separator is added or removed.
std::vector<std::u16string> BrowserProgramPaths(std::u16string_view install_dir);

}  // namespace pvx::firewall
