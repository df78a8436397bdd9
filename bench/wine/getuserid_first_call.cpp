// How long the first GetUserId of a process takes under Wine: the call
// that computes the machine GUID (store, collectors) besides the hardware
// identifier. Loads the plug-in (the path in the first argument, else
// Pluvex2.dll next to this program, else the build's dist folder), calls
// the export once through the installer's ABI on a stack of global-heap
// entries and prints "GetUserId first call: <ms> ms". Run it in fresh
// processes: only the first call of each counts.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The installer's stack entry and extra-parameters block, as the host
// lays them out.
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

int __stdcall Register(HMODULE, Callback) { return 0; }

Entry* NewEntry(const wchar_t* text) {
  auto* e = static_cast<Entry*>(::GlobalAlloc(GPTR, kStringSize * sizeof(wchar_t) + 8));
  if (e != nullptr) std::wcsncpy(e->text, text, kStringSize - 1);
  return e;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

HMODULE LoadPlugin(int argc, wchar_t** argv) {
  if (argc > 1) return ::LoadLibraryW(argv[1]);
  std::wstring folder = ProgramFolder();
  for (const wchar_t* relative : {L"Pluvex2.dll", L"..\\..\\dist\\x86-unicode\\Pluvex2.dll"}) {
    std::wstring path = folder + relative;
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return ::LoadLibraryW(path.c_str());
    }
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HMODULE plugin = LoadPlugin(argc, argv);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load Pluvex2.dll (error %lu)\n", ::GetLastError());
    return 1;
  }
  auto get_user_id =
      reinterpret_cast<Export>(reinterpret_cast<void*>(::GetProcAddress(plugin, "GetUserId")));
  if (get_user_id == nullptr) {
    std::fprintf(stderr, "GetUserId is not exported\n");
    return 1;
  }
  static wchar_t variables[25 * kStringSize];
  ExtraParameters extra = {nullptr, nullptr, nullptr, &Register};
  Entry* top = NewEntry(L"");  // the argument GetUserId pops

  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  get_user_id(nullptr, kStringSize, variables, &top, &extra);
  ::QueryPerformanceCounter(&end);

  int pushed = 0;
  while (top != nullptr) {
    Entry* e = top;
    top = e->next;
    ::GlobalFree(e);
    ++pushed;
  }
  if (pushed != 2) {
    std::fprintf(stderr, "GetUserId left %d entries instead of 2\n", pushed);
    return 1;
  }
  double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
  std::printf("GetUserId first call: %.2f ms\n", ms);
  return 0;
}
