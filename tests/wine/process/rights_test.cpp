// What the process and browser exports ask of the system, seen in the
// DLL's own import table: every process and event opened non-inheritable
// with the rights of its step; and, with the session answered as 0 in the
// system's place, the answers for a desktop the installer cannot see.
#include <gtest/gtest.h>

#include <objbase.h>

#include <set>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "child_process.h"
#include "import_hook.h"
#include "plugin_host.h"
#include "standin.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

struct Open {
  DWORD rights;
  BOOL inherit;
  DWORD pid;
};
std::vector<Open> g_process_opens;
std::vector<Open> g_event_opens;
decltype(&::OpenProcess) g_open_process = nullptr;
decltype(&::OpenEventW) g_open_event = nullptr;

HANDLE WINAPI RecordOpenProcess(DWORD rights, BOOL inherit, DWORD pid) {
  g_process_opens.push_back({rights, inherit, pid});
  return g_open_process(rights, inherit, pid);
}
HANDLE WINAPI RecordOpenEvent(DWORD rights, BOOL inherit, LPCWSTR name) {
  g_event_opens.push_back({rights, inherit, 0});
  return g_open_event(rights, inherit, name);
}

// The rights asked for `pid`, in order.
// The idle helper under a name of the test's own: other test programs
// running at the same time look for the helper's own name.
std::wstring IdleCopy(const std::wstring& name) {
  const std::wstring exe = TestDataPath(name);
  CopyFileW(TestDataPath(L"pvx_idle.exe").c_str(), exe.c_str(), FALSE);
  return exe;
}

std::vector<DWORD> RightsFor(DWORD pid) {
  std::vector<DWORD> rights;
  for (const Open& o : g_process_opens)
    if (o.pid == pid) rights.push_back(o.rights);
  return rights;
}

class RecordedOpens {
 public:
  explicit RecordedOpens(HMODULE dll)
      : process_(dll, "kernel32.dll", "OpenProcess", &RecordOpenProcess),
        event_(dll, "kernel32.dll", "OpenEventW", &RecordOpenEvent) {
    g_open_process = process_.original<decltype(&::OpenProcess)>();
    g_open_event = event_.original<decltype(&::OpenEventW)>();
    g_process_opens.clear();
    g_event_opens.clear();
  }
  ~RecordedOpens() {
    for (const Open& o : g_process_opens) EXPECT_FALSE(o.inherit) << std::hex << o.rights;
    for (const Open& o : g_event_opens) EXPECT_FALSE(o.inherit) << std::hex << o.rights;
  }

 private:
  ImportHook process_, event_;
};

constexpr DWORD kLimitedQuery = PROCESS_QUERY_LIMITED_INFORMATION;  // 0x1000
constexpr DWORD kEndAndWait = PROCESS_TERMINATE | SYNCHRONIZE;      // 0x100001
constexpr DWORD kWaitAndQuery = SYNCHRONIZE | kLimitedQuery;        // 0x101000
constexpr DWORD kWaitAndSet = SYNCHRONIZE | EVENT_MODIFY_STATE;     // 0x100002

TEST(RightsTest, KillProcessesByPathReadsWithLimitedRightsAndEndsWithTerminate) {
  PluginHost host;
  const std::wstring exe = IdleCopy(L"pvx_rights_idle.exe");
  ChildProcess target(exe, L"60000");
  ChildProcess other(IdleCopy(L"pvx_rights_other.exe"), L"60000");
  ASSERT_TRUE(target.started() && other.started());
  {
    RecordedOpens opens(host.module());
    EXPECT_EQ(host.Run("KillProcessesByPath", {exe}), Words{L"success"});
    EXPECT_TRUE(target.WaitForExit(2000));
    EXPECT_EQ(RightsFor(target.pid()), (std::vector<DWORD>{kLimitedQuery, kEndAndWait}));
    EXPECT_EQ(RightsFor(other.pid()), std::vector<DWORD>{kLimitedQuery});
    std::set<DWORD> asked;
    for (const Open& o : g_process_opens) asked.insert(o.rights);
    EXPECT_EQ(asked.count(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ), 0u)
        << "Wine reads every image path: no process needs read-memory rights";
  }
  EXPECT_TRUE(other.running());
}

TEST(RightsTest, WaitProcessOpensToWaitAndQueryOnly) {
  PluginHost host;
  ChildProcess idle(IdleCopy(L"pvx_rights_wait.exe"), L"60000");
  ASSERT_TRUE(idle.started());
  RecordedOpens opens(host.module());
  EXPECT_EQ(host.Run("WaitProcess", {L"0", L"pvx_rights_wait.exe"}), Words{L"timeout"});
  ASSERT_FALSE(g_process_opens.empty());
  for (const Open& o : g_process_opens) EXPECT_EQ(o.rights, kWaitAndQuery);
}

TEST(RightsTest, BrowserEventsAreOpenedToWaitAndSetOnly) {
  PluginHost host;
  Standin companion(L"--companion");
  Standin browser(L"--main=session --main-event --react=exit");
  ASSERT_TRUE(companion.ready() && browser.ready());
  RecordedOpens opens(host.module());
  EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"});
  EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
  EXPECT_TRUE(companion.WaitForLine(L"companion-set", 3000));
  // The companion's event found, then the main exit event waited for, then
  // the companion's event set.
  ASSERT_GE(g_event_opens.size(), 3u);
  for (const Open& o : g_event_opens) EXPECT_EQ(o.rights, kWaitAndSet);
  for (DWORD rights : RightsFor(browser.process().pid()))
    EXPECT_TRUE(rights == SYNCHRONIZE || rights == kEndAndWait) << std::hex << rights;
}

// Session 0 in the system's place: the installer of a deployment tool.
decltype(&::ProcessIdToSessionId) g_session = nullptr;
BOOL WINAPI SessionZero(DWORD pid, DWORD* session) {
  BOOL ok = g_session(pid, session);
  if (ok && pid == GetCurrentProcessId()) *session = 0;
  return ok;
}

// The log's UTF-16LE text, whole.
std::wstring FileText(const std::wstring& path) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::wstring text(GetFileSize(file.get(), nullptr) / 2, L'\0');
  DWORD read = 0;
  ReadFile(file.get(), text.data(), DWORD(text.size() * 2), &read, nullptr);
  text.resize(read / 2);
  return text;
}

bool RecordAppears(const std::wstring& path, DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50))
    if (!ReadRecord(path).empty()) return true;
  return false;
}

TEST(RightsTest, InSessionZeroTheBrowserExportsAnswerForWhatTheyCannotSee) {
  ScopedComInit com;
  ASSERT_TRUE(SUCCEEDED(com.result()));
  const std::wstring log = TestDataPath(L"pvx_session_zero.log");
  const std::wstring record = FreshRecordPath(L"session_zero");
  DeleteFileW(log.c_str());
  {
    PluginHost host;
    ImportHook hook(host.module(), "kernel32.dll", "ProcessIdToSessionId", &SessionZero);
    g_session = hook.original<decltype(&::ProcessIdToSessionId)>();
    host.Run("InitLog", {log});
    // No browser process anywhere: the answers are the usual ones.
    EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"unfind"});
    EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"success"});
    {
      // A browser of the desktop's user, whose windows this session's
      // titles do not name.
      ChildProcess browser(IdleCopy(L"flarn.exe"), L"60000");
      ASSERT_TRUE(browser.started());
      EXPECT_EQ(host.Run("FindDavozUvadezo", {L""}), Words{L"find"});
      EXPECT_EQ(host.Run("CloseDavozUvadezo", {L""}), Words{L"failed"});
      EXPECT_TRUE(browser.running()) << "nothing it cannot see is ended";
    }
    EXPECT_EQ(host.Run("BehaveStartBrowser", {StandinPath(), L"--record=\"" + record + L"\""}),
              Words{});
  }
  EXPECT_FALSE(RecordAppears(record, 2000)) << "started nothing";
  std::wstring text = FileText(log);
  for (const wchar_t* line :
       {L"FindDavozUvadezo: the installer runs in session 0",
        L"; flarn.exe runs, so the answer is \"find\"",
        L"CloseDavozUvadezo: the installer runs in session 0",
        L"BehaveStartBrowser: started nothing: the installer runs in session 0"}) {
    EXPECT_NE(text.find(line), std::wstring::npos) << line;
  }
}

}  // namespace
}  // namespace pvx::test
