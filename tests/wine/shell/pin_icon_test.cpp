// The pin exports, RefreshIcons and ClearJumpList. Pin verbs are observed
// through a file type whose verbs run a recorder program; other platform
// versions come from Wine's per-program version setting, applied to a probe
// program that calls the exports. Broadcasts are received by a top-level
// window of this test, which reads the icon size each time one arrives.
// The destination list is a stub under Wine: its sequence is checked
// against a stand-in.
#include <windows.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "child_process.h"
#include "import_hook.h"
#include "key_open_recorder.h"
#include "plugin_host.h"
#include "shell/shell_platform_win.h"
#include "shell_state_lock.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

constexpr wchar_t kMetrics[] = L"Control Panel\\Desktop\\WindowMetrics";
constexpr wchar_t kIconSize[] = L"Shell Icon Size";
constexpr wchar_t kProbe[] = L"pvx_shell_probe.exe";
const std::wstring kAppDefaults = std::wstring(L"Software\\Wine\\AppDefaults\\") + kProbe;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForFile(const std::wstring& path, DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20))
    if (Exists(path)) return true;
  return Exists(path);
}

void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
  ScopedRegKey k;
  ASSERT_EQ(
      RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(), nullptr),
      ERROR_SUCCESS);
  RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
}

// Runs the probe under the given Wine version name ("" for the prefix's
// own) and returns its exit code, pumping this thread's messages meanwhile
// so that its broadcasts reach the test's window.
DWORD RunProbe(const std::wstring& version, const std::wstring& arguments) {
  if (version.empty()) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults.c_str());
  } else {
    SetString(HKEY_CURRENT_USER, kAppDefaults, L"Version", version);
  }
  DWORD code = 0;
  {
    ChildProcess probe(TestDataPath(kProbe), arguments);
    EXPECT_TRUE(probe.started());
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
      HANDLE h = probe.handle();
      DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, 100, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (r == WAIT_OBJECT_0) break;
    }
    EXPECT_TRUE(probe.WaitForExit(0)) << "the probe did not finish";
    GetExitCodeProcess(probe.handle(), &code);
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults.c_str());
  return code;
}

// A file type whose pin verbs run the recorder.
class PinTest : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kVerbs[] = {L"taskbarpin", L"taskbarunpin", L"startpin",
                                              L"startunpin", L"pvxdone"};
  void SetUp() override {
    SetString(HKEY_CLASSES_ROOT, L".pvxpin", nullptr, L"Pluvex2.PinProbe");
    for (const wchar_t* verb : kVerbs) {
      SetString(HKEY_CLASSES_ROOT, std::wstring(L"Pluvex2.PinProbe\\shell\\") + verb + L"\\command",
                nullptr, L"\"" + TestDataPath(L"pvx_shell_verb.exe") + L"\" " + verb + L" \"%1\"");
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    file_ = std::wstring(temp) + L"pvx shell pin.pvxpin";
    ScopedFile h(CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(h);
    h.reset();
    ClearMarkers();
  }
  void TearDown() override {
    ClearMarkers();
    DeleteFileW(file_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pvxpin");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Pluvex2.PinProbe");
  }
  void ClearMarkers() {
    for (const wchar_t* verb : kVerbs) DeleteFileW((file_ + L"." + verb).c_str());
  }
  // The verbs invoked on the file, once the end marker shows that the
  // probe's invocations have all been started (and a moment more, as the
  // recorders run side by side).
  std::set<std::wstring> InvokedVerbs() {
    EXPECT_TRUE(WaitForFile(file_ + L".pvxdone", 10000));
    Sleep(300);
    std::set<std::wstring> seen;
    for (const wchar_t* verb : kVerbs)
      if (Exists(file_ + L"." + verb) && std::wstring(verb) != L"pvxdone") seen.insert(verb);
    return seen;
  }
  std::wstring file_;
};

TEST_F(PinTest, EachVerbRunsOnlyOnItsPlatformVersions) {
  struct Case {
    std::wstring version;  // Wine's name; "" for the prefix's own
    DWORD seen_version;    // major * 100 + minor as the probe saw it
    std::set<std::wstring> verbs;
  };
  const Case cases[] = {
      {L"", 601, {L"taskbarpin", L"taskbarunpin", L"startpin", L"startunpin"}},
      {L"vista", 600, {L"taskbarpin", L"taskbarunpin", L"startpin", L"startunpin"}},
      {L"win8", 602, {L"taskbarpin", L"taskbarunpin"}},
      {L"win10", 602, {L"taskbarpin", L"taskbarunpin"}},
      {L"winxp", 501, {}},
  };
  for (const Case& c : cases) {
    ClearMarkers();
    EXPECT_EQ(RunProbe(c.version, L"pins \"" + file_ + L"\""), c.seen_version) << Narrow(c.version);
    EXPECT_EQ(InvokedVerbs(), c.verbs) << Narrow(c.version);
  }
}

TEST_F(PinTest, PinExportsPushNothingAndTakeTheirPath) {
  PluginHost host;
  EXPECT_EQ(host.Run("ZVPintToTaskBar", {file_, L"below"}), Words{L"below"});
  EXPECT_TRUE(WaitForFile(file_ + L".taskbarpin", 10000));
  for (const char* name :
       {"ZVPintToTaskBar", "ZVUnPintToTaskBar", "ZVPintToStartMenu", "ZVUnPintToStartMenu"}) {
    EXPECT_EQ(host.Run(name, {}), Words{}) << name;
    EXPECT_EQ(host.Run(name, {std::wstring(1500, L'p')}), Words{}) << name;
  }
}

// Receives WM_SETTINGCHANGE and notes the icon size at that moment.
std::vector<std::wstring>* g_broadcasts = nullptr;

std::wstring ReadIconSize() {
  wchar_t text[256] = {};
  DWORD bytes = sizeof text - sizeof(wchar_t);
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kMetrics, kIconSize, RRF_RT_ANY, &type, text, &bytes) !=
      ERROR_SUCCESS)
    return L"(none)";
  if (type != REG_SZ) return L"(type " + std::to_wstring(type) + L")";
  return text;
}

LRESULT CALLBACK BroadcastProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETTINGCHANGE && g_broadcasts) g_broadcasts->push_back(ReadIconSize());
  return DefWindowProcW(w, msg, wp, lp);
}

// The icon size value is the user's: saved before and put back after.
class IconTest : public ::testing::Test {
 protected:
  ShellStateLock lock_;  // taken before SetUp, given back after TearDown
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMetrics, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key_.put(), nullptr),
              ERROR_SUCCESS);
    saved_bytes_ = sizeof saved_;
    had_value_ = RegQueryValueExW(key_.get(), kIconSize, nullptr, &saved_type_, saved_,
                                  &saved_bytes_) == ERROR_SUCCESS;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BroadcastProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PvxShellBroadcastWatcher";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    g_broadcasts = &broadcasts_;
  }
  void TearDown() override {
    g_broadcasts = nullptr;
    DestroyWindow(window_);
    UnregisterClassW(L"PvxShellBroadcastWatcher", GetModuleHandleW(nullptr));
    if (had_value_) {
      RegSetValueExW(key_.get(), kIconSize, 0, saved_type_, saved_, saved_bytes_);
    } else {
      RegDeleteValueW(key_.get(), kIconSize);
    }
  }
  void SetValue(DWORD type, const void* data, DWORD bytes) {
    RegDeleteValueW(key_.get(), kIconSize);
    if (data) RegSetValueExW(key_.get(), kIconSize, 0, type, static_cast<const BYTE*>(data), bytes);
  }
  void SetText(const std::wstring& text) {
    SetValue(REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
  }

  ScopedRegKey key_;
  bool had_value_ = false;
  DWORD saved_type_ = 0;
  BYTE saved_[512] = {};
  DWORD saved_bytes_ = 0;
  HWND window_ = nullptr;
  std::vector<std::wstring> broadcasts_;
};

TEST_F(IconTest, RefreshIconsTogglesTheSizeAroundTwoBroadcasts) {
  const DWORD dword = 32;
  struct Case {
    const char* name;
    std::wstring text;  // REG_SZ; "(none)" for no value, "(dword)" for a number value
    std::vector<std::wstring> broadcasts;
    std::wstring after;
  };
  const Case cases[] = {
      {"32", L"32", {L"31", L"32"}, L"32"},
      {"one", L"1", {L"0", L"1"}, L"1"},
      {"trailing text", L"48 px", {L"47", L"48"}, L"48"},
      {"no value", L"(none)", {}, L"(none)"},
      {"not a number", L"large", {}, L"large"},
      {"a number value", L"(dword)", {}, L"(type 4)"},
  };
  PluginHost host;
  for (const Case& c : cases) {
    if (c.text == L"(none)") {
      SetValue(REG_SZ, nullptr, 0);
    } else if (c.text == L"(dword)") {
      SetValue(REG_DWORD, &dword, sizeof dword);
    } else {
      SetText(c.text);
    }
    broadcasts_.clear();
    EXPECT_EQ(host.Run("RefreshIcons", {}), Words{}) << c.name;
    EXPECT_EQ(broadcasts_, c.broadcasts) << c.name;
    EXPECT_EQ(ReadIconSize(), c.after) << c.name;
  }
}

TEST_F(IconTest, FromVersion62OnlyTheAssociationNoticeIsSent) {
  SetText(L"32");
  // The probe's broadcasts reach this window: at the prefix's 6.1 it toggles.
  EXPECT_EQ(RunProbe(L"", L"RefreshIcons"), 601u);
  EXPECT_EQ(broadcasts_, (std::vector<std::wstring>{L"31", L"32"}));
  broadcasts_.clear();
  EXPECT_EQ(RunProbe(L"win10", L"RefreshIcons"), 602u);
  EXPECT_EQ(broadcasts_, std::vector<std::wstring>{});
  EXPECT_EQ(ReadIconSize(), L"32");
}

// What the DLL passes to SendMessageTimeoutW, recorded through its import
// table and forwarded to the system (its key opens: key_open_recorder.h).
struct Send {
  HWND window;
  UINT message;
  UINT flags;
  UINT timeout;
  bool operator==(const Send& o) const {
    return window == o.window && message == o.message && flags == o.flags && timeout == o.timeout;
  }
};
void PrintTo(const Send& s, std::ostream* out) {
  *out << "{" << s.window << ", 0x" << std::hex << s.message << ", flags 0x" << s.flags << std::dec
       << ", " << s.timeout << " ms}";
}
std::vector<Send>* g_sends = nullptr;
decltype(&::SendMessageTimeoutW) g_send = nullptr;

// With a stalled window named, each broadcast is first sent to that window
// alone, as the DLL asked for it, and the time it held the sender noted:
// other programs' windows (other tests run beside this one) may be slow to
// answer and would blur the broadcast's own time.
HWND g_stalled = nullptr;
std::vector<DWORD>* g_stalled_waits = nullptr;

LRESULT WINAPI RecordSend(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT flags, UINT timeout,
                          PDWORD_PTR result) {
  if (g_sends) g_sends->push_back({window, message, flags, timeout});
  if (g_stalled && g_stalled_waits && window == HWND_BROADCAST) {
    DWORD start = GetTickCount();
    g_send(g_stalled, message, wp, lp, flags, timeout, nullptr);
    g_stalled_waits->push_back(GetTickCount() - start);
  }
  return g_send(window, message, wp, lp, flags, timeout, result);
}

// A top-level window on a thread of its own that takes no message between
// Hang() and Resume(); afterwards it says how many setting-change
// broadcasts had reached its queue.
class StalledWindow {
 public:
  StalledWindow() {
    go_on_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, Main, this, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(ready_.get(), 10000), WAIT_OBJECT_0);
  }
  ~StalledWindow() { Resume(); }
  HWND window() const { return window_; }
  // Waits until the system counts the window's thread as hung: it has
  // taken no message for 5 s.
  void WaitUntilHung() { Sleep(5500); }
  // Lets the thread take what reached its queue and end; the number of
  // WM_SETTINGCHANGE messages it found.
  int Resume() {
    if (thread_ && !resumed_) {
      resumed_ = true;
      SetEvent(go_on_.get());
      EXPECT_EQ(WaitForSingleObject(thread_.get(), 10000), WAIT_OBJECT_0);
    }
    return received_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTINGCHANGE) {
      auto* self = reinterpret_cast<StalledWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
      if (self) ++self->received_;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }
  static DWORD WINAPI Main(void* param) {
    auto* self = static_cast<StalledWindow*>(param);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PvxShellStalledWindow";
    RegisterClassW(&wc);
    self->window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    SetEvent(self->ready_.get());
    WaitForSingleObject(self->go_on_.get(), 60000);  // not pumping: the stall
    for (DWORD start = GetTickCount(); GetTickCount() - start < 300;) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(10);
    }
    DestroyWindow(self->window_);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    return 0;
  }

  ScopedHandle go_on_;
  ScopedHandle ready_;
  ScopedHandle thread_;
  HWND window_ = nullptr;
  bool resumed_ = false;
  int received_ = 0;
};

TEST_F(IconTest, AHungWindowDoesNotHoldTheBroadcasts) {
  SetText(L"32");
  PluginHost host;
  std::vector<Send> sends;
  ImportHook hook(host.module(), "user32.dll", "SendMessageTimeoutW", &RecordSend);
  g_send = hook.original<decltype(&::SendMessageTimeoutW)>();
  StalledWindow stalled;
  ASSERT_NE(stalled.window(), nullptr);
  stalled.WaitUntilHung();

  std::vector<DWORD> stalled_waits;
  g_sends = &sends;
  g_stalled = stalled.window();
  g_stalled_waits = &stalled_waits;
  EXPECT_EQ(host.Run("RefreshIcons", {}), Words{});
  g_sends = nullptr;
  g_stalled = nullptr;
  g_stalled_waits = nullptr;

  const UINT bound = shell::kSettingBroadcastTimeoutMs;
  const Send broadcast{HWND_BROADCAST, WM_SETTINGCHANGE, SMTO_ABORTIFHUNG, bound};
  EXPECT_EQ(sends, (std::vector<Send>{broadcast, broadcast}));
  // The hung window was passed over without waiting out the time-out ...
  ASSERT_EQ(stalled_waits.size(), 2u);
  for (DWORD wait : stalled_waits) EXPECT_LT(wait, bound);
  // ... and the broadcasts went on to the other windows.
  EXPECT_EQ(broadcasts_, (std::vector<std::wstring>{L"31", L"32"}));
  EXPECT_EQ(ReadIconSize(), L"32");
  // Nor was it left a notice in its queue to find later.
  EXPECT_EQ(stalled.Resume(), 0);
}

TEST_F(IconTest, TheIconSizeKeyIsOpenedWithTheOneRightEachStepUses) {
  SetText(L"32");
  PluginHost host;
  KeyOpenRecorder recorder(host.module());
  EXPECT_EQ(host.Run("RefreshIcons", {}), Words{});
  std::vector<KeyOpen> opens = recorder.Take();
  // Read, then the smaller size written and the user's size written back.
  EXPECT_EQ(opens, (std::vector<KeyOpen>{{HKEY_CURRENT_USER, kMetrics, KEY_QUERY_VALUE},
                                         {HKEY_CURRENT_USER, kMetrics, KEY_SET_VALUE},
                                         {HKEY_CURRENT_USER, kMetrics, KEY_SET_VALUE}}));
  EXPECT_EQ(broadcasts_, (std::vector<std::wstring>{L"31", L"32"}));
  EXPECT_EQ(ReadIconSize(), L"32");
}

// A destination list that records what it is asked and counts references.
// COM interfaces have no virtual destructor by design: objects are never
// deleted through them, so the warning does not apply to this stand-in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FakeDestinationList final : public ICustomDestinationList {
 public:
  std::vector<std::wstring> deleted;
  LONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ICustomDestinationList) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
  STDMETHODIMP SetAppID(LPCWSTR) override { return Unexpected(); }
  STDMETHODIMP BeginList(UINT*, REFIID, void**) override { return Unexpected(); }
  STDMETHODIMP AppendCategory(LPCWSTR, IObjectArray*) override { return Unexpected(); }
  STDMETHODIMP AppendKnownCategory(KNOWNDESTCATEGORY) override { return Unexpected(); }
  STDMETHODIMP AddUserTasks(IObjectArray*) override { return Unexpected(); }
  STDMETHODIMP CommitList() override { return Unexpected(); }
  STDMETHODIMP GetRemovedDestinations(REFIID, void**) override { return Unexpected(); }
  STDMETHODIMP DeleteList(LPCWSTR app_id) override {
    deleted.push_back(app_id ? app_id : L"(null)");
    return S_OK;
  }
  STDMETHODIMP AbortList() override { return Unexpected(); }

 private:
  HRESULT Unexpected() {
    ADD_FAILURE() << "only DeleteList is expected";
    return E_NOTIMPL;
  }
};
#pragma GCC diagnostic pop

FakeDestinationList* g_list = nullptr;
HRESULT MakeFakeList(ICustomDestinationList** out) {
  *out = g_list;
  return S_OK;
}
HRESULT RefuseList(ICustomDestinationList** out) {
  *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}

TEST(JumpListTest, DeletesTheBrowsersListAndReleasesTheObject) {
  FakeDestinationList list;
  g_list = &list;
  EXPECT_EQ(shell::DeleteBrowserJumpList(MakeFakeList), S_OK);
  EXPECT_EQ(list.deleted, Words{L"ZorviFlarnUserAPPModalID"});
  EXPECT_EQ(list.refs, 0);
  EXPECT_EQ(shell::DeleteBrowserJumpList(RefuseList), REGDB_E_CLASSNOTREG);
}

TEST(JumpListTest, TheExportReachesTheSystemsList) {
  ScopedComInit com;
  ASSERT_TRUE(SUCCEEDED(com.result()));
  // Wine's list is created but does not implement deleting.
  EXPECT_EQ(shell::DeleteBrowserJumpList(), E_NOTIMPL);
  PluginHost host;
  EXPECT_EQ(host.Run("ClearJumpList", {L"below"}), Words{L"below"});
}

}  // namespace
}  // namespace pvx::test
