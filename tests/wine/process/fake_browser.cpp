// A stand-in for the browser and its programs in the tests. It owns the
// windows and events the installer talks to, reacts as its command line
// says and records what it received, one UTF-8 line per event, in a file.
//
//   --record=<file>         where to record (default: this program's path + ".txt")
//   --main=slash|backslash|session, --doctor=backslash|session
//                           a message-only window of the main or doctor class
//   --main-event, --doctor-event
//                           create that exit event and set it on exit
//   --companion             create the companion program's event; record when set
//   --react=exit|ignore|hang
//                           on a close request or quit: exit (setting the exit
//                           events), do nothing, or stop answering for good
//   --tray, --trayprogram, --browserwindow, --progress[=0]
//                           the status-tray window, the tray program's window,
//                           a browser window, a progress receiver (answering 0)
//   --stay                  keep running without windows
//   --title=<text>          a visible top-level window with that title
//   --iconic                that window minimised
//   --hung                  once ready, stop handling messages for good
//   --mutex=<name>          own that mutex until the end
// Without any of these it records its command line and exits (built with
// PVX_FAKE_BROWSER_AS_FLARN, it runs as --main=backslash --main-event).
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

std::wstring g_record;
std::wstring g_react = L"exit";
std::vector<HANDLE> g_exit_events;
HANDLE g_companion = nullptr;
int g_progress_answer = 1;

void Record(const std::wstring& line) {
  std::wstring text = line + L"\n";
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  HANDLE f = CreateFileW(g_record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // Closed by hand: a stand-in for another program, built from none of the
  // sources (nor their owners).
  CloseHandle(f);
}

std::wstring Hex(const void* data, size_t size) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::wstring Num(uintptr_t v) { return std::to_wstring(v); }

// The titles of this user and session, computed here on their own.
std::wstring Title(const std::wstring& kind) {
  if (kind == L"session") {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return L"ZorviFlarnMsgWnd\\" + std::to_wstring(session);
  }
  wchar_t folder[MAX_PATH] = {}, user[256] = {};
  DWORD size = 256;
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  GetUserNameW(user, &size);
  std::wstring title = std::wstring(folder) + L"/zorvi/Flarn/" + user;
  if (kind == L"backslash") {
    for (wchar_t& c : title)
      if (c == L'/') c = L'\\';
  }
  return title;
}

[[noreturn]] void ExitSignalling() {
  Record(L"exiting");
  for (HANDLE e : g_exit_events) SetEvent(e);
  ExitProcess(0);
}

void React(const std::wstring& what) {
  Record(what);
  if (g_react == L"exit") ExitSignalling();
  if (g_react == L"hang") {
    Record(L"hanging");
    Sleep(INFINITE);
  }
}

LRESULT CALLBACK MessageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 100) {
    const wchar_t* kind = reinterpret_cast<const wchar_t*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    React(L"message " + std::wstring(kind) + L" " + Num(m) + L" " + Num(wp) + L" " + Num(lp));
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

LRESULT CALLBACK TopWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const wchar_t* kind = reinterpret_cast<const wchar_t*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (m == WM_COPYDATA && kind != nullptr) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    Record(L"copydata " + std::wstring(kind) + L" data=" + Num(data->dwData) + L" bytes=" +
           Num(data->cbData) + L" sender=" + Num(wp) + L" hex=" + Hex(data->lpData, data->cbData));
    return std::wstring(kind) == L"progress" ? g_progress_answer : TRUE;
  }
  if (m == 3036 && kind != nullptr) {
    Record(L"message " + std::wstring(kind) + L" " + Num(m) + L" " + Num(wp) + L" " + Num(lp));
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeWindow(const wchar_t* cls, const std::wstring& title, HWND parent, WNDPROC proc,
                const wchar_t* kind, bool visible) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  DWORD style = parent == HWND_MESSAGE ? 0 : WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0);
  HWND w = CreateWindowExW(0, cls, title.c_str(), style, 50, 50, 400, 300, parent, nullptr,
                           wc.hInstance, nullptr);
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(kind));
  Record(L"window " + std::wstring(kind) + L" " + Num(reinterpret_cast<uintptr_t>(w)));
  return w;
}

HANDLE MakeEvent(const wchar_t* name) { return CreateEventW(nullptr, TRUE, FALSE, name); }

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
#ifdef PVX_FAKE_BROWSER_AS_FLARN
  // Built as the example's Flarn.exe: started plainly, it runs as the
  // browser does, with its main window and exit event.
  if (args.empty()) args = {L"--main=backslash", L"--main-event"};
#endif
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  g_record = std::wstring(self) + L".txt";
  for (const auto& a : args)
    if (a.rfind(L"--record=", 0) == 0) g_record = a.substr(9);
  Record(L"cmdline " + std::wstring(GetCommandLineW()));
  STARTUPINFOW si = {};
  GetStartupInfoW(&si);
  Record(L"show " + ((si.dwFlags & STARTF_USESHOWWINDOW) ? Num(si.wShowWindow) : L"default"));

  bool stay = false, hung = false, iconic = false;
  for (const auto& a : args) {
    if (a == L"--hung") hung = true;
    if (a == L"--iconic") iconic = true;
    auto value = [&a](const wchar_t* key) {
      size_t n = wcslen(key);
      return a.compare(0, n, key) == 0 ? a.substr(n) : std::wstring(L"\x1");
    };
    if (value(L"--react=") != L"\x1") g_react = value(L"--react=");
    if (a == L"--stay") stay = true;
    if (value(L"--mutex=") != L"\x1") {
      CreateMutexW(nullptr, TRUE, value(L"--mutex=").c_str());
      Record(L"mutex " + std::to_wstring(GetLastError()));
      stay = true;
    }
    if (a == L"--main-event")
      g_exit_events.push_back(
          MakeEvent(L"Local\\ZorviFlarnMainProcessExit!69651E1C-4CDC-4118-8C93-8890EFF3AE28"));
    if (a == L"--doctor-event")
      g_exit_events.push_back(
          MakeEvent(L"Local\\ZorviFlarnDoctorProcessExit!37B7D3AD-8A16-4335-A6CF-41007385C7A2"));
    if (a == L"--companion") {
      g_companion = MakeEvent(L"Local\\Telvixor!533FFF54-54A3-428a-B6AB-D2FE47348C6C");
      stay = true;
    }
  }
  for (const auto& a : args) {
    if (a.rfind(L"--main=", 0) == 0) {
      MakeWindow(L"ZorviFlarn_MessageWindow", Title(a.substr(7)), HWND_MESSAGE, MessageWindowProc,
                 L"main", false);
      stay = true;
    } else if (a.rfind(L"--doctor=", 0) == 0) {
      MakeWindow(L"ZorviFlarnDoctor_MessageWindow", Title(a.substr(9)), HWND_MESSAGE,
                 MessageWindowProc, L"doctor", false);
      stay = true;
    } else if (a == L"--tray") {
      MakeWindow(L"Chrome_StatusTrayWindow", L"", nullptr, TopWindowProc, L"tray", false);
      stay = true;
    } else if (a == L"--trayprogram") {
      MakeWindow(L"28BA9645-866A-4BB7-A0A1-CD68305E661C", L"041B90AA-39A4-4668-9100-86EAF288ED85",
                 nullptr, TopWindowProc, L"trayprogram", false);
      stay = true;
    } else if (a == L"--browserwindow") {
      MakeWindow(L"{7597C4B1-F62C-4e83-A35F-8B69C8779DC1}", L"stand-in browser", nullptr,
                 TopWindowProc, L"browser", true);
      stay = true;
    } else if (a.rfind(L"--title=", 0) == 0) {
      HWND w = MakeWindow(L"PvxTitledWindow", a.substr(8), nullptr, TopWindowProc, L"titled", true);
      if (iconic) ShowWindow(w, SW_MINIMIZE);
      stay = true;
    } else if (a.rfind(L"--progress", 0) == 0) {
      if (a == L"--progress=0") g_progress_answer = 0;
      MakeWindow(L"PvxProgressReceiver", L"progress receiver", nullptr, TopWindowProc, L"progress",
                 false);
      stay = true;
    }
  }
  LocalFree(argv);  // by hand, as every release in this stand-in
  Record(L"ready");
  if (!stay) return 0;
  if (hung) Sleep(INFINITE);

  for (;;) {
    DWORD count = g_companion ? 1 : 0;
    DWORD r = MsgWaitForMultipleObjects(count, &g_companion, FALSE, INFINITE, QS_ALLINPUT);
    if (count == 1 && r == WAIT_OBJECT_0) {
      Record(L"companion-set");
      ResetEvent(g_companion);
      continue;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        React(L"quit " + Num(msg.wParam) + L" " + Num(msg.lParam));
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
