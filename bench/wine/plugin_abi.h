// The installer's side of a plug-in call, for the benchmark programs: the
// stack entry and extra-parameters block as the host lays them out, a
// stack of global-heap entries, and the lookup of the built plug-in.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace pvx::bench {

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
using Export = void(__cdecl*)(HWND, int, wchar_t*, Entry**, ExtraParameters*);

constexpr int kStringSize = 1024;

inline int __stdcall RegisterCallback(HMODULE, Callback) { return 0; }

// One host: its variables, its stack and its extra-parameters block.
class Host {
 public:
  Host() : extra_{nullptr, nullptr, nullptr, &RegisterCallback} {}
  ~Host() { Clear(); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  void Push(const wchar_t* text) {
    auto* e = static_cast<Entry*>(::GlobalAlloc(GPTR, kStringSize * sizeof(wchar_t) + 2 * sizeof(void*)));
    if (e == nullptr) return;
    std::wcsncpy(e->text, text, kStringSize - 1);
    e->next = top_;
    top_ = e;
  }
  // Calls the export with the arguments pushed in reverse, so that the
  // first is popped first.
  void Call(Export fn, const std::vector<std::wstring>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) Push(it->c_str());
    fn(nullptr, kStringSize, variables_, &top_, &extra_);
  }
  // Takes every entry left, top first.
  std::vector<std::wstring> Clear() {
    std::vector<std::wstring> out;
    while (top_ != nullptr) {
      Entry* e = top_;
      top_ = e->next;
      out.emplace_back(e->text);
      ::GlobalFree(e);
    }
    return out;
  }

 private:
  Entry* top_ = nullptr;
  ExtraParameters extra_;
  wchar_t variables_[25 * kStringSize] = {};
};

inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The plug-in named on the command line, else the one this build made.
inline HMODULE LoadPlugin(const wchar_t* path) {
  if (path != nullptr) return ::LoadLibraryW(path);
  std::wstring built = ProgramFolder() + L"..\\..\\dist\\" PVX_BENCH_TARGET L"\\Pluvex2.dll";
  return ::LoadLibraryW(built.c_str());
}

inline Export Find(HMODULE module, const char* name) {
  return reinterpret_cast<Export>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

inline double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

}  // namespace pvx::bench
