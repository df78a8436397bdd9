// Stands in for the shell's pin handlers: invoked as "<recorder> <verb>
// <file>", it leaves a marker file "<file>.<verb>" for the test to find.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring marker = std::wstring(argv[2]) + L"." + argv[1];
  HANDLE h = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  // Closed by hand: a stand-in for another program, built from none of the
  // sources (nor their owners).
  CloseHandle(h);
  return 0;
}
