// The browser exports against the stand-in browser under Wine.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "base/elevation_win.h"
#include "base/unique_win.h"
#include "import_hook.h"
#include "plugin_host.h"
#include "process/foreign_window_win.h"
#include "process/old_browser_rules.h"
#include "scratch_folder.h"
#include "standin.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// The close request's value as the stand-in records it.
const std::wstring kCloseRequest = L"1124 0 0";

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 0x20,
// so 32 ms.
DWORD Elapsed(DWORD since) { return GetTickCount() - since; }

// The bound of one message to another program's window, as documented, and
// the slack given on top of a stated worst case: a bound on hanging, not a
// measure of speed.
constexpr DWORD kAnswerBound = process::kForeignWindowAnswerMs;
constexpr DWORD kSlack = 2000;

// Returns once the window's thread has handled what was handed to it
// without waiting (sent notices come before this message).
void LetItCatchUp(HWND window) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer);
}

// With nothing to close, the close export still answers success, and the one-second limit shows
// that it starts none of its long waits.
TEST(BrowserShutdownTest, NoBrowserRunning) {
  PluginHost host;
  EXPECT_EQ(host.Run("FindDavozUvadezo", {L"x"}), Words{L"unfind"});
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L"x"}), Words{L"success"});
  EXPECT_LT(Elapsed(t0), 1000u);
  // The ignored argument is taken even when the stack is otherwise empty.
  EXPECT_EQ(host.Run("FindDavozUvadezo", {}), Words{L"unfind"});
}

TEST(BrowserShutdownTest, CompanionAloneIsFoundAndToldTheBrowserClosed) {
  PluginHost host;
  Standin companion(L"--companion");
  ASSERT_TRUE(companion.ready());
  EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"});
  EXPECT_FALSE(companion.HasLineStarting(L"companion-set")) << "finding sets nothing";
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
  EXPECT_TRUE(companion.WaitForLine(L"companion-set", 3000));
}

TEST(BrowserShutdownTest, SlashTitleGetsQuitAndSucceeds) {
  PluginHost host;
  // One that signals its exit event, one that made none: both are gone
  // when the export answers.
  for (const wchar_t* react : {L"--react=exit --main-event", L"--react=exit"}) {
    SCOPED_TRACE(react);
    Standin browser(L"--main=slash " + std::wstring(react));
    ASSERT_TRUE(browser.ready());
    EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"});
    DWORD t0 = GetTickCount();
    EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
    EXPECT_LT(Elapsed(t0), 5000u);
    EXPECT_TRUE(browser.WaitForLine(L"quit 0 0", 3000));
    EXPECT_FALSE(browser.HasLineStarting(L"message")) << "no close request under the slash title";
    // The zero wait leaves no grace period: the process must have ended by the time the export
    // answered, even in the second pass, where no exit event exists to wait on.
    EXPECT_TRUE(browser.process().WaitForExit(0)) << "gone before the answer";
  }
}

TEST(BrowserShutdownTest, BrowsersThatCloseInTimeUnderEveryTitle) {
  PluginHost host;
  Standin main1(L"--main=backslash --main-event");
  Standin doctor1(L"--doctor=backslash --doctor-event");
  Standin main2(L"--main=session --main-event");
  Standin doctor2(L"--doctor=session --doctor-event");
  Standin companion(L"--companion");
  for (Standin* s : {&main1, &doctor1, &main2, &doctor2}) ASSERT_TRUE(s->ready());
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
  EXPECT_LT(Elapsed(t0), 5000u);
  EXPECT_TRUE(main1.WaitForLine(L"message main " + kCloseRequest, 1000));
  EXPECT_TRUE(doctor1.WaitForLine(L"message doctor " + kCloseRequest, 1000));
  EXPECT_TRUE(main2.WaitForLine(L"message main " + kCloseRequest, 1000));
  EXPECT_TRUE(doctor2.WaitForLine(L"message doctor " + kCloseRequest, 1000));
  for (Standin* s : {&main1, &doctor1, &main2, &doctor2}) {
    EXPECT_TRUE(s->process().WaitForExit(3000));
    // Starting at 1 keeps a failed GetExitCodeProcess, which would leave the variable alone, from
    // passing as exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(s->process().handle(), &code);
    EXPECT_EQ(code, 0u) << "ended on its own";
  }
  EXPECT_TRUE(companion.WaitForLine(L"companion-set", 3000));
  EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"}) << "the companion still runs";
}

// One window at a time shows that each class and title pair is enough for a find. The slash title
// has its own test above.
TEST(BrowserShutdownTest, EachTitleAloneIsFound) {
  PluginHost host;
  for (const wchar_t* options :
       {L"--main=backslash", L"--doctor=backslash", L"--main=session", L"--doctor=session"}) {
    SCOPED_TRACE(options);
    Standin browser(options);
    ASSERT_TRUE(browser.ready());
    EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"});
  }
}

// Both windows belong to one process, which exits inside the first request it handles and so
// records just one message line. Expecting the doctor's line therefore also fixes the order: the
// doctor window is asked before the main window with the session title.
TEST(BrowserShutdownTest, WithoutExitEventsTheProcessIsAwaited) {
  PluginHost host;
  Standin browser(L"--main=session --doctor=backslash --react=exit");
  ASSERT_TRUE(browser.ready());
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
  EXPECT_LT(Elapsed(t0), 3000u);
  EXPECT_TRUE(browser.WaitForLine(L"message doctor " + kCloseRequest, 1000));
  EXPECT_TRUE(browser.process().WaitForExit(0)) << "the answer waited for the process to end";
}

TEST(BrowserShutdownTest, BrowsersThatHangAreEndedAfterTenSeconds) {
  PluginHost host;
  // Main and doctor in one process: the main exit event times out, the
  // process is ended (exit code 0), and its doctor event is then gone.
  Standin browser(L"--main=backslash --doctor=backslash --main-event --doctor-event --react=hang");
  // One that made no exit events and ignores the request: its process is
  // awaited for 10 s and then ended too.
  Standin quiet(L"--main=session --react=ignore");
  ASSERT_TRUE(browser.ready());
  ASSERT_TRUE(quiet.ready());
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
  DWORD elapsed = Elapsed(t0);
  // The two waits of 10 s must follow one another, about 20 s in all; waiting for both processes
  // at once would take about 10 s and fail here.
  EXPECT_GE(elapsed, 19000u);
  EXPECT_LT(elapsed, 26000u);
  EXPECT_TRUE(browser.HasLineStarting(L"hanging"));
  EXPECT_TRUE(quiet.WaitForLine(L"message main " + kCloseRequest, 1000));
  for (Standin* s : {&browser, &quiet}) {
    ASSERT_TRUE(s->process().WaitForExit(0)) << "gone before the answer";
    DWORD code = 1;
    GetExitCodeProcess(s->process().handle(), &code);
    EXPECT_EQ(code, 0u);
  }
  EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"unfind"});
}

// The uninstall key the old browser leaves, set for one test.
class UninstallKey {
 public:
  static constexpr wchar_t kPath[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Flarn";
  explicit UninstallKey(const std::wstring* install_dir) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kPath);
    if (install_dir == nullptr) return;
    ScopedRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                    nullptr);
    RegSetValueExW(key.get(), L"InstallDir", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(install_dir->c_str()),
                   DWORD((install_dir->size() + 1) * sizeof(wchar_t)));
  }
  ~UninstallKey() { RegDeleteKeyW(HKEY_CURRENT_USER, kPath); }
};

std::wstring HexOf(const std::wstring& text_with_zeros) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  for (wchar_t c : text_with_zeros) {
    for (unsigned b : {unsigned(c) & 0xFF, unsigned(c) >> 8}) {
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

// CreateDirectoryW makes a single level, so the parent of dir must already exist; the test below
// creates its root first. An existing copy is overwritten.
std::wstring CopyStandin(const std::wstring& dir, const std::wstring& name) {
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring path = dir + L"\\" + name;
  CopyFileW(StandinPath().c_str(), path.c_str(), FALSE);
  return path;
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// A folder of the test's own below `parent` (inside the Wine prefix),
// taken apart at the end.
class OwnFolder {
 public:
  explicit OwnFolder(const std::wstring& parent)
      : path_(parent + L"\\PvxQuitOldFlarn" + std::to_wstring(GetCurrentProcessId())) {
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~OwnFolder() { RemoveTree(path_); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

std::wstring RelaunchLine(const std::wstring& install, const std::wstring& kind = L"tray") {
  std::wstring payload = std::wstring(L"START") + L'\0' + install + L"\\Flarn.exe" + L'\0' + L"\"" +
                         install + L"\" --update-relaunch" + L'\0';
  return L"copydata " + kind + L" data=0 bytes=" + std::to_wstring(payload.size() * 2) +
         L" sender=0 hex=" + HexOf(payload);
}

TEST(QuitOldFlarnTest, StartsTheDoctorKillSendsThePayloadAndEndsEveryFlarn) {
  // The browser is installed per machine: an elevated installer (every
  // installer under Wine) starts the directory's program only from there.
  OwnFolder machine(KnownFolder(CSIDL_PROGRAM_FILES));
  const std::wstring root = TestDataPath(L"old_flarn");
  CreateDirectoryW(root.c_str(), nullptr);
  const std::wstring install = machine.path() + L"\\App";
  const std::wstring launched = CopyStandin(install, L"Flarn.exe");
  UninstallKey key(&install);

  // The browser's own tray window, run from the install directory.
  Standin tray(L"--tray", launched);
  Standin upper(L"--stay", CopyStandin(root + L"\\B", L"FLARN.EXE"));
  Standin lower(L"--stay", CopyStandin(root + L"\\C", L"flarn.Exe"));
  Standin other(L"--stay", CopyStandin(root + L"\\D", L"Flarn.exe.exe"));
  for (Standin* s : {&tray, &upper, &lower, &other}) ASSERT_TRUE(s->ready());

  PluginHost host;
  host.Push(L"untouched");
  DWORD t0 = GetTickCount();
  host.Call("QuitOldFlarn");
  EXPECT_LT(Elapsed(t0), 6000u);
  EXPECT_EQ(host.PopAll(), Words{L"untouched"}) << "pops and pushes nothing";

  // The command line exactly: no blank before the switch.
  std::vector<std::wstring> started = ReadRecord(launched + L".txt");
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started[0], L"cmdline \"" + install + L"\\Flarn.exe\"--kill-from-doctor");

  EXPECT_TRUE(tray.WaitForLine(RelaunchLine(install), 100));
  for (Standin* s : {&tray, &upper, &lower}) EXPECT_TRUE(s->process().WaitForExit(0));
  EXPECT_TRUE(other.process().running()) << "only the whole name matches";
}

TEST(QuitOldFlarnTest, UnreadableOrLongInstallDirectories) {
  // 259 units fit the buffer; 260 do not and read as no directory; so
  // does a missing key. The payload is sent in every case.
  const std::wstring dir259 = L"C:\\" + std::wstring(256, L'd');
  const std::wstring dir260 = dir259 + L"e";
  const std::wstring browser = CopyStandin(TestDataPath(L"old_flarn_tray"), L"Flarn.exe");
  struct Case {
    const std::wstring* stored;
    std::wstring used;
  };
  const Case cases[] = {{&dir259, dir259}, {&dir260, L""}, {nullptr, L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used.size());
    UninstallKey key(c.stored);
    Standin tray(L"--tray", browser);
    ASSERT_TRUE(tray.ready());
    PluginHost host;
    host.Call("QuitOldFlarn");
    EXPECT_TRUE(tray.WaitForLine(RelaunchLine(c.used), 100));
  }
}

TEST(QuitOldFlarnTest, AsksTheBrowsersTrayWindowNotTheFirstOne) {
  OwnFolder machine(KnownFolder(CSIDL_PROGRAM_FILES));
  const std::wstring install = machine.path() + L"\\App";
  const std::wstring installed = CopyStandin(install, L"Flarn.exe");
  const std::wstring copy = CopyStandin(TestDataPath(L"old_flarn_copy"), L"flarn.exe");
  const std::wstring stranger = CopyStandin(TestDataPath(L"old_flarn_other"), L"tray.exe");
  // With the install directory known its browser is asked, although another
  // copy's window and another program's come before it; without it, the
  // first browser's window.
  for (bool known : {true, false}) {
    SCOPED_TRACE(known ? "install directory known" : "no install directory");
    UninstallKey key(known ? &install : nullptr);
    Standin own(L"--tray", installed);
    Standin other_copy(L"--tray", copy);
    Standin other_program(L"--tray", stranger);
    for (Standin* s : {&own, &other_copy, &other_program}) ASSERT_TRUE(s->ready());
    HWND first = FindWindowExW(nullptr, nullptr, L"Chrome_StatusTrayWindow", nullptr);
    ASSERT_EQ(first, other_program.Window(L"tray")) << "the other program's window comes first";
    ASSERT_EQ(FindWindowExW(nullptr, first, L"Chrome_StatusTrayWindow", nullptr),
              other_copy.Window(L"tray"));

    PluginHost host;
    host.Call("QuitOldFlarn");
    Standin& asked = known ? own : other_copy;
    Standin& not_asked = known ? other_copy : own;
    EXPECT_TRUE(asked.WaitForLine(RelaunchLine(known ? install : L""), 100));
    EXPECT_FALSE(not_asked.HasLineStarting(L"copydata"));
    EXPECT_FALSE(other_program.HasLineStarting(L"copydata"));
    EXPECT_TRUE(other_program.process().running());
  }
}

// The installer's log file as text (UTF-16LE), once it holds `wanted`
// within 5 s; what it holds otherwise.
std::wstring LogFileHolding(const std::wstring& path, const std::wstring& wanted) {
  std::wstring text;
  for (DWORD t0 = GetTickCount(); Elapsed(t0) < 5000; Sleep(100)) {
    ScopedFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) continue;
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(f.get(), buf, sizeof(buf), &n, nullptr) && n > 0) bytes.append(buf, n);
    f.reset();
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    if (text.find(wanted) != std::wstring::npos) break;
  }
  return text;
}

TEST(QuitOldFlarnTest, ElevatedStartsTheDirectorysProgramOnlyFromAPerMachineFolder) {
  ASSERT_TRUE(ProcessIsElevated()) << "every installer under Wine runs elevated";
  OwnFolder machine(KnownFolder(CSIDL_PROGRAM_FILES));
  OwnFolder user(KnownFolder(CSIDL_LOCAL_APPDATA));
  // The path that climbs out of the program folder into the user's.
  const std::wstring local = KnownFolder(CSIDL_LOCAL_APPDATA);
  const std::wstring climbing = KnownFolder(CSIDL_PROGRAM_FILES) + L"\\..\\" + local.substr(3) +
                                L"\\PvxQuitOldFlarn" + std::to_wstring(GetCurrentProcessId()) +
                                L"\\Climb";
  struct Case {
    const char* name;
    std::wstring dir;
    bool runs;
  };
  const Case cases[] = {
      {"below Program Files", machine.path() + L"\\App", true},
      {"a user's folder", user.path() + L"\\App", false},
      {"out of Program Files again", climbing, false},
  };
  PluginHost host;
  const std::wstring log_path = TestDataPath(L"quit_old_flarn.log");
  DeleteFileW(log_path.c_str());
  host.Run("InitLog", {log_path});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring planted = CopyStandin(c.dir, L"Flarn.exe");
    DeleteFileW((planted + L".txt").c_str());
    UninstallKey key(&c.dir);
    Standin tray(L"--tray", CopyStandin(TestDataPath(L"old_flarn_tray"), L"Flarn.exe"));
    ASSERT_TRUE(tray.ready());
    host.Call("QuitOldFlarn");
    // Started, it has recorded its command line before the export's wait
    // for it ended.
    EXPECT_EQ(!ReadRecord(planted + L".txt").empty(), c.runs);
    // The rest goes on either way.
    EXPECT_TRUE(tray.WaitForLine(RelaunchLine(c.dir), 100));
    EXPECT_TRUE(tray.process().WaitForExit(0));
  }
  // The log says why, for each program not started.
  const std::wstring why =
      L"an elevated installer starts the per-user install directory's "
      L"program only from a per-machine program folder";
  std::wstring text = LogFileHolding(log_path, L"Climb\\Flarn.exe --kill-from-doctor: " + why);
  EXPECT_NE(
      text.find(L"not starting " + user.path() + L"\\App\\Flarn.exe --kill-from-doctor: " + why),
      std::wstring::npos)
      << std::string(text.begin(), text.end());
  EXPECT_EQ(text.find(L"not starting " + machine.path()), std::wstring::npos);
}

TEST(QuitZEVuvaTest, TrayProgramHasHandledTheMessageOnReturn) {
  PluginHost host;
  host.Call("QuitZEVuva");  // nothing to tell: returns
  Standin tray(L"--trayprogram");
  ASSERT_TRUE(tray.ready());
  host.Call("QuitZEVuva");
  EXPECT_TRUE(tray.HasLineStarting(L"message trayprogram 3036 0 0"));
}

// A window of the test's own, in front before each call.
HWND MakeOwnWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PvxForegroundTest";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"test window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                         0, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(ForegroundTest, BothExportsBringTheBrowserWindowToTheFront) {
  PluginHost host;
  HWND own = MakeOwnWindow();
  ASSERT_NE(own, nullptr);
  host.Call("BringBrowserToForground");  // no browser window: nothing happens
  host.Call("BringBrowserToForground2");
  Standin browser(L"--browserwindow");
  ASSERT_TRUE(browser.ready());
  HWND target = browser.Window(L"browser");
  ASSERT_NE(target, nullptr);
  for (const char* name : {"BringBrowserToForground", "BringBrowserToForground2"}) {
    SCOPED_TRACE(name);
    SetForegroundWindow(own);
    ASSERT_EQ(GetForegroundWindow(), own);
    host.Push(L"untouched");
    host.Call(name);
    EXPECT_EQ(host.PopAll(), Words{L"untouched"});
    // What was handed to the browser's thread is done once it has caught up.
    LetItCatchUp(target);
    EXPECT_EQ(GetForegroundWindow(), target);
    EXPECT_EQ(GetWindowLongW(target, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "not left topmost";
  }
  DestroyWindow(own);
}

// The DLL's foreground request refuses while `g_refusals` lasts; its
// input attachments are recorded and made.
decltype(&::SetForegroundWindow) g_set_foreground = nullptr;
decltype(&::AttachThreadInput) g_attach_input = nullptr;
int g_refusals = 0;
struct Attachment {
  DWORD from, to;
  BOOL attach;
};
std::vector<Attachment> g_attachments;

BOOL WINAPI RefusingSetForeground(HWND window) {
  if (g_refusals > 0) {
    --g_refusals;
    return FALSE;
  }
  return g_set_foreground(window);
}

BOOL WINAPI RecordingAttachInput(DWORD from, DWORD to, BOOL attach) {
  g_attachments.push_back({from, to, attach});
  return g_attach_input(from, to, attach);
}

TEST(ForegroundTest, ARefusedRequestAttachesOnlyTheInstallersThread) {
  PluginHost host;
  ImportHook refuse(host.module(), "user32.dll", "SetForegroundWindow", &RefusingSetForeground);
  ImportHook record(host.module(), "user32.dll", "AttachThreadInput", &RecordingAttachInput);
  ASSERT_TRUE(refuse.installed() && record.installed());
  g_set_foreground = refuse.original<decltype(&::SetForegroundWindow)>();
  g_attach_input = record.original<decltype(&::AttachThreadInput)>();

  Standin browser(L"--browserwindow");
  Standin front(L"--title=Pvx front program");
  // Stops answering when told, once it is in front.
  Standin hung_front(L"--title=Pvx hung front program --react=hang");
  for (Standin* s : {&browser, &front, &hung_front}) ASSERT_TRUE(s->ready());
  HWND target = browser.Window(L"browser");

  // A program in front that answers lends its thread's input to the
  // installer's thread for the second request, and gets it back at once.
  HWND lender = front.Window(L"titled");
  SetForegroundWindow(lender);
  LetItCatchUp(lender);
  ASSERT_EQ(GetForegroundWindow(), lender);
  DWORD lending = GetWindowThreadProcessId(lender, nullptr);
  g_attachments.clear();
  g_refusals = 1;
  host.Call("BringBrowserToForground");
  ASSERT_EQ(g_attachments.size(), 2u);
  for (const Attachment& a : g_attachments) {
    EXPECT_EQ(a.from, GetCurrentThreadId()) << "only the installer's own thread is attached";
    EXPECT_EQ(a.to, lending);
  }
  EXPECT_TRUE(g_attachments[0].attach);
  EXPECT_FALSE(g_attachments[1].attach);
  LetItCatchUp(target);
  EXPECT_EQ(GetForegroundWindow(), target);

  // A hung program in front is not attached to and costs at most the bound.
  HWND hung = hung_front.Window(L"titled");
  SetForegroundWindow(hung);
  LetItCatchUp(hung);
  PostMessageW(hung, WM_QUIT, 0, 0);
  ASSERT_TRUE(hung_front.WaitForLine(L"hanging", 3000));
  ASSERT_EQ(GetForegroundWindow(), hung);
  g_attachments.clear();
  g_refusals = 1;
  DWORD t0 = GetTickCount();
  host.Call("BringBrowserToForground");
  EXPECT_LT(Elapsed(t0), kAnswerBound + kSlack);
  EXPECT_EQ(g_attachments.size(), 0u);
}

TEST(HungWindowTest, EachExportReturnsWithinItsStatedBound) {
  UninstallKey key(nullptr);
  const std::wstring browser = CopyStandin(TestDataPath(L"old_flarn_hung"), L"Flarn.exe");
  struct Case {
    const char* name;
    std::wstring options;
    DWORD bound;  // the worst case the reference states
    bool ended;   // the hung program is ended by the export
  };
  const Case cases[] = {
      {"QuitZEVuva", L"--trayprogram --hung", kAnswerBound, false},
      {"BringBrowserToForground", L"--browserwindow --hung", kAnswerBound, false},
      {"BringBrowserToForground2", L"--browserwindow --hung", 0, false},
      // Not answering, the browser is ended at once without the pause.
      {"QuitOldFlarn", L"--tray --hung",
       kAnswerBound + process::kOldTerminationWaitMs + process::kOldFinalPauseMs, true},
  };
  PluginHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Standin hung(c.options, browser);
    ASSERT_TRUE(hung.ready());
    host.Push(L"untouched");
    DWORD t0 = GetTickCount();
    host.Call(c.name);
    EXPECT_LT(Elapsed(t0), c.bound + kSlack);
    EXPECT_EQ(host.PopAll(), Words{L"untouched"});
    EXPECT_EQ(hung.process().WaitForExit(0), c.ended);
  }
}

}  // namespace
}  // namespace pvx::test
