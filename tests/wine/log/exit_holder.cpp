// Test helper: pvx_log_exit_holder <file> loads pvx_log_exit_holder.dll
// (beside it), has it hold its controller's lock on another thread with a
// line buffered for <file>, and exits with code 7 at once.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll(self, n);
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"pvx_log_exit_holder.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return 3;
  using Fn = int (*)(const wchar_t*);
  auto hold = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, "HoldAndLog")));
  if (!hold || !hold(argv[1])) return 4;
  ExitProcess(7);
}
