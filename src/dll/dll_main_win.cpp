// The library's load notification: it records the module handle and does
// nothing else, so that loading into the installer is cheap and safe.
#include <windows.h>

#include "frame/frame_win.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) pvx::frame::SetModule(instance);
  return TRUE;
}
