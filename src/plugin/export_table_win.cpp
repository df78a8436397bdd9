// The table of exports: every name the installer script can call, with the
// function that does its work. Each export runs the frame's entry sequence
// and hands the Call to its subsystem. Names are the host's, letter for
// letter; only what is built is listed here.
#include "plugin/frame_win.h"

// log/: the installer's log.

// process/: processes, the browser, program launch, installer windows.
#include "process/browser_exports_win.h"
#include "process/folder_dialog_win.h"
#include "process/launch_exports_win.h"
#include "process/process_exports_win.h"
#include "process/setup_exports_win.h"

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

// ---- process/ ----
// process/process_exports_win.cpp
PVX_EXPORT(FindProcess, pvx::process::FindProcess)
PVX_EXPORT(WaitExe, pvx::process::WaitExe)
PVX_EXPORT(WaitProcess, pvx::process::WaitProcess)
PVX_EXPORT(KillProcessesByPath, pvx::process::KillProcessesByPath)
PVX_EXPORT(GetProcessNameById, pvx::process::GetProcessNameById)
// process/browser_exports_win.cpp
PVX_EXPORT(CloseDavozUvadezo, pvx::process::CloseDavozUvadezo)
PVX_EXPORT(FindDavozUvadezo, pvx::process::FindDavozUvadezo)
PVX_EXPORT(QuitOldFlarn, pvx::process::QuitOldFlarn)
PVX_EXPORT(QuitZEVuva, pvx::process::QuitZEVuva)
PVX_EXPORT(BringBrowserToForground, pvx::process::BringBrowserToForground)
PVX_EXPORT(BringBrowserToForground2, pvx::process::BringBrowserToForground2)
// process/launch_exports_win.cpp
PVX_EXPORT(ExecuteExe, pvx::process::ExecuteExe)
PVX_EXPORT(ExecuteExeWait, pvx::process::ExecuteExeWait)
PVX_EXPORT(BehaveStartBrowser, pvx::process::BehaveStartBrowser)
// process/setup_exports_win.cpp
PVX_EXPORT(ActivateSetup, pvx::process::ActivateSetup)
PVX_EXPORT(GetSetupWindowStat, pvx::process::GetSetupWindowStat)
PVX_EXPORT(WaitInstallClose, pvx::process::WaitInstallClose)
PVX_EXPORT(ReportTxProgress, pvx::process::ReportTxProgress)
// process/folder_dialog_win.cpp
PVX_EXPORT(SelectFordDialog, pvx::process::SelectFordDialog)
// process/setup_exports_win.cpp
PVX_EXPORT(SetControlImage, pvx::process::SetControlImage)
PVX_EXPORT(SetLicense, pvx::process::SetLicense)

// ---- shell/ ----

// ---- firewall/ ----

// ---- config/ ----
// config/url_encode_export_win.cpp
PVX_EXPORT(UrlEncode, pvx::config::UrlEncode)

// ---- env/ ----

// ---- identity/ ----
