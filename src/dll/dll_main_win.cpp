// The library's load notification: it records the module handle and does
// nothing else, so that loading into the installer is cheap and safe.
//
// The stack protector's guard lives here too. The compiler's own support
// library sets the guard in a constructor through CryptAcquireContext,
// which loads the RSA provider and its libraries into the installer on
// every first call (about 6 ms of an 8 ms first call under Wine). The DLL
// takes the same random guard from RtlGenRandom instead, in a TLS
// callback: the loader runs it before the entry point, so before any
// constructor and before any function that checks the guard.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "base/thread_slot.h"
#include "frame/frame_win.h"

extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom

extern "C" {
// Kept when RtlGenRandom fails, as the support library keeps its own fixed
// value when its provider fails: a zero, a line feed and 0xff end the
// string copies an overrun would most likely come through.
uintptr_t __stack_chk_guard = uintptr_t(0xff0a0000u);

void __stack_chk_fail(void) { abort(); }
}

namespace {

// Must not check the guard itself: it changes the guard its own entry saw.
__attribute__((no_stack_protector)) void NTAPI SeedStackGuard(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH) return;
  uintptr_t guard = 0;
  if (SystemFunction036(&guard, sizeof guard) && guard != 0) __stack_chk_guard = guard;
}

}  // namespace

// .CRT$XLB: ahead of the runtime's own TLS callbacks (XLC and later).
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK pvx_seed_stack_guard = SeedStackGuard;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) pvx::frame::SetModule(instance);
  // Unloaded while the process goes on (reserved is null): the TLS indexes
  // go back, as the installer may load the library again. At process exit
  // there is nothing to give back to.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) pvx::ReleaseThreadSlots();
  return TRUE;
}
