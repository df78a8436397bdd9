// The real system behind the old browser's shutdown: the per-user
// uninstall key, full paths and the per-machine program folders, the
// doctor-kill start, the status-tray windows and their processes, the
// copy-data message, process snapshots and termination, and the log.
#pragma once

#include "process/old_browser_rules.h"

namespace pvx::process {

// The process-wide instance over the running system.
OldBrowserSystem& SystemOldBrowser();

}  // namespace pvx::process
