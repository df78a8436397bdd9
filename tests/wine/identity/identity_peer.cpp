// What the identity tests need another process for.
//
//   pvx_identity_peer squat-lock EVENT  creates the store's mutex with a DACL
//       that denies everyone, sets the named event and waits to be ended
//   pvx_identity_peer system-fault      a guarded piece of work that makes a
//       system function fault without handling it; the guard must leave
//       that fault to the system, which ends the process with it (exit 3
//       if the guard took it, 0 if nothing faulted)
#include <windows.h>

#include <cwchar>

#include "identity/fault_guard.h"

namespace {

int SquatLock(const wchar_t* ready_event) {
  // One ACE denying every right to Everyone.
  alignas(ACL) BYTE acl_bytes[64];
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  auto* acl = reinterpret_cast<ACL*>(acl_bytes);
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) ||
      !InitializeAcl(acl, sizeof acl_bytes, ACL_REVISION) ||
      !AddAccessDeniedAce(acl, ACL_REVISION, GENERIC_ALL, everyone)) {
    return 2;
  }
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
  HANDLE mutex = CreateMutexW(&sa, TRUE, L"Global\\Mutex_ZRVII18NGUID_conf.db");
  if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready_event);
  if (ready == nullptr) return 2;
  SetEvent(ready);
  Sleep(INFINITE);
  return 0;
}

#if defined(__x86_64__)
// Called after the guard's vectored handler (it was added at the end of
// the list, the guard's goes to the front), so only for a fault the guard
// passed on: the process ends with the fault's code there and then,
// rather than waiting in the prefix's crash debugger.
LONG CALLBACK EndWithTheFault(EXCEPTION_POINTERS* info) {
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}
#endif

int SystemFault() {
#if defined(__x86_64__)
  AddVectoredExceptionHandler(0, &EndWithTheFault);
#endif
  // memset of the C runtime library the system provides: its code, not
  // ours, and it handles nothing.
  using Fill = void* (*)(void*, int, size_t);
  auto fill = reinterpret_cast<Fill>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"msvcrt.dll"), "memset")));
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (fill == nullptr || page == nullptr) return 2;
  bool finished = pvx::guid::Guarded([&] { fill(page, 0, 16); });
  return finished ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc == 3 && std::wcscmp(argv[1], L"squat-lock") == 0) return SquatLock(argv[2]);
  if (argc == 2 && std::wcscmp(argv[1], L"system-fault") == 0) return SystemFault();
  return 2;
}
