// The C++ runtime's error raisers and terminate handler, as the shipped
// binaries (the plug-in DLL and the log viewer) link them instead of the
// library's own. The library's versions build each error's message into a
// copy-on-write string and describe a fatal exception with the demangler,
// which together pull some 150 KB of string, stdio and demangler code into
// every binary that links the library statically.
//
// The guards of function-local statics, the run-once calls, the mutexes and
// the thread keys (on which the runtime's thread-local variables rest) are
// here too, over the system's slim locks, condition variables, critical
// sections and TLS slots: the library's guards and the POSIX thread
// layer's versions bring that layer's thread, condition and read-write
// lock code along (some 30 KB). A program that needs more of that layer
// (starting threads through it, as std::thread does) fails to link with a
// "multiple definition" of these; such a program cannot take pvx_runtime.
//
// The shipped binaries are built without exceptions (cmake/pluvex.cmake),
// so every raiser, and the allocation function where the heap is out of
// memory, ends the process through abort(), as an exception that reached
// the host uncaught did before. That keeps the library's exception
// runtime, its unwinder and the objects that throw (its operator new among
// them) out of these binaries.
#include <windows.h>

#include <cxxabi.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

// These replace the library's definitions by name: the linker takes an
// archive member only for a symbol still undefined, and a member pulled for
// another symbol would clash with these loudly at link time.
namespace std {

void __throw_bad_alloc() { abort(); }
void __throw_bad_array_new_length() { abort(); }
void __throw_bad_cast() { abort(); }
void __throw_bad_typeid() { abort(); }
void __throw_bad_exception() { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_domain_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
void __throw_length_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_runtime_error(const char*) { abort(); }
void __throw_range_error(const char*) { abort(); }
void __throw_overflow_error(const char*) { abort(); }
void __throw_underflow_error(const char*) { abort(); }
void __throw_system_error(int) { abort(); }
void __throw_bad_function_call() { abort(); }

}  // namespace std

// The replaceable allocation functions. The library's throw bad_alloc, or
// catch it in the non-throwing forms (bringing the exception runtime
// along); its array forms and deallocation functions call these and free().
namespace {
void* Allocate(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}
}  // namespace

void* operator new(std::size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) std::abort();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

// Byte 0 of a guard says the object is initialised (the compiler tests it
// inline before calling here); byte 1 that a thread is initialising it. The
// lock is not held while an initialiser runs, so that it may initialise
// other statics.
namespace {
SRWLOCK g_guard_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_guard_changed = CONDITION_VARIABLE_INIT;
unsigned char* GuardBytes(__cxxabiv1::__guard* guard) {
  return reinterpret_cast<unsigned char*>(guard);
}
}  // namespace

extern "C" int __cxxabiv1::__cxa_guard_acquire(__guard* guard) {
  unsigned char* bytes = GuardBytes(guard);
  if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE)) return 0;
  AcquireSRWLockExclusive(&g_guard_lock);
  while (bytes[1]) SleepConditionVariableSRW(&g_guard_changed, &g_guard_lock, INFINITE, 0);
  int initialise = __atomic_load_n(&bytes[0], __ATOMIC_RELAXED) ? 0 : 1;
  if (initialise) bytes[1] = 1;
  ReleaseSRWLockExclusive(&g_guard_lock);
  return initialise;
}

extern "C" void __cxxabiv1::__cxa_guard_release(__guard* guard) _GLIBCXX_NOTHROW {
  unsigned char* bytes = GuardBytes(guard);
  AcquireSRWLockExclusive(&g_guard_lock);
  bytes[1] = 0;
  __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
  ReleaseSRWLockExclusive(&g_guard_lock);
  WakeAllConditionVariable(&g_guard_changed);
}

// The initialiser threw: the next caller tries again.
extern "C" void __cxxabiv1::__cxa_guard_abort(__guard* guard) _GLIBCXX_NOTHROW {
  AcquireSRWLockExclusive(&g_guard_lock);
  GuardBytes(guard)[1] = 0;
  ReleaseSRWLockExclusive(&g_guard_lock);
  WakeAllConditionVariable(&g_guard_changed);
}

// A once flag goes 0 (not run), 1 (running), 2 (done); a second caller
// waits for the first to finish.
extern "C" int pthread_once(pthread_once_t* once, void (*init)(void)) {
  if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 2) return 0;
  pthread_once_t expected = 0;
  if (__atomic_compare_exchange_n(once, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    init();
    __atomic_store_n(once, 2, __ATOMIC_RELEASE);
    return 0;
  }
  while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 2) Sleep(1);
  return 0;
}

// Thread keys: a TLS slot each, and the destructor run for a thread's
// non-null value when the thread ends (by the TLS callback below).
namespace {
constexpr unsigned kKeys = 16;
struct KeySlot {
  DWORD tls;
  void (*destructor)(void*);
  bool used;
};
KeySlot g_keys[kKeys];
SRWLOCK g_keys_lock = SRWLOCK_INIT;

// A slot is published by its `used` flag, written last.
bool Valid(pthread_key_t key) {
  return key < kKeys && __atomic_load_n(&g_keys[key].used, __ATOMIC_ACQUIRE);
}

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH) return;
  // A destructor may set values again; give up after a few rounds.
  for (int round = 0; round < 4; ++round) {
    bool ran = false;
    for (pthread_key_t key = 0; key < kKeys; ++key) {
      if (!Valid(key) || !g_keys[key].destructor) continue;
      void* value = TlsGetValue(g_keys[key].tls);
      if (!value) continue;
      TlsSetValue(g_keys[key].tls, nullptr);
      g_keys[key].destructor(value);
      ran = true;
    }
    if (!ran) break;
  }
}
}  // namespace

// The loader calls the functions listed in these sections at thread start
// and end.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK pvx_thread_keys_callback = OnThreadEvent;

extern "C" int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  AcquireSRWLockExclusive(&g_keys_lock);
  int result = EAGAIN;
  for (pthread_key_t k = 0; k < kKeys; ++k) {
    if (g_keys[k].used) continue;
    DWORD tls = TlsAlloc();
    if (tls == TLS_OUT_OF_INDEXES) break;
    g_keys[k].tls = tls;
    g_keys[k].destructor = destructor;
    __atomic_store_n(&g_keys[k].used, true, __ATOMIC_RELEASE);
    *key = k;
    result = 0;
    break;
  }
  ReleaseSRWLockExclusive(&g_keys_lock);
  return result;
}

extern "C" int pthread_key_delete(pthread_key_t key) {
  AcquireSRWLockExclusive(&g_keys_lock);
  int result = EINVAL;
  if (Valid(key)) {
    __atomic_store_n(&g_keys[key].used, false, __ATOMIC_RELEASE);
    TlsFree(g_keys[key].tls);
    result = 0;
  }
  ReleaseSRWLockExclusive(&g_keys_lock);
  return result;
}

// Reading a slot clears the thread's last error; callers between a failed
// system call and its GetLastError must not see that.
extern "C" void* pthread_getspecific(pthread_key_t key) {
  if (!Valid(key)) return nullptr;
  DWORD error = GetLastError();
  void* value = TlsGetValue(g_keys[key].tls);
  SetLastError(error);
  return value;
}

extern "C" int pthread_setspecific(pthread_key_t key, const void* value) {
  if (!Valid(key)) return EINVAL;
  return TlsSetValue(g_keys[key].tls, const_cast<void*>(value)) ? 0 : ENOMEM;
}

// Mutexes (std::mutex, std::recursive_mutex, the runtime's own for
// thread-local variables), each a critical section: the POSIX layer's
// versions bring its timed waits and events along (some 3 KB with their
// unwind tables). A mutex set up by a static initialiser value gets its
// section at its first use. A critical section is re-entrant, as a
// recursive mutex must be; a thread that locks a plain mutex it holds is
// undefined behaviour in C++ anyway, so the mutex type is not kept.
namespace {
// A mutex holds its section's address, or until its first use one of the
// static initialiser values (-1 to -3; an address of a process that uses
// the upper half of the address space is negative too).
bool Pending(intptr_t value) {
  return uintptr_t(value) >= uintptr_t(intptr_t(GENERIC_RECURSIVE_INITIALIZER));
}

CRITICAL_SECTION* NewSection() {
  auto* made = static_cast<CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION)));
  if (made == nullptr) std::abort();
  InitializeCriticalSection(made);
  return made;
}

CRITICAL_SECTION* Section(pthread_mutex_t* mutex) {
  intptr_t value = __atomic_load_n(mutex, __ATOMIC_ACQUIRE);
  if (!Pending(value)) return reinterpret_cast<CRITICAL_SECTION*>(value);
  CRITICAL_SECTION* made = NewSection();
  if (__atomic_compare_exchange_n(mutex, &value, reinterpret_cast<intptr_t>(made), false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    return made;
  }
  // Another thread made it first; `value` is now its section.
  DeleteCriticalSection(made);
  std::free(made);
  return reinterpret_cast<CRITICAL_SECTION*>(value);
}
}  // namespace

extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*) {
  *mutex = reinterpret_cast<intptr_t>(NewSection());
  return 0;
}

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  if (!Pending(*mutex)) {
    auto* section = reinterpret_cast<CRITICAL_SECTION*>(*mutex);
    DeleteCriticalSection(section);
    std::free(section);
  }
  *mutex = PTHREAD_MUTEX_INITIALIZER;
  return 0;
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  EnterCriticalSection(Section(mutex));
  return 0;
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  return TryEnterCriticalSection(Section(mutex)) ? 0 : EBUSY;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  LeaveCriticalSection(Section(mutex));
  return 0;
}

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// The start-up code patches data that refers to another DLL's variables
// ("pseudo-relocations") before any constructor runs. These binaries link
// with --disable-auto-import and --disable-runtime-pseudo-reloc (see
// cmake/pluvex.cmake), so the linker refuses to make any and the list is
// always empty. The runtime's patcher would still bring its section
// look-ups, its stdio error report and two more kernel32 imports along
// (some 4 KB of the x86 DLL); this one only checks that there is nothing
// to patch, and stops the load otherwise rather than run unpatched code.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__;
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST_END__;

extern "C" void _pei386_runtime_relocator(void) {
  if (&__RUNTIME_PSEUDO_RELOC_LIST__ != &__RUNTIME_PSEUDO_RELOC_LIST_END__) std::abort();
}
