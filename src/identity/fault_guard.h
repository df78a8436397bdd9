// The fault guard of the machine-identity library: a piece of work that
// throws, or that meets a hardware fault (an access violation, an illegal
// instruction, a division by zero), is abandoned and its caller goes on
// with its fallback, so that no fault of this library ends the installer.
//
// Error convention: RunGuarded reports through its result and never lets a
// fault or an exception out.
//
// What abandoning means: after a hardware fault the body's frames are
// dropped without running their destructors (Windows gives no unwinding
// from an arbitrary instruction to this compiler's code): memory they own
// is lost, and the system handles they hold must be GuardedHandles
// (fault_guard_win.h), which the guard closes. Natively there are no
// hardware faults to catch; fakes throw instead, and a thrown error unwinds
// as usual. The Windows build has no exceptions: an allocation failure
// there ends the process, as in the other libraries.
#pragma once

#include <type_traits>

namespace pvx::guid {

// Runs body(context); false when it threw or faulted. Guards may nest: a
// fault ends the innermost one only.
bool RunGuarded(void (*body)(void*), void* context);

// RunGuarded over any callable.
template <class F>
bool Guarded(F&& body) {
  using Body = std::remove_reference_t<F>;
  return RunGuarded([](void* f) { (*static_cast<Body*>(f))(); }, &body);
}

}  // namespace pvx::guid
