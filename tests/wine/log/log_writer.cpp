// Test helper: pvx_log_writer <file> <count> <text> writes <count> lines of
// <text> to <file> (unbuffered) through a controller of its own, so that
// two processes' timestamps can be compared.
#include <windows.h>

#include <string>

#include "base/wide_win.h"
#include "log/clock_win.h"
#include "log/controller.h"
#include "log/system_win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  pvx::log::WinLogSystem system;
  pvx::log::CLogController controller(&system);
  controller.Init(u"");
  std::wstring options = std::wstring(L"enable:1 buffer_size:0 path:'") + argv[1] + L"'";
  controller.AddOutputDevice(u"f", pvx::log::kDeviceFile, pvx::AsU16(options.c_str()));
  int count = _wtoi(argv[2]);
  for (int i = 0; i < count; ++i) controller.Log(1, u"w;", pvx::AsU16(argv[3]));
  controller.UnInit();
  return 0;
}
