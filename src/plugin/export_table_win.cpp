// The table of exports: every name the installer script can call, with the
// function that does its work. Each export runs the frame's entry sequence
// and hands the Call to its subsystem. Names are the host's, letter for
// letter; only what is built is listed here.
#include "plugin/frame_win.h"

// process/: finding, waiting for and ending processes.
#include "process/process_exports_win.h"
// config/: URL encoding, channel identity, cipher and documents.
#include "config/url_encode_export_win.h"

#define PVX_EXPORT(name, work)                                            \
  extern "C" __declspec(dllexport) void __cdecl name(PVX_EXPORT_PARAMS) { \
    ::pvx::plugin::Call call = ::pvx::plugin::Enter(parent, string_size, variables, top, extra); \
    work(call);                                                           \
  }

// process/process_exports_win.cpp
PVX_EXPORT(FindProcess, pvx::process::FindProcess)
PVX_EXPORT(WaitExe, pvx::process::WaitExe)
PVX_EXPORT(WaitProcess, pvx::process::WaitProcess)
PVX_EXPORT(KillProcessesByPath, pvx::process::KillProcessesByPath)
PVX_EXPORT(GetProcessNameById, pvx::process::GetProcessNameById)

// config/url_encode_export_win.cpp
PVX_EXPORT(UrlEncode, pvx::config::UrlEncode)
