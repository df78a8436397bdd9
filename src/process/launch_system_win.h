// The real system behind the launch exports: hidden starts through the
// shell's execute, and starts through the desktop shell's automation
// object (the desktop window's shell view, its background object, the
// shell application) in the desktop shell's own process.
#pragma once

#include <string>

#include "process/launch_rules.h"

namespace pvx::process {

// Starts `file` hidden through the shell and, when `wait` is set and the
// shell started a new process, waits for its end without a time limit. A
// program that cannot be started is silently not started.
void StartHidden(const std::wstring& file, const std::wstring& parameters, bool wait);

// The process-wide instance over the desktop shell. Relies on the calling
// thread having initialised COM.
DesktopShell& SystemDesktopShell();

}  // namespace pvx::process
