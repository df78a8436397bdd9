// The guard on Windows, where this library is built without exceptions:
// nothing in a body throws (an allocation failure ends the process), so a
// hardware fault is all there is to catch. It is caught where the system
// hands it to the guard: on 32-bit x86 through an exception registration
// of the guard's own, as __try makes one, so that handlers registered by
// system code inside the body come first; on x86-64, which has no such
// list, through a vectored handler that acts only while a guarded body
// runs on the faulting thread. Only faults raised by this image's own code
// are taken (see RaisedInOwnCode); the rest go on to the system's own
// handling, on both architectures. Either points the faulting thread at a
// routine that jumps back to the guard's resume point (a __builtin_setjmp
// buffer: nothing of the runtime's unwinding is involved), and the guard
// closes the handles the body held.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "identity/fault_guard.h"
#include "base/thread_slot.h"
#include "identity/fault_guard_win.h"

namespace pvx::guid {

#if !defined(__i386__) && !defined(__x86_64__)
#error "the fault guard knows x86 and x86-64 only"
#endif

struct GuardFrame {
#if defined(__i386__)
  // The exception registration (next, handler), first so that the handler
  // finds the frame from the registration's address.
  void* seh_next;
  void* seh_handler;
#endif
  void* resume[5];  // __builtin_setjmp's buffer
  GuardFrame* outer;
  GuardedHandle* owned = nullptr;

  void Own(GuardedHandle* h) {
    h->frame_ = this;
    h->next_ = owned;
    owned = h;
  }
  void Disown(GuardedHandle* h) {
    for (GuardedHandle** p = &owned; *p != nullptr; p = &(*p)->next_) {
      if (*p == h) {
        *p = h->next_;
        break;
      }
    }
    h->frame_ = nullptr;
  }
  // A body that finished leaves what still lives to the guard around it.
  void HandOver() {
    while (GuardedHandle* h = owned) {
      owned = h->next_;
      h->frame_ = nullptr;
      if (outer != nullptr) outer->Own(h);
    }
  }
  // A body that faulted: its owners' destructors will not run. Their memory
  // is intact (the recovery ran below it), so each is closed and emptied;
  // one that outlives the body (on the heap) then finds nothing to close.
  void CloseOwned() {
    while (GuardedHandle* h = owned) {
      owned = h->next_;
      h->frame_ = nullptr;
      h->Close();
    }
  }
};

namespace {

// The innermost guard running on this thread. A system TLS slot, as the
// vectored handler reads it on whichever thread faulted, maybe inside the
// heap: the compiler's emulated thread_local would allocate there.
ThreadSlot g_innermost;
GuardFrame* Innermost() { return static_cast<GuardFrame*>(g_innermost.Get()); }

// The address range of the image this library is linked into. A fault
// raised there is ours to turn into the fallback. One raised in system
// code, even on work guarded here, is the system's: such code may handle
// it itself (IsBadReadPtr does), and the heap and the loader hold their
// locks while they run, which a jump out of them would never release.
// Empty until learnt, and so catching nothing if the system cannot say.
std::atomic<uintptr_t> g_image_begin{0}, g_image_end{0};

void LearnOwnImage() {
  if (g_image_end.load(std::memory_order_acquire) != 0) return;
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&RunGuarded), &module)) {
    return;
  }
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // Two threads learning at once store the same values.
  g_image_begin.store(uintptr_t(base), std::memory_order_relaxed);
  g_image_end.store(uintptr_t(base) + nt->OptionalHeader.SizeOfImage, std::memory_order_release);
}

bool RaisedInOwnCode(const EXCEPTION_RECORD* record) {
  uintptr_t at = uintptr_t(record->ExceptionAddress);
  uintptr_t end = g_image_end.load(std::memory_order_acquire);
  return at >= g_image_begin.load(std::memory_order_relaxed) && at < end;
}

bool IsHardwareFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
      return true;
    default:
      // Software exceptions (debugger, thread names, RPC, C++ runtimes)
      // belong to whoever raised them; a stack overflow leaves no stack to
      // recover on.
      return false;
  }
}

// Ours to catch: a hardware fault raised by an instruction of this image.
bool IsOwnFault(const EXCEPTION_RECORD* record) {
  return IsHardwareFault(record->ExceptionCode) && RaisedInOwnCode(record);
}

// Runs on the faulting thread's stack, below the abandoned frames, once the
// exception dispatch has finished; the frame comes in the first argument
// register.
#if defined(__i386__)
[[noreturn]] __attribute__((noinline, regparm(1))) void ResumeAtGuard(GuardFrame* frame) {
#else
[[noreturn]] __attribute__((noinline)) void ResumeAtGuard(GuardFrame* frame) {
#endif
  __builtin_longjmp(frame->resume, 1);
}

void PointAtResume(CONTEXT* c, GuardFrame* frame) {
  // Disarmed first: a fault on the way back belongs to the guard around.
  g_innermost.Set(frame->outer);
#if defined(__x86_64__)
  c->Rsp = (c->Rsp & ~DWORD64(15)) - 8;  // as just after a call
  c->Rcx = DWORD64(frame);
  c->Rip = DWORD64(&ResumeAtGuard);
#else
  c->Esp = (c->Esp & ~DWORD(15)) - 4;
  c->Eax = DWORD(frame);
  c->Eip = DWORD(&ResumeAtGuard);
#endif
  c->EFlags &= ~DWORD(0x400);  // the direction flag, clear as every function expects
}

#if defined(__i386__)
EXCEPTION_DISPOSITION __cdecl OnRegisteredException(EXCEPTION_RECORD* record, void* registration,
                                                    CONTEXT* context, void*) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
      !IsOwnFault(record)) {
    return ExceptionContinueSearch;
  }
  PointAtResume(context, static_cast<GuardFrame*>(registration));
  return ExceptionContinueExecution;
}

// The head of the thread's exception registration list, the first word of
// its information block.
void* ReadSehChain() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void WriteSehChain(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }
#else
LONG CALLBACK OnVectoredException(EXCEPTION_POINTERS* info) {
  GuardFrame* frame = Innermost();
  if (frame == nullptr || !IsOwnFault(info->ExceptionRecord)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  PointAtResume(info->ContextRecord, frame);
  return EXCEPTION_CONTINUE_EXECUTION;
}
#endif

}  // namespace

// CreateFileW's failure value holds nothing, as null does.
GuardedHandle::GuardedHandle(HANDLE handle)
    : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {
  if (GuardFrame* frame = Innermost()) frame->Own(this);
}

GuardedHandle::~GuardedHandle() {
  if (frame_ != nullptr) frame_->Disown(this);
}

bool RunGuarded(void (*body)(void*), void* context) {
  LearnOwnImage();
  GuardFrame frame;
  frame.outer = Innermost();
  // Without a slot no fault could find this guard: the body is not run,
  // as if it had faulted (the system has no TLS index left).
  if (!g_innermost.Set(frame.outer)) return false;
#if defined(__i386__)
  frame.seh_next = ReadSehChain();
  frame.seh_handler = reinterpret_cast<void*>(&OnRegisteredException);
  WriteSehChain(&frame);
#else
  // One handler for a thread's outermost guard; it serves the inner ones.
  void* volatile handler =
      frame.outer == nullptr ? ::AddVectoredExceptionHandler(1, &OnVectoredException) : nullptr;
#endif
  volatile bool ok = false;
  if (__builtin_setjmp(frame.resume) == 0) {
    g_innermost.Set(&frame);
    body(context);
    ok = true;
    g_innermost.Set(frame.outer);
    frame.HandOver();
  } else {
    frame.CloseOwned();
  }
#if defined(__i386__)
  // Also drops the registrations that system code inside a faulted body
  // made on the abandoned stack.
  WriteSehChain(frame.seh_next);
#else
  if (handler != nullptr) ::RemoveVectoredExceptionHandler(handler);
#endif
  return ok;
}

}  // namespace pvx::guid
