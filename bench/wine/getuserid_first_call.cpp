// How long the first GetUserId of a process takes under Wine: the call
// that computes the machine GUID (store, collectors) besides the hardware
// identifier. Loads the plug-in (the path in the first argument, else the
// build's dist folder), calls the export once through the installer's ABI
// and prints "GetUserId first call: <ms> ms". Run it in fresh processes:
// only the first call of each counts.
#include <windows.h>

#include <cstdio>

#include "plugin_abi.h"

int wmain(int argc, wchar_t** argv) {
  HMODULE plugin = pvx::bench::LoadPlugin(argc > 1 ? argv[1] : nullptr);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load Pluvex2.dll (error %lu)\n", ::GetLastError());
    return 1;
  }
  auto get_user_id = pvx::bench::Find(plugin, "GetUserId");
  if (get_user_id == nullptr) {
    std::fprintf(stderr, "GetUserId is not exported\n");
    return 1;
  }
  pvx::bench::Host host;
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  host.Call(get_user_id, {L""});  // the argument GetUserId pops
  ::QueryPerformanceCounter(&end);
  size_t pushed = host.Clear().size();
  if (pushed != 2) {
    std::fprintf(stderr, "GetUserId left %zu entries instead of 2\n", pushed);
    return 1;
  }
  std::printf("GetUserId first call: %.2f ms\n", pvx::bench::Milliseconds(start, end));
  return 0;
}
