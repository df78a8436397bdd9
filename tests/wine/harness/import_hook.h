// Replaces one entry of a loaded module's import address table, so that a
// test sees the exact arguments the module passes to the system (rights,
// flags, message time-outs) and may answer in the system's place.
//
//   static decltype(&::OpenProcess) g_open;
//   static HANDLE WINAPI RecordOpen(DWORD rights, BOOL inherit, DWORD pid) {
//     g_calls.push_back({rights, inherit});
//     return g_open(rights, inherit, pid);
//   }
//   ImportHook hook(host.module(), "kernel32.dll", "OpenProcess", &RecordOpen);
//   g_open = hook.original<decltype(&::OpenProcess)>();
//
// The entry is put back when the hook ends. Functions the module finds
// with GetProcAddress are not in the table: hook GetProcAddress for them.
#pragma once

#include <windows.h>

namespace pvx::test {

class ImportHook {
 public:
  // Fails the current test when `module` does not import `function` from
  // `library` (compared without regard to case).
  ImportHook(HMODULE module, const char* library, const char* function, void* replacement);
  template <typename Function>
  ImportHook(HMODULE module, const char* library, const char* function, Function replacement)
      : ImportHook(module, library, function, reinterpret_cast<void*>(replacement)) {}
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  bool installed() const { return slot_ != nullptr; }
  template <typename Function>
  Function original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// Whether `module` imports `function` from `library` at all.
bool ModuleImports(HMODULE module, const char* library, const char* function);

}  // namespace pvx::test
