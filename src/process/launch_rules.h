// Whether and how the browser is started as the desktop's user: through
// the desktop shell's own process (which runs as that user, unelevated),
// and only when the installer is that user, since otherwise the shell it
// reaches is its own account's or none. OS-free, over the DesktopShell and
// ProcessPlatform seams.
//
// Error convention: the result says whether the request was handed to the
// shell; why nothing started goes to the installer's log. Nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "process/process_platform.h"

namespace pvx::process {

// What a start through the desktop shell needs of the system.
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Has the desktop shell's process start `file` with `parameters` and its
  // default verb, shown. 0 when the shell took the request, otherwise the
  // status (HRESULT) of the step that failed.
  virtual int32_t Execute(std::u16string_view file, std::u16string_view parameters) = 0;
};

// Starts `file` through the desktop shell when the installer runs as the
// desktop's user. True when the shell took the request; false when nothing
// was started, with the reason noted.
bool StartAsDesktopUser(ProcessPlatform& processes, DesktopShell& shell, std::u16string_view file,
                        std::u16string_view parameters);

}  // namespace pvx::process
