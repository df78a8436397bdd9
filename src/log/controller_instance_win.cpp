// The process-wide controller. The trace backend, the system services and
// the controller are made on the first call that needs them, not when the
// DLL loads (most installers' first calls never log), in this order, and
// destroyed in the reverse order when the DLL unloads: the controller's
// destructor closes (and so flushes) every device while the system
// services are still there.
#include "log/controller_instance_win.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

#include "base/wide_win.h"
#include "log/clock_win.h"
#include "log/system_win.h"

namespace pvx::log {

CLogController* GetLogController() {
  static const bool trace_installed = (SetTraceBackend(WindowsTraceBackend()), true);
  static WinLogSystem system;
  static CLogController controller(&system);
  (void)trace_installed;
  return &controller;
}

namespace {

struct Formatting {
  const wchar_t* format;
  va_list* args;
  wchar_t buffer[2048];
};

// Runs under the controller's lock, only when a device wants the record.
const char16_t* Format(void* context, size_t* length) {
  auto* f = static_cast<Formatting*>(context);
  // The system library's form: %s takes a wide text. Its count is the
  // text's length (the directives of our callers write no zero unit).
  int n = _vsnwprintf(f->buffer, 2047, f->format, *f->args);
  if (n < 0 || n > 2047) n = 2047;
  f->buffer[n] = 0;
  *length = size_t(n);
  return AsU16(f->buffer);
}

struct Given {
  const wchar_t* text;
  size_t length;
};

const char16_t* Give(void* context, size_t* length) {
  auto* g = static_cast<Given*>(context);
  *length = g->length;
  return AsU16(g->text);
}

}  // namespace

void LogFormat(int32_t level, const wchar_t* tag, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  Formatting f;  // the buffer is written only when it is used
  f.format = format;
  f.args = &args;
  // IsLogEnabled, the formatting and Log under one holding of the lock.
  GetLogController()->LogIfWanted(level, AsU16(tag), Format, &f);
  va_end(args);
}

void LogText(int32_t level, const wchar_t* tag, const wchar_t* text, size_t length) {
  // A longer text is cut, with its zero, in LogFormat's buffer: every
  // device, also those that read the text to its zero, gets 2047 units.
  if (length > 2047) return LogFormat(level, tag, L"%s", text);
  Given g{text, length};
  GetLogController()->LogIfWanted(level, AsU16(tag), Give, &g);
}

}  // namespace pvx::log
