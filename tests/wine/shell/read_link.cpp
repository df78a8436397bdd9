// For installer tests: "pvx_shell_readlink <shortcut> <out file>" writes
// the shortcut's raw target, icon location and icon index as one line
// "target|icon|index", or "unreadable" when it does not load.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t target[1024] = {};
  wchar_t icon[1024] = {};
  int index = 0;
  bool loaded = false;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(argv[1], STGM_READ))) {
        loaded = true;
        link->GetPath(target, 1024, nullptr, SLGP_RAWPATH);
        link->GetIconLocation(icon, 1024, &index);
      }
      file->Release();
    }
    link->Release();
  }
  // Uninitialised by hand: a stand-in for another program, built from none of the
  // sources (nor their owners).
  CoUninitialize();
  FILE* out = _wfopen(argv[2], L"w");
  if (!out) return 1;
  if (loaded) {
    fprintf(out, "%ls|%ls|%d\n", target, icon, index);
  } else {
    fprintf(out, "unreadable\n");
  }
  fclose(out);
  return 0;
}
