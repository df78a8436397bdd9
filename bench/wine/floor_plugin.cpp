// The floor of the installer benchmarks: the smallest plug-in of the
// shape every export has. Echo registers the host callback (as every
// export of ours does, which keeps the library loaded between calls), pops
// one text and pushes it back. Built with the same compiler, flags and
// runtime linking as the shipped DLL, so that what separates the two is
// what the DLL itself carries and does.
#include <windows.h>

namespace {

struct Entry {
  Entry* next;
  wchar_t text[1];
};
using Callback = UINT_PTR(__cdecl*)(int);
struct ExtraParameters {
  void* exec_flags;
  void* execute_code_segment;
  void* validate_filename;
  int(__stdcall* register_plugin_callback)(HMODULE, Callback);
};

HMODULE g_module;

UINT_PTR __cdecl OnHost(int) { return 0; }

}  // namespace

extern "C" __declspec(dllexport) void __cdecl Echo(HWND, int string_size, wchar_t*, Entry** top,
                                                   ExtraParameters* extra) {
  if (extra != nullptr) extra->register_plugin_callback(g_module, &OnHost);
  wchar_t text[1024] = {};
  if (top != nullptr && *top != nullptr) {
    Entry* e = *top;
    ::lstrcpynW(text, e->text, 1024);
    *top = e->next;
    ::GlobalFree(e);
  }
  if (top == nullptr) return;
  auto* e = static_cast<Entry*>(
      ::GlobalAlloc(GPTR, SIZE_T(string_size) * sizeof(wchar_t) + 2 * sizeof(void*)));
  if (e == nullptr) return;
  ::lstrcpynW(e->text, text, string_size);
  e->next = *top;
  *top = e;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}
