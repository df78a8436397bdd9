// The parts of a plug-in's first call that follow its extraction, in a
// fresh process: loading the library (with the system libraries it
// imports), the first call of an export, and a second call. Prints
//   load=<ms> first=<ms> second=<ms> modules=<libraries the load added>
// for bench/wine/host_bench.py, which runs it for the shipped DLL and the
// floor plug-in in turn. --preload loads the named system libraries first
// (those an installer has loaded before its first plug-in call), so that
// the load is timed as the installer feels it.
//   load_call.exe [--preload a.dll,b.dll] <plug-in path> <export> [argument ...]
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "plugin_abi.h"

namespace {

std::set<std::wstring> LoadedModules() {
  std::set<std::wstring> names;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry)) {
    std::wstring name = entry.szModule;
    for (wchar_t& c : name) c = (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
    names.insert(name);
  }
  ::CloseHandle(snapshot);
  return names;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 2 && std::wcsncmp(argv[1], L"--preload=", 10) == 0) {
    std::wstring list = argv[1] + 10;
    for (size_t from = 0; from < list.size();) {
      size_t to = list.find(L',', from);
      if (to == std::wstring::npos) to = list.size();
      std::wstring name = list.substr(from, to - from);
      if (!name.empty() && ::LoadLibraryW(name.c_str()) == nullptr) {
        std::fprintf(stderr, "cannot preload %ls\n", name.c_str());
        return 1;
      }
      from = to + 1;
    }
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: load_call.exe <plug-in> <export> [argument ...]\n");
    return 2;
  }
  std::set<std::wstring> before = LoadedModules();
  LARGE_INTEGER load0, load1;
  ::QueryPerformanceCounter(&load0);
  HMODULE plugin = ::LoadLibraryW(argv[1]);
  ::QueryPerformanceCounter(&load1);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load %ls (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  std::string export_name;
  for (const wchar_t* c = argv[2]; *c != 0; ++c) export_name += char(*c);
  auto fn = pvx::bench::Find(plugin, export_name.c_str());
  if (fn == nullptr) {
    std::fprintf(stderr, "%s is not exported\n", export_name.c_str());
    return 1;
  }
  std::vector<std::wstring> args(argv + 3, argv + argc);
  std::set<std::wstring> after_load = LoadedModules();

  pvx::bench::Host host;
  LARGE_INTEGER first0, first1, second0, second1;
  ::QueryPerformanceCounter(&first0);
  host.Call(fn, args);
  ::QueryPerformanceCounter(&first1);
  size_t first_pushed = host.Clear().size();
  ::QueryPerformanceCounter(&second0);
  host.Call(fn, args);
  ::QueryPerformanceCounter(&second1);
  if (first_pushed == 0 || first_pushed != host.Clear().size()) {
    std::fprintf(stderr, "the calls pushed no result or different counts\n");
    return 1;
  }
  std::wstring added;
  for (const std::wstring& m : after_load) {
    if (before.count(m) == 0) added += (added.empty() ? L"" : L",") + m;
  }
  std::printf("load=%.3f first=%.3f second=%.3f modules=%ls\n", pvx::bench::Milliseconds(load0, load1),
              pvx::bench::Milliseconds(first0, first1), pvx::bench::Milliseconds(second0, second1),
              added.c_str());
  return 0;
}
