// The launch exports under Wine: hidden starts through the shell, with and
// without waiting, and starts through the desktop shell's process.
#include <gtest/gtest.h>

#include <objbase.h>

#include "base/unique_win.h"
#include "plugin_host.h"
#include "standin.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

bool WaitForRecordLine(const std::wstring& path, const std::wstring& line, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    for (const auto& l : ReadRecord(path))
      if (l == line) return true;
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
}

TEST(LaunchTest, ExecuteExeStartsHiddenAndReturnsAtOnce) {
  PluginHost host;
  std::wstring record = FreshRecordPath(L"execute");
  // A copy of its own, so that ending it touches no other test's stand-in.
  const std::wstring exe = TestDataPath(L"pvx_fake_browser_exec.exe");
  CopyFileW(StandinPath().c_str(), exe.c_str(), FALSE);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("ExecuteExe", {exe, L"--stay --record=\"" + record + L"\""}), Words{});
  EXPECT_LT(GetTickCount() - t0, 2000u);
  EXPECT_TRUE(WaitForRecordLine(record, L"ready", 5000));
  EXPECT_TRUE(WaitForRecordLine(record, L"show 0", 0));
  // A program started this way runs on: end it through the process export.
  EXPECT_EQ(host.Run("KillProcessesByPath", {exe}), Words{L"success"});
  EXPECT_EQ(host.Run("FindProcess", {L"pvx_fake_browser_exec.exe"}), Words{L"unfind"});

  // Empty parameters: the program gets none.
  const std::wstring copy = TestDataPath(L"pvx_fake_browser_noargs.exe");
  CopyFileW(StandinPath().c_str(), copy.c_str(), FALSE);
  DeleteFileW((copy + L".txt").c_str());
  EXPECT_EQ(host.Run("ExecuteExe", {copy, L""}), Words{});
  ASSERT_TRUE(WaitForRecordLine(copy + L".txt", L"ready", 5000));
  std::wstring cmdline = ReadRecord(copy + L".txt")[0];
  EXPECT_EQ(cmdline.find(L"--"), std::wstring::npos) << cmdline;

  // Nothing to start: silently nothing.
  EXPECT_EQ(host.Run("ExecuteExe", {L"C:\\no\\such\\program.exe", L""}), Words{});
  EXPECT_EQ(host.Run("ExecuteExe", {}), Words{});
}

TEST(LaunchTest, ExecuteExeWaitReturnsWhenTheProgramHasEnded) {
  PluginHost host;
  // The idle helper under a name no other test looks for.
  const std::wstring idle = TestDataPath(L"pvx_launch_idle.exe");
  CopyFileW(TestDataPath(L"pvx_idle.exe").c_str(), idle.c_str(), FALSE);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("ExecuteExeWait", {idle, L"800"}), Words{});
  DWORD elapsed = GetTickCount() - t0;
  EXPECT_GE(elapsed, 700u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_EQ(host.Run("FindProcess", {L"pvx_launch_idle.exe"}), Words{L"unfind"});

  std::wstring record = FreshRecordPath(L"wait");
  EXPECT_EQ(host.Run("ExecuteExeWait", {StandinPath(), L"--record=\"" + record + L"\""}), Words{});
  EXPECT_TRUE(WaitForRecordLine(record, L"ready", 0)) << "ended before the export returned";
  EXPECT_TRUE(WaitForRecordLine(record, L"show 0", 0));

  t0 = GetTickCount();
  EXPECT_EQ(host.Run("ExecuteExeWait", {L"C:\\no\\such\\program.exe", L"x"}), Words{});
  EXPECT_LT(GetTickCount() - t0, 2000u);
}

TEST(LaunchTest, BehaveStartBrowserStartsThroughTheDesktopShellShown) {
  // The host's thread has COM initialised.
  ScopedComInit com;
  ASSERT_TRUE(SUCCEEDED(com.result()));
  {
    PluginHost host;
    std::wstring record = FreshRecordPath(L"behave");
    EXPECT_EQ(host.Run("BehaveStartBrowser", {StandinPath(), L"--record=\"" + record + L"\""}),
              Words{});
    EXPECT_TRUE(WaitForRecordLine(record, L"ready", 10000));
    std::vector<std::wstring> lines = ReadRecord(record);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(L"--record="), std::wstring::npos) << lines[0];
    EXPECT_EQ(lines[1], L"show 5");
    EXPECT_EQ(host.Run("BehaveStartBrowser", {L"C:\\no\\such\\program.exe", L""}), Words{});
  }
}

struct NoComArgs {
  std::wstring record;
  Words left;
};

DWORD WINAPI RunWithoutCom(void* p) {
  auto* a = static_cast<NoComArgs*>(p);
  PluginHost host;
  a->left = host.Run("BehaveStartBrowser", {StandinPath(), L"--record=\"" + a->record + L"\""});
  return 0;
}

TEST(LaunchTest, BehaveStartBrowserReturnsQuietlyWithoutAShellToAsk) {
  // A thread without COM reaches no desktop shell: nothing starts.
  std::wstring record = FreshRecordPath(L"noshell");
  NoComArgs args{record, {}};
  ScopedHandle thread(CreateThread(nullptr, 0, &RunWithoutCom, &args, 0, nullptr));
  ASSERT_TRUE(thread);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
  thread.reset();
  EXPECT_EQ(args.left, Words{});
  Sleep(500);
  EXPECT_TRUE(ReadRecord(record).empty());
}

}  // namespace
}  // namespace pvx::test
