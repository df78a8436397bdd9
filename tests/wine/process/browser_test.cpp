// The browser exports against the stand-in browser under Wine.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "plugin_host.h"
#include "standin.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// The close request's value as the stand-in records it.
const std::wstring kCloseRequest = L"1124 0 0";

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 0x20,
// so 32 ms.
DWORD Elapsed(DWORD since) { return GetTickCount() - since; }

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
  // Any key left by an earlier run is deleted first, so a null install_dir reliably means that the
  // key is missing. The string is only read during construction.
  explicit UninstallKey(const std::wstring* install_dir) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kPath);
    if (install_dir == nullptr) return;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The size is in bytes and includes the terminating zero: 259 units are stored as 260 * 2 =
    // 520 bytes, 260 units as 522.
    RegSetValueExW(key, L"InstallDir", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(install_dir->c_str()),
                   DWORD((install_dir->size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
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

TEST(QuitOldFlarnTest, StartsTheDoctorKillSendsThePayloadAndEndsEveryFlarn) {
  const std::wstring root = TestDataPath(L"old_flarn");
  CreateDirectoryW(root.c_str(), nullptr);
  const std::wstring install = root + L"\\App";
  const std::wstring launched = CopyStandin(install, L"Flarn.exe");
  DeleteFileW((launched + L".txt").c_str());
  UninstallKey key(&install);

  Standin tray(L"--tray");
  // These three have no windows and can only be picked out by their program name. Two differ from
  // Flarn.exe in letter case alone and must end; the third merely begins with it and must survive.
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

  // Three zero-terminated strings in a row. The zeros are appended as single characters because a
  // literal with embedded zeros would be cut at the first one.
  std::wstring payload = std::wstring(L"START") + L'\0' + install + L"\\Flarn.exe" + L'\0' + L"\"" +
                         install + L"\" --update-relaunch" + L'\0';
  EXPECT_TRUE(tray.WaitForLine(L"copydata tray data=0 bytes=" +
                                   std::to_wstring(payload.size() * 2) + L" sender=0 hex=" +
                                   HexOf(payload),
                               100));
  EXPECT_TRUE(upper.process().WaitForExit(0));
  EXPECT_TRUE(lower.process().WaitForExit(0));
  EXPECT_TRUE(other.process().running()) << "only the whole name matches";
  EXPECT_TRUE(tray.process().running());
}

TEST(QuitOldFlarnTest, UnreadableOrLongInstallDirectories) {
  // 259 units fit the buffer; 260 do not and read as no directory; so
  // does a missing key. The payload is sent in every case.
  const std::wstring dir259 = L"C:\\" + std::wstring(256, L'd');
  const std::wstring dir260 = dir259 + L"e";
  struct Case {
    const std::wstring* stored;
    std::wstring used;
  };
  // Each case pairs what the registry holds with the directory the payload is expected to contain;
  // a null pointer means no key at all.
  const Case cases[] = {{&dir259, dir259}, {&dir260, L""}, {nullptr, L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used.size());
    UninstallKey key(c.stored);
    Standin tray(L"--tray");
    ASSERT_TRUE(tray.ready());
    PluginHost host;
    host.Call("QuitOldFlarn");
    // With an empty directory the parts take 6, 11 and 21 units including their zeros, so the
    // message is 38 units or 76 bytes long.
    std::wstring payload = std::wstring(L"START") + L'\0' + c.used + L"\\Flarn.exe" + L'\0' +
                           L"\"" + c.used + L"\" --update-relaunch" + L'\0';
    EXPECT_TRUE(tray.WaitForLine(L"copydata tray data=0 bytes=" +
                                     std::to_wstring(payload.size() * 2) + L" sender=0 hex=" +
                                     HexOf(payload),
                                 100));
  }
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
    // The first export leaves the browser window in front. Unless the test's own window is
    // confirmed in front again, the second export could do nothing and still pass.
    ASSERT_EQ(GetForegroundWindow(), own);
    host.Push(L"untouched");
    host.Call(name);
    EXPECT_EQ(host.PopAll(), Words{L"untouched"});
    EXPECT_EQ(GetForegroundWindow(), target);
  }
  DestroyWindow(own);
}

}  // namespace
}  // namespace pvx::test
