// The browser's programs under an install directory.
#include "firewall/firewall_programs.h"

namespace pvx::firewall {

std::vector<std::u16string> BrowserProgramPaths(std::u16string_view install_dir) {
  std::vector<std::u16string> paths;
  for (std::u16string_view suffix : {u"\\Flarn.exe", u"\\CrashReport.exe", u"\\zvtray.exe"}) {
    std::u16string path(install_dir);
    path += suffix;
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace pvx::firewall
