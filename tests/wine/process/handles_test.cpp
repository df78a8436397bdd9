// Nothing an export opens outlives its call: after a few warm-up calls
// (which may load system libraries and make their lasting objects), more
// calls leave the installer's handle table as it was.
#include <gtest/gtest.h>

#include <objbase.h>

#include "base/unique_win.h"
#include "child_process.h"
#include "plugin_host.h"
#include "standin.h"

namespace pvx::test {
namespace {

// The kernel handles open in this process: every value the table could
// hold, asked one by one (Wine answers GetProcessHandleCount with 0).
int OpenHandleCount() {
  int n = 0;
  for (ULONG_PTR value = 4; value < 0x4000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
  }
  return n;
}

struct Case {
  const char* export_name;
  std::vector<std::wstring> args;
};

// Calls the export 5 times, then 10 more (as an installer would, with a
// pause between them), and returns how many handles the
// 10 left open.
int HandlesLeftByTenCalls(PluginHost& host, const Case& c) {
  for (int i = 0; i < 5; ++i) host.Run(c.export_name, c.args);
  // Processes started by the shell end and their notifications settle.
  Sleep(300);
  int before = OpenHandleCount();
  for (int i = 0; i < 10; ++i) {
    host.Run(c.export_name, c.args);
    Sleep(20);
  }
  Sleep(300);
  return OpenHandleCount() - before;
}

TEST(HandlesTest, TheProcessAndBrowserExportsLeaveNoneOpen) {
  ScopedComInit com;
  ASSERT_TRUE(SUCCEEDED(com.result()));
  {
    PluginHost host;
    // Copies under names of their own: other test programs running at the
    // same time look for the idle helper's name.
    const std::wstring waited = TestDataPath(L"pvx_handles_wait.exe");
    CopyFileW(TestDataPath(L"pvx_idle.exe").c_str(), waited.c_str(), FALSE);
    ChildProcess idle(waited, L"60000");
    ASSERT_TRUE(idle.started());
    Standin companion(L"--companion");
    ASSERT_TRUE(companion.ready());
    const std::wstring pid = std::to_wstring(idle.pid());
    const std::wstring idle_copy = TestDataPath(L"pvx_handles_idle.exe");
    CopyFileW(TestDataPath(L"pvx_idle.exe").c_str(), idle_copy.c_str(), FALSE);
    const Case cases[] = {
        {"FindProcess", {L"pvx_handles_wait.exe"}},
        {"FindProcess", {L"pvx_absent.exe"}},
        {"WaitExe", {L"pvx_absent.exe", L"1"}},
        {"WaitProcess", {L"0", L"pvx_handles_wait.exe"}},
        {"KillProcessesByPath", {L"C:\\nothing\\here.exe"}},
        {"GetProcessNameById", {pid}},
        {"FindDavozUvadezo", {L""}},
        {"CloseDavozUvadezo", {L""}},
        {"ExecuteExe", {L"C:\\no\\such\\program.exe", L""}},
        // A start through the desktop shell, of a program that ends soon.
        {"BehaveStartBrowser", {idle_copy, L"200"}},
        {"BehaveStartBrowser", {L"C:\\no\\such\\program.exe", L""}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(HandlesLeftByTenCalls(host, c), 0) << c.export_name << " " << c.args[0];
    }
  }
}

}  // namespace
}  // namespace pvx::test
