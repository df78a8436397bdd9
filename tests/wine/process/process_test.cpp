// The process exports against real processes under Wine.
#include <gtest/gtest.h>

#include "child_process.h"
#include "plugin_host.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// Both programs take their lifetime in milliseconds as the argument, so L"60000" outlasts a test
// and L"800" ends during one. The different file names let a test run both and target just one.
std::wstring Idle() { return TestDataPath(L"pvx_idle.exe"); }
std::wstring IdleWithBlank() { return TestDataPath(L"pvx idle.exe"); }

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = wchar_t(c - 32);
  return s;
}

TEST(ProcessExportsTest, FindProcessByFileNameOnly) {
  PluginHost host;
  // Asked before the child starts, so it needs every earlier pvx_idle.exe to be gone.
  EXPECT_EQ(host.Run("FindProcess", {L"pvx_idle.exe"}), Words{L"unfind"});
  ChildProcess idle(Idle(), L"60000");
  ASSERT_TRUE(idle.started());
  EXPECT_EQ(host.Run("FindProcess", {L"pvx_idle.exe"}), Words{L"find"});
  EXPECT_EQ(host.Run("FindProcess", {L"PVX_IDLE.EXE"}), Words{L"find"});
  // A full path and a name without its extension both miss while the process runs: the whole file
  // name is compared, ignoring case.
  EXPECT_EQ(host.Run("FindProcess", {Idle()}), Words{L"unfind"});
  EXPECT_EQ(host.Run("FindProcess", {L"pvx_idle"}), Words{L"unfind"});
}

TEST(ProcessExportsTest, WaitExeReturnsWhenTheProcessEndsOrTimeRunsOut) {
  PluginHost host;
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("WaitExe", {L"pvx_idle.exe", L"10"}), Words{});
  EXPECT_LT(GetTickCount() - t0, 1000u) << "no process: returns without waiting";

  ChildProcess longer(Idle(), L"60000");
  t0 = GetTickCount();
  EXPECT_EQ(host.Run("WaitExe", {L"pvx_idle.exe", L"0"}), Words{});
  DWORD elapsed = GetTickCount() - t0;
  EXPECT_GE(elapsed, 50u) << "one 100 ms sleep (the tick counter is coarse)";
  EXPECT_LT(elapsed, 2000u);
  EXPECT_TRUE(longer.running());

  // This child uses the other file name because `longer` still runs as pvx_idle.exe and would hold
  // the wait to its limit.
  ChildProcess shorter(IdleWithBlank(), L"800");
  t0 = GetTickCount();
  // Read as 0, the text would end the wait after about 100 ms, with this 800 ms child still
  // running, and the next check would fail.
  host.Run("WaitExe", {L"PVX IDLE.exe", L"0x0A"});  // up to ten seconds
  elapsed = GetTickCount() - t0;
  EXPECT_TRUE(shorter.WaitForExit(0));
  EXPECT_LT(elapsed, 5000u);
}

TEST(ProcessExportsTest, WaitProcessAnswersOkTimeoutOrNotfound) {
  PluginHost host;
  EXPECT_EQ(host.Run("WaitProcess", {L"1000", L"pvx_idle.exe"}), Words{L"notfound"});
  ChildProcess idle(Idle(), L"1500");
  ASSERT_TRUE(idle.started());
  // Here the time comes first and counts milliseconds, unlike WaitExe. The child lives 1500 ms, so
  // "ok" for L"  +20000" shows that leading blanks and a plus sign are accepted; a wait of 0 would
  // answer "timeout".
  EXPECT_EQ(host.Run("WaitProcess", {L"0", L"pvx_idle.exe"}), Words{L"timeout"});
  EXPECT_EQ(host.Run("WaitProcess", {L"abc", L"PVX_idle.exe"}), Words{L"timeout"});
  EXPECT_EQ(host.Run("WaitProcess", {L"  +20000", L"pvx_idle.exe"}), Words{L"ok"});
  EXPECT_TRUE(idle.WaitForExit(0));
}

TEST(ProcessExportsTest, KillProcessesByPathEndsEveryMatchInAnyCase) {
  PluginHost host;
  ChildProcess a(Idle(), L"60000");
  ChildProcess b(Idle(), L"60000");
  ChildProcess other(IdleWithBlank(), L"60000");
  ASSERT_TRUE(a.started() && b.started() && other.started());
  // Upper case and a trailing backslash must still match both children, while the program beside
  // them in the same folder survives.
  EXPECT_EQ(host.Run("KillProcessesByPath", {Upper(Idle()) + L"\\"}), Words{L"success"});
  EXPECT_TRUE(a.WaitForExit(2000));
  EXPECT_TRUE(b.WaitForExit(2000));
  EXPECT_TRUE(other.running());
  // "success" does not mean that something was ended. An empty path must match nothing, which
  // `other` still running confirms.
  EXPECT_EQ(host.Run("KillProcessesByPath", {L"C:\\nothing\\here.exe"}), Words{L"success"});
  EXPECT_EQ(host.Run("KillProcessesByPath", {L""}), Words{L"success"});
  EXPECT_TRUE(other.running());
}

TEST(ProcessExportsTest, GetProcessNameByIdPercentEncodesTheImageName) {
  PluginHost host;
  ChildProcess idle(IdleWithBlank(), L"60000");
  ASSERT_TRUE(idle.started());
  EXPECT_EQ(host.Run("GetProcessNameById", {std::to_wstring(idle.pid())}),
            Words{L"pvx%20idle%2Eexe"});
  // The id is read past a leading blank and up to the first character that is no digit.
  EXPECT_EQ(host.Run("GetProcessNameById", {L" " + std::to_wstring(idle.pid()) + L"x"}),
            Words{L"pvx%20idle%2Eexe"});
  // An id that yields no name still pushes one empty word, which differs from pushing nothing
  // (Words{}).
  EXPECT_EQ(host.Run("GetProcessNameById", {L"0"}), Words{L""});
  EXPECT_EQ(host.Run("GetProcessNameById", {L"abc"}), Words{L""});
  EXPECT_EQ(host.Run("GetProcessNameById", {L"4294967295"}), Words{L""});
}

}  // namespace
}  // namespace pvx::test
