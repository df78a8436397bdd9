// The process-wide log controller (a static object: constructed when the
// DLL is loaded, destroyed, flushing every device, when it is unloaded) and
// LogFormat, the printf-style entry point of the rest of the plug-in.
//
// Error convention: LogFormat returns nothing and ignores every result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/controller.h"

namespace pvx::log {

CLogController* GetLogController();

// Formats with the wide printf directives into 2048 units (cut silently)
// and logs it, unless no device wants (level, tag).
void LogFormat(int32_t level, const wchar_t* tag, const wchar_t* format, ...);

// LogFormat(level, tag, L"%s", text) without the formatting: `text` holds
// `length` units and no zero among them.
void LogText(int32_t level, const wchar_t* tag, const wchar_t* text, size_t length);

}  // namespace pvx::log
