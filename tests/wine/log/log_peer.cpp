// Test helper: a peer process that misbehaves towards the logging library.
//   pvx_log_peer hold <mutex> <ms>            takes the named mutex, keeps it
//   pvx_log_peer clock <zero|hostile> <ms>    creates "zvlog_timing_info"
//                                             filled so, keeps it (unlocked)
//   pvx_log_peer stall <pipe> <ms>            serves the pipe, never reads
//   pvx_log_peer kill-parent <ms>             ends its parent after <ms>
// Each signals the event "pvx_log_peer_ready" once in place, then waits
// <ms> and exits (the ChildProcess of the test ends it anyway).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

void Ready() {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, L"pvx_log_peer_ready");
  SetEvent(e);
}

DWORD ParentId() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD self = GetCurrentProcessId(), parent = 0;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  // Closed by hand: a stand-in for another program, built from none of the
  // sources (nor their owners).
  CloseHandle(snap);
  return parent;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring mode = argv[1];
  DWORD ms = DWORD(_wtoi(argv[argc - 1]));
  if (mode == L"hold" && argc == 4) {
    HANDLE m = CreateMutexW(nullptr, TRUE, argv[2]);
    if (!m || WaitForSingleObject(m, 5000) != WAIT_OBJECT_0) return 3;
    Ready();
    Sleep(ms);
    return 0;
  }
  if (mode == L"clock" && argc == 4) {
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 36,
                                  L"zvlog_timing_info");
    if (!s || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
    auto* view = static_cast<uint8_t*>(MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, 36));
    if (!view) return 3;
    std::memset(view, 0, 36);
    if (std::wstring(argv[2]) == L"hostile") {
      // Valid word 1, a base time of now and a frequency whose microsecond
      // product overflows.
      uint32_t words[9] = {1};
      FILETIME ft;
      GetSystemTimeAsFileTime(&ft);
      int64_t now =
          ((int64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000) - 11644473600LL;
      int64_t frequency = INT64_MAX - 5;
      std::memcpy(&words[1], &now, 8);
      std::memcpy(&words[5], &frequency, 8);
      std::memcpy(view, words, 36);
    }
    CreateMutexW(nullptr, FALSE, L"locker_zvlog_timing_info");
    Ready();
    Sleep(ms);
    return 0;
  }
  if (mode == L"stall" && argc == 4) {
    std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[2];
    HANDLE p = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                4096, 4096, 0, nullptr);
    if (p == INVALID_HANDLE_VALUE) return 3;
    Ready();
    ConnectNamedPipe(p, nullptr);
    Sleep(ms);  // connected, and never reads
    return 0;
  }
  if (mode == L"kill-parent") {
    HANDLE parent = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ParentId());
    if (!parent) return 3;
    Ready();
    Sleep(ms);
    TerminateProcess(parent, 9);
    WaitForSingleObject(parent, 5000);
    return 0;
  }
  return 2;
}
