// Calls shell exports in a process of its own, so that the Windows
// version Wine reports for this program's name can differ from the test's.
//   pvx_shell_probe pins <file>     the four pin exports, then the verb
//                                   "pvxdone" on <file> as an end marker
//   pvx_shell_probe RefreshIcons
// Exit code: major * 100 + minor of the version the program saw.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "base/unique_win.h"
#include "plugin_host.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  {
    pvx::ScopedComInit com;  // as the installer's thread has
    pvx::test::PluginHost host;
    std::wstring what = argv[1];
    if (what == L"pins" && argc >= 3) {
      for (const char* name :
           {"ZVPintToTaskBar", "ZVUnPintToTaskBar", "ZVPintToStartMenu", "ZVUnPintToStartMenu"})
        host.Run(name, {argv[2]});
      ShellExecuteW(nullptr, L"pvxdone", argv[2], nullptr, nullptr, SW_HIDE);
    } else if (what == L"RefreshIcons") {
      host.Run("RefreshIcons", {});
    }
  }
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExW(&v);
  return int(v.dwMajorVersion * 100 + v.dwMinorVersion);
}
