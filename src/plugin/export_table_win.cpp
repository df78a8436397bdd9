// The table of exports: every name the installer script can call, with the
// function that does its work. Each export runs the frame's entry sequence
// and hands the Call to its subsystem. Names are the host's, letter for
// letter; only what is built is listed here.
#include "plugin/frame_win.h"

// log/: the installer's log.
#include "log/log_exports_win.h"

// process/: processes, the browser, program launch, installer windows.
#include "process/process_exports_win.h"

// shell/: shortcuts, pinning, jump list, icons, start-up entries.

// firewall/: firewall authorisation.

// config/: channel identity, cipher and documents, portal link, URL encoding.
#include "config/url_encode_export_win.h"

// env/: paths and directories, versions, small system queries.

// identity/: the machine identifier.

#define PVX_EXPORT(name, work)                                            \
  extern "C" __declspec(dllexport) void __cdecl name(PVX_EXPORT_PARAMS) { \
    ::pvx::plugin::Call call = ::pvx::plugin::Enter(parent, string_size, variables, top, extra); \
    work(call);                                                           \
  }

// ---- log/ ----
// log/log_exports_win.cpp
PVX_EXPORT(InitLog, pvx::log::InitLog)
PVX_EXPORT(WriteLog, pvx::log::WriteLog)

// ---- process/ ----
// process/process_exports_win.cpp
PVX_EXPORT(FindProcess, pvx::process::FindProcess)
PVX_EXPORT(WaitExe, pvx::process::WaitExe)
PVX_EXPORT(WaitProcess, pvx::process::WaitProcess)
PVX_EXPORT(KillProcessesByPath, pvx::process::KillProcessesByPath)
PVX_EXPORT(GetProcessNameById, pvx::process::GetProcessNameById)

// ---- shell/ ----

// ---- firewall/ ----

// ---- config/ ----
// config/url_encode_export_win.cpp
PVX_EXPORT(UrlEncode, pvx::config::UrlEncode)

// ---- env/ ----

// ---- identity/ ----
