// The real system behind the browser rules: message-only window look-ups,
// posted messages, the browser's named events and the forced end of a
// window's process; and the titles of the current user and session.
#pragma once

#include "process/browser_rules.h"

namespace pvx::process {

// The process-wide instance over the running system.
BrowserSystem& SystemBrowsers();

// The three message-window titles, built afresh from the roaming
// application-data folder, the logon name and this process's session.
BrowserTitles CurrentBrowserTitles();

}  // namespace pvx::process
