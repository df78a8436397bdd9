// A process for the process benchmarks to find and wait for: it lives
// until its parent ends or its lifetime runs out, whichever comes first.
//   bench_idle.exe <parent pid> <lifetime in ms>
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  DWORD parent = DWORD(std::wcstoul(argv[1], nullptr, 10));
  DWORD lifetime = DWORD(std::wcstoul(argv[2], nullptr, 10));
  HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, parent);
  if (p == nullptr) return 1;
  ::WaitForSingleObject(p, lifetime);
  ::CloseHandle(p);
  return 0;
}
