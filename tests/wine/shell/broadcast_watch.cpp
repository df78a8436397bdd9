// For installer tests: "pvx_shell_watch <out file> <count> <ms>" opens a
// top-level window, creates "<out file>.ready", and notes the "Shell Icon
// Size" value each time WM_SETTINGCHANGE arrives. After <count> arrivals or
// <ms> milliseconds it writes the values, comma-separated, to <out file>.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string g_seen;
int g_count = 0;

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTINGCHANGE) {
    char text[256] = {};
    DWORD bytes = sizeof text - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", "Shell Icon Size",
                     RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
      strcpy(text, "(none)");
    if (!g_seen.empty()) g_seen += ",";
    g_seen += text;
    ++g_count;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  int wanted = _wtoi(argv[2]);
  DWORD limit = DWORD(_wtoi(argv[3]));
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PvxShellInstallerBroadcastWatch";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (!window) return 1;
  std::wstring ready = std::wstring(argv[1]) + L".ready";
  // Closed by hand: a stand-in for another program, built from none of the
  // sources (nor their owners).
  CloseHandle(CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  for (DWORD start = GetTickCount(); g_count < wanted && GetTickCount() - start < limit;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DestroyWindow(window);
  FILE* out = _wfopen(argv[1], L"w");
  if (!out) return 1;
  fprintf(out, "%s\n", g_seen.empty() ? "(nothing)" : g_seen.c_str());
  fclose(out);
  return 0;
}
