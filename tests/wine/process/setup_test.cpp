// The setup-window exports under Wine's null display driver: the
// installer's own windows, a mutex held by others, the progress record
// received by the stand-in, the folder dialog driven from a second thread,
// and picture and licence text put into real static controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <mutex>
#include <string>

#include "base/unique_win.h"
#include "plugin_host.h"
#include "process/foreign_window_win.h"
#include "standin.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

std::wstring Num(const void* handle) {
  return std::to_wstring(reinterpret_cast<uintptr_t>(handle));
}

HWND MakeTopWindow(const wchar_t* title, int width, int height, bool visible) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PvxSetupTestWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, title,
                         WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 10, 10, width, height,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

// Kept first: until here the test program has no top-level window.
TEST(SetupWindowStatTest, AnswersFromThisProcessWindowsOnly) {
  PluginHost host;
  EXPECT_EQ(host.Run("GetSetupWindowStat", {L"ignored"}), Words{L"w-1"});
  struct Case {
    int width, height;
    bool visible;
    const wchar_t* want;
  };
  const Case cases[] = {
      {640, 480, false, L"w0"},  // hidden
      {640, 480, true, L"w1"},
      {100, 100, true, L"w0"},  // strictly more than 100 needed
      {101, 101, true, L"w1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.visible ? " shown" : " hidden"));
    HWND w = MakeTopWindow(L"stat", c.width, c.height, c.visible);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(host.Run("GetSetupWindowStat", {}), Words{c.want});
    DestroyWindow(w);
  }
  // A visible window of another process does not count. (Not a browser
  // window: the browser tests, which may run meanwhile, would find it.)
  Standin other(L"--title=Pvx other process");
  ASSERT_TRUE(other.ready());
  EXPECT_EQ(host.Run("GetSetupWindowStat", {std::wstring(3000, L'x')}), Words{L"w-1"});
}

TEST(ActivateSetupTest, RaisesAnEarlierWindowOrPushesNothing) {
  PluginHost host;
  const std::wstring title = L"Pluvex setup " + std::to_wstring(GetCurrentProcessId());
  HWND w = MakeTopWindow(title.c_str(), 400, 300, true);
  ASSERT_NE(w, nullptr);
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  EXPECT_EQ(host.Run("ActivateSetup", {title}), Words{L"setuprun"});
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(GetForegroundWindow(), w);
  host.Push(L"below");
  host.Push(title + L" 2");
  host.Call("ActivateSetup");
  EXPECT_EQ(host.PopAll(), Words{L"below"}) << "no such window: nothing pushed";
  // An empty title (or none at all) names no installer, although this
  // process owns untitled windows.
  ASSERT_NE(MakeTopWindow(L"", 100, 100, false), nullptr);
  EXPECT_EQ(host.Run("ActivateSetup", {L""}), Words{});
  EXPECT_EQ(host.Run("ActivateSetup", {}), Words{}) << "an empty stack reads as an empty title";
  DestroyWindow(w);
}

TEST(ActivateSetupTest, AnEarlierInstallerThatHangsCostsNoWait) {
  // Minimised, so that it is also restored; the restore is handed to its
  // thread, which never takes it.
  const std::wstring title = L"Pluvex hung setup " + std::to_wstring(GetCurrentProcessId());
  Standin earlier(L"--title=\"" + title + L"\" --iconic --hung");
  ASSERT_TRUE(earlier.ready());
  ASSERT_TRUE(IsIconic(earlier.Window(L"titled")));
  PluginHost host;
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("ActivateSetup", {title}), Words{L"setuprun"});
  EXPECT_LT(GetTickCount() - t0, 2000u);
}

// A thread that owns a mutex until told to release it or to end without
// releasing it (which leaves it abandoned).
class MutexHolder {
 public:
  explicit MutexHolder(const std::wstring& name) : name_(name) {
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, &Run, this, 0, nullptr));
    WaitForSingleObject(ready_.get(), 5000);
  }
  // Ends the thread without releasing the mutex.
  void Abandon() {
    SetEvent(stop_.get());
    WaitForSingleObject(thread_.get(), 5000);
  }
  ~MutexHolder() { Abandon(); }

 private:
  static DWORD WINAPI Run(void* p) {
    auto* self = static_cast<MutexHolder*>(p);
    // The handle outlives the thread: a thread that ends while owning the
    // mutex leaves it abandoned, not gone.
    self->mutex_.reset(CreateMutexW(nullptr, TRUE, self->name_.c_str()));
    SetEvent(self->ready_.get());
    WaitForSingleObject(self->stop_.get(), INFINITE);
    return 0;
  }
  std::wstring name_;
  ScopedHandle ready_, stop_, thread_, mutex_;
};

// True when another thread can take the mutex at once (nobody keeps it).
struct FreeArgs {
  const std::wstring* name;
  bool free;
};

DWORD WINAPI TryTake(void* p) {
  auto* a = static_cast<FreeArgs*>(p);
  ScopedHandle m(CreateMutexW(nullptr, FALSE, a->name->c_str()));
  DWORD r = WaitForSingleObject(m.get(), 0);
  a->free = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  ScopedMutexHold taken(a->free ? m.get() : nullptr);  // given back at once
  return 0;
}

bool FreeForOthers(const std::wstring& name) {
  FreeArgs args{&name, false};
  ScopedHandle t(CreateThread(nullptr, 0, &TryTake, &args, 0, nullptr));
  WaitForSingleObject(t.get(), 5000);
  return args.free;
}

TEST(WaitInstallCloseTest, FreeHeldAndAbandonedMutexes) {
  PluginHost host;
  const std::wstring base = L"Local\\PvxInstallMutex" + std::to_wstring(GetCurrentProcessId());

  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("WaitInstallClose", {base + L"free"}), Words{L"success"});
  EXPECT_LT(GetTickCount() - t0, 1000u);

  {
    MutexHolder holder(base + L"abandoned");
    holder.Abandon();
    t0 = GetTickCount();
    EXPECT_EQ(host.Run("WaitInstallClose", {base + L"abandoned"}), Words{L"success"});
    EXPECT_LT(GetTickCount() - t0, 1000u);
    EXPECT_TRUE(FreeForOthers(base + L"abandoned")) << "released again";
  }
  {
    MutexHolder holder(base + L"held");
    t0 = GetTickCount();
    EXPECT_EQ(host.Run("WaitInstallClose", {base + L"held"}), Words{L"failed"});
    DWORD elapsed = GetTickCount() - t0;
    EXPECT_GE(elapsed, 9500u);
    EXPECT_LT(elapsed, 13000u);
  }
  // A name that cannot be a mutex's: it belongs to an event.
  ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, (base + L"event").c_str()));
  EXPECT_EQ(host.Run("WaitInstallClose", {base + L"event"}), Words{L"failed"});
}

TEST(ReportTxProgressTest, TheStandinReceivesTheRecord) {
  Standin receiver(L"--progress");
  Standin refuser(L"--progress=0");
  ASSERT_TRUE(receiver.ready() && refuser.ready());
  const std::wstring handle = Num(receiver.Window(L"progress"));
  HWND parent = MakeTopWindow(L"sender", 200, 200, false);
  PluginHost host;
  host.Push(L"/S /D=C:\\x handle=" + handle + L" more");
  host.Push(L"45");
  host.Call("ReportTxProgress", parent);
  EXPECT_EQ(host.PopAll(), Words{L"success"});
  EXPECT_TRUE(receiver.WaitForLine(
      L"copydata progress data=10001 bytes=8 sender=" + Num(parent) + L" hex=2d00000000000000", 0));
  EXPECT_EQ(host.Run("ReportTxProgress", {L" -2xyz", L"handle=" + handle}), Words{L"success"});
  EXPECT_TRUE(receiver.WaitForLine(
      L"copydata progress data=10001 bytes=8 sender=0 hex=feffffff00000000", 0));

  // Every failure word: no key, no number, not a window, a receiver that
  // answers 0, nothing at all, and a key pushed past the 2048-unit buffer.
  const std::wstring cases[] = {
      L"/S",
      L"handle=abc",
      L"handle=123456789",
      L"handle=" + Num(refuser.Window(L"progress")),
      L"",
      std::wstring(2047, L' ') + L"handle=" + handle,
      std::wstring(5000, L'h') + L"handle=" + handle,
  };
  for (const std::wstring& line : cases) {
    SCOPED_TRACE(line.substr(0, 40));
    EXPECT_EQ(host.Run("ReportTxProgress", {L"1", line}), Words{L"failed"});
  }
  EXPECT_EQ(host.Run("ReportTxProgress", {}), Words{L"failed"});
  EXPECT_TRUE(refuser.HasLineStarting(L"copydata progress data=10001 bytes=8"));
  DestroyWindow(parent);
}

TEST(ReportTxProgressTest, AReceiverThatHangsIsAReceiverThatRefused) {
  Standin receiver(L"--progress --hung");
  ASSERT_TRUE(receiver.ready());
  const std::wstring line = L"handle=" + Num(receiver.Window(L"progress"));
  PluginHost host;
  DWORD t0 = GetTickCount();
  EXPECT_EQ(host.Run("ReportTxProgress", {L"45", line}), Words{L"failed"});
  EXPECT_LT(GetTickCount() - t0, process::kForeignWindowAnswerMs + 2000);
  EXPECT_FALSE(receiver.HasLineStarting(L"copydata"));
}

// Finds this process's visible folder dialog, runs `act` on it on this
// (the driving) thread, and returns whether one was found.
BOOL CALLBACK FindDialog(HWND w, LPARAM p) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

bool DriveDialog(const std::function<void(HWND)>& act) {
  for (int i = 0; i < 250; ++i) {
    HWND found = nullptr;
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) {
      Sleep(200);  // let the dialog finish its start-up selection
      act(found);
      return true;
    }
    Sleep(20);
  }
  return false;
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

struct DialogJob {
  std::function<void(HWND)> act;
  bool found = false;
};

DWORD WINAPI RunDialogJob(void* p) {
  auto* j = static_cast<DialogJob*>(p);
  j->found = DriveDialog(j->act);
  return 0;
}

// Runs SelectFordDialog with `args` while a second thread drives the dialog.
Words RunDialog(PluginHost& host, const Words& args, std::function<void(HWND)> act,
                HWND owner = nullptr) {
  DialogJob job{std::move(act)};
  ScopedHandle t(CreateThread(nullptr, 0, &RunDialogJob, &job, 0, nullptr));
  for (size_t i = args.size(); i-- > 0;) host.Push(args[i]);
  host.Call("SelectFordDialog", owner);
  WaitForSingleObject(t.get(), 10000);
  t.reset();
  EXPECT_TRUE(job.found) << "no folder dialog appeared";
  return host.PopAll();
}

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

TEST_F(FolderDialogTest, AcceptCancelRootAndTheKeptFolder) {
  PluginHost host;
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  auto ok = [](HWND d) { Press(d, IDOK); };
  auto cancel = [](HWND d) { Press(d, IDCANCEL); };
  HWND owner = MakeTopWindow(L"owner", 300, 200, true);

  // The dialog starts on the given folder; accepting it returns it.
  EXPECT_EQ(RunDialog(host, {windows}, ok, owner), Words{windows});
  EXPECT_EQ(RunDialog(host, {L"C:\\"}, ok, owner), Words{L"C:"});
  EXPECT_EQ(RunDialog(host, {windows}, cancel, owner), Words{L"error"});
  // An empty stack starts on the folder kept from the last call.
  EXPECT_EQ(RunDialog(host, {}, ok, owner), Words{windows});
  DestroyWindow(owner);
}

// Points the user's network-shortcuts folder at a folder of the test's own
// for as long as it lives.
class NetworkFolderOverride {
 public:
  static constexpr wchar_t kKey[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  explicit NetworkFolderOverride(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(),
                    nullptr);
    DWORD size = sizeof(old_);
    had_old_ = RegQueryValueExW(key_.get(), L"NetHood", nullptr, &old_type_,
                                reinterpret_cast<BYTE*>(old_), &size) == ERROR_SUCCESS;
    old_size_ = size;
    RegSetValueExW(key_.get(), L"NetHood", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(wchar_t)));
  }
  ~NetworkFolderOverride() {
    if (had_old_)
      RegSetValueExW(key_.get(), L"NetHood", 0, old_type_, reinterpret_cast<const BYTE*>(old_),
                     old_size_);
    else
      RegDeleteValueW(key_.get(), L"NetHood");
  }

 private:
  ScopedRegKey key_;
  bool had_old_ = false;
  DWORD old_type_ = 0, old_size_ = 0;
  wchar_t old_[MAX_PATH] = {};
};

WNDPROC g_dialog_proc = nullptr;
// Set and filled on the dialog's thread, read on the test's.
std::mutex g_enable_ok_lock;
bool g_selecting = false;
std::vector<LPARAM> g_enable_ok;

// Records the OK-button requests the dialog makes while it answers a change
// of its tree's selection, and only those.
LRESULT CALLBACK WatchEnableOk(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto* notice = reinterpret_cast<const NMHDR*>(lp);
  if (m == WM_NOTIFY && (notice->code == TVN_SELCHANGEDW || notice->code == TVN_SELCHANGEDA)) {
    {
      std::lock_guard<std::mutex> hold(g_enable_ok_lock);
      g_selecting = true;
    }
    LRESULT r = CallWindowProcW(g_dialog_proc, w, m, wp, lp);
    std::lock_guard<std::mutex> hold(g_enable_ok_lock);
    g_selecting = false;
    return r;
  }
  if (m == BFFM_ENABLEOK) {
    std::lock_guard<std::mutex> hold(g_enable_ok_lock);
    if (g_selecting) g_enable_ok.push_back(lp);
  }
  return CallWindowProcW(g_dialog_proc, w, m, wp, lp);
}

// The item reached from `item` in the dialog's tree through the children
// named `names`, each folder opened first as a user would; null if none.
HTREEITEM TreeItem(HWND tree, HTREEITEM item, const Words& names) {
  for (const std::wstring& name : names) {
    if (item == nullptr) break;
    TreeView_Expand(tree, item, TVE_EXPAND);
    HTREEITEM child = TreeView_GetChild(tree, item);
    for (item = nullptr; child != nullptr && item == nullptr;
         child = TreeView_GetNextSibling(tree, child)) {
      wchar_t text[MAX_PATH] = {};
      TVITEMW data = {};
      data.mask = TVIF_TEXT;
      data.hItem = child;
      data.pszText = text;
      data.cchTextMax = MAX_PATH;
      if (TreeView_GetItem(tree, &data) && name == text) item = child;
    }
  }
  return item;
}

TEST_F(FolderDialogTest, NetworkShortcutsCannotBeChosen) {
  // The test's folders are chosen in the dialog's tree, as a user does. A
  // path handed to the dialog is looked up by comparing item ids, which
  // carry each folder's write and access times, with those the tree read
  // when it listed the parent; a folder read for the first time since a
  // change (one just made, or the temporary folder that other tests keep
  // changing) gets a new access time in between, and the path is then not
  // found.
  const std::wstring top_name = L"pvx_folder_dialog_" + std::to_wstring(GetCurrentProcessId());
  const std::wstring top = L"C:\\" + top_name, net = top + L"\\net";
  CreateDirectoryW(top.c_str(), nullptr);
  NetworkFolderOverride override_(net);
  wchar_t network[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, network, CSIDL_NETHOOD, FALSE));
  ASSERT_EQ(std::wstring(network), net);
  CreateDirectoryW((net + L"\\share").c_str(), nullptr);
  CreateDirectoryW((top + L"\\other").c_str(), nullptr);
  struct Case {
    Words names;  // below the top folder
    LPARAM want;
    std::vector<LPARAM> answers;
  };
  Case cases[] = {
      {{L"net", L"share"}, 0},  // inside the network shortcuts
      {{L"other"}, 1},
      {{L"net"}, 0},  // the folder itself
  };
  PluginHost host;
  bool started_on_drive = false;
  // The dialog starts with the drive's item selected; the test's folders
  // are reached from there.
  Words result = RunDialog(host, {L"C:\\"}, [&](HWND d) {
    // The callback's request comes first (the system may add its own check
    // after it).
    g_dialog_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(d, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchEnableOk)));
    HWND tree = FindWindowExW(d, nullptr, WC_TREEVIEWW, nullptr);
    HTREEITEM drive = TreeView_GetSelection(tree);
    started_on_drive = TreeItem(tree, drive, {top_name}) != nullptr;
    for (Case& c : cases) {
      Words names = c.names;
      names.insert(names.begin(), top_name);
      HTREEITEM item = TreeItem(tree, drive, names);
      if (item == nullptr) continue;
      {
        std::lock_guard<std::mutex> hold(g_enable_ok_lock);
        g_enable_ok.clear();
      }
      // The dialog and its callback answer before the selection returns.
      TreeView_SelectItem(tree, item);
      std::lock_guard<std::mutex> hold(g_enable_ok_lock);
      c.answers = g_enable_ok;
    }
    SetWindowLongPtrW(d, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialog_proc));
    Press(d, IDCANCEL);
  });
  for (const wchar_t* folder : {L"\\net\\share", L"\\other", L"\\net", L""})
    RemoveDirectoryW((top + folder).c_str());
  EXPECT_EQ(result, Words{L"error"});
  ASSERT_TRUE(started_on_drive) << "the dialog did not start on C:\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.back());
    if (c.answers.empty())
      ADD_FAILURE() << "no answer to the selection";
    else
      EXPECT_EQ(c.answers[0], c.want);
  }
}

// A static control on a window of the test's own.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = MakeTopWindow(L"controls", 400, 300, true);
    control_ = CreateWindowExW(0, L"STATIC", L"before", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 200,
                               100, parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(control_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  std::wstring Text() const {
    int n = GetWindowTextLengthW(control_);
    std::wstring s(size_t(n) + 1, L'\0');
    GetWindowTextW(control_, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
  }
  std::wstring Handle() const { return Num(control_); }

  HWND parent_ = nullptr, control_ = nullptr;
};

std::wstring WriteFileBytes(const std::wstring& name, const std::string& bytes) {
  std::wstring path = TestDataPath(name);
  ScopedFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD n = 0;
  WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &n, nullptr);
  return path;
}

// A 2 x 2, 24-bit bitmap file.
std::string TinyBitmap() {
  std::string row = std::string("\x00\x00\xff\x00\xff\x00", 6) + std::string(2, '\0');
  std::string pixels = row + row;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = DWORD(fh.bfOffBits + pixels.size());
  ih.biSize = sizeof(ih);
  ih.biWidth = 2;
  ih.biHeight = 2;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  return std::string(reinterpret_cast<char*>(&fh), sizeof(fh)) +
         std::string(reinterpret_cast<char*>(&ih), sizeof(ih)) + pixels;
}

TEST_F(ControlTest, SetControlImageMakesABitmapControl) {
  PluginHost host;
  // Not a bitmap: the style changes all the same, no image is set.
  std::wstring text_file = WriteFileBytes(L"not_a_bitmap.bmp", "plain text, not a picture");
  EXPECT_EQ(host.Run("SetControlImage", {text_file, Handle()}), Words{});
  EXPECT_EQ(GetWindowLongW(control_, GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
  EXPECT_EQ(SendMessageW(control_, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

  std::wstring bmp = WriteFileBytes(L"tiny.bmp", TinyBitmap());
  EXPECT_EQ(host.Run("SetControlImage", {bmp, Handle()}), Words{});
  HBITMAP shown = reinterpret_cast<HBITMAP>(SendMessageW(control_, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(shown, nullptr);
  BITMAP info = {};
  GetObjectW(shown, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 2);

  // Handles that are no windows, a missing file, nothing at all.
  for (const wchar_t* h : {L"abc", L"", L"123456789", L"-1"})
    EXPECT_EQ(host.Run("SetControlImage", {bmp, h}), Words{});
  EXPECT_EQ(host.Run("SetControlImage", {TestDataPath(L"missing.bmp"), Handle()}), Words{});
  EXPECT_EQ(SendMessageW(control_, STM_GETIMAGE, IMAGE_BITMAP, 0),
            reinterpret_cast<LRESULT>(shown));
  EXPECT_EQ(host.Run("SetControlImage", {}), Words{});
}

TEST_F(ControlTest, SetLicenseDecodesUtf8IntoTheControl) {
  PluginHost host;
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring want;
  };
  const Case cases[] = {
      {"text", "\xe8\xae\xb8\xe5\x8f\xaf\xe5\x8d\x8f\xe8\xae\xae\r\nline 2\n",
       L"许可协议\r\nline 2\n"},
      {"byte-order mark kept", "\xef\xbb\xbfHi", L"\xfeffHi"},
      {"empty", "", L""},
      {"not UTF-8", "\xff(A\xc3", L"\xfffd(A\xfffd"},
      {"ends at a zero byte", std::string("ab\0cd", 5), L"ab"},
      {"huge", std::string(4 << 20, 'x'), std::wstring(4 << 20, L'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(control_, L"before");
    std::wstring path = WriteFileBytes(L"licence.txt", c.bytes);
    EXPECT_EQ(host.Run("SetLicense", {path, Handle()}), Words{});
    EXPECT_EQ(Text(), c.want);
  }
}

TEST_F(ControlTest, SetLicenseLeavesTheControlWhenItCannotRead) {
  PluginHost host;
  std::wstring path = WriteFileBytes(L"licence_locked.txt", "text");
  // Opened elsewhere without sharing: the export's own open fails.
  ScopedFile lock(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(lock);
  const Words cases[] = {
      {path, Handle()},
      {TestDataPath(L"no_such_licence.txt"), Handle()},
      {TestDataPath(L""), Handle()},  // a folder
      {},
  };
  for (const Words& args : cases) {
    EXPECT_EQ(host.Run("SetLicense", args), Words{});
    EXPECT_EQ(Text(), L"before");
  }
  lock.reset();
  // Handles that are no windows: nothing happens, nothing breaks.
  for (const wchar_t* h : {L"abc", L"0", L"987654321"})
    EXPECT_EQ(host.Run("SetLicense", {path, h}), Words{});
  EXPECT_EQ(Text(), L"before");
}

}  // namespace
}  // namespace pvx::test
