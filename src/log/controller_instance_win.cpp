// The process-wide controller. The trace backend, the system services and
// the controller are statics of this one file, so they are constructed in
// this order when the DLL loads and destroyed in the reverse order when it
// unloads: the controller's destructor closes (and so flushes) every
// device while the system services are still there.
#include "log/controller_instance_win.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

#include "base/wide_win.h"
#include "log/clock_win.h"
#include "log/system_win.h"

namespace pvx::log {
namespace {

const bool g_trace_installed = (SetTraceBackend(WindowsTraceBackend()), true);
WinLogSystem g_system;
CLogController g_controller(&g_system);

}  // namespace

CLogController* GetLogController() {
  (void)g_trace_installed;
  return &g_controller;
}

void LogFormat(int32_t level, const wchar_t* tag, const wchar_t* format, ...) {
  CLogController* controller = GetLogController();
  if (!controller->IsLogEnabled(level, AsU16(tag))) return;
  wchar_t buffer[2048];
  va_list args;
  va_start(args, format);
  // The system library's form: %s takes a wide text.
  int n = _vsnwprintf(buffer, 2047, format, args);
  va_end(args);
  if (n < 0 || n > 2047) n = 2047;
  buffer[n] = 0;
  controller->Log(level, AsU16(tag), AsU16(buffer));
}

}  // namespace pvx::log
