// The shortcut exports on real .lnk files in the user's desktop folder,
// and the application-id stamp through a stand-in link whose property
// store records what it is given.
#include <windows.h>
#include <objidl.h>
#include <propsys.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "plugin_host.h"
#include "shell/shortcuts_win.h"
#include "shell_state_lock.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// TRUE asks for the folder to be created if it is missing. On failure the zeroed buffer gives an
// empty string, which SetUp checks for.
std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
  return path;
}

// What ReadLink finds in a shortcut, and also the expected state in the update test's table.
struct Link {
  std::wstring target;  // raw
  std::wstring icon;
  int index = 0;
};

// Needs COM initialized on this thread, which SetUp does. An empty icon leaves the icon location
// unset. The result is that of the save, or of the query for the interface that does it.
bool CreateLink(const std::wstring& file, const std::wstring& target, const std::wstring& icon,
                int index) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(target.c_str());
  if (!icon.empty()) link->SetIconLocation(icon.c_str(), index);
  IPersistFile* persist = nullptr;
  HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) {
    hr = persist->Save(file.c_str(), TRUE);
    persist->Release();
  }
  link->Release();
  return SUCCEEDED(hr);
}

// A shortcut to a shell item with no file-system path (the computer).
bool CreateLinkWithoutPath(const std::wstring& file) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  PIDLIST_ABSOLUTE item = nullptr;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &item);
  ScopedCoTaskMem item_owner(item);
  link->SetIDList(item);
  item_owner.reset();
  IPersistFile* persist = nullptr;
  HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) {
    hr = persist->Save(file.c_str(), TRUE);
    persist->Release();
  }
  link->Release();
  return SUCCEEDED(hr);
}

// Declared early because WriteRawTargetLink uses it before its definition.
void WriteBytes(const std::wstring& file, const std::string& bytes);

// The shell link's own setter expands environment references wrongly, so
// a raw target holding one is written as the file format stores it: a
// link-info block whose local base path is the unexpanded text.
void WriteRawTargetLink(const std::wstring& file, const std::string& raw_target) {
  // The fixed-size header starts as zeros, so only the fields that matter are filled in below.
  std::string out(0x4C, '\0');
  const unsigned char header[] = {0x4C, 0, 0,    0, 0x01, 0x14, 0x02, 0, 0, 0,
                                  0,    0, 0xC0, 0, 0,    0,    0,    0, 0, 0x46};
  // Replaces exactly 20 bytes, so the header keeps its length and the flags follow at offset 20.
  out.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
  out[20] = 0x02 | char(0x80);  // has link info, unicode
  // The volume block is four 32-bit numbers and one zero byte: 17 bytes, or 0x11.
  const uint32_t volume = 0x11;
  const uint32_t path = uint32_t(raw_target.size() + 1);
  // The block is its own 28-byte head, the volume block, the path with its zero, and one byte for
  // an empty suffix. For "%ProgramFiles%\Old\app.exe", 26 units long, path is 27 and total is 28 +
  // 17 + 27 + 1 = 73.
  const uint32_t total = 0x1C + volume + path + 1;
  // Offsets count from the start of this block. In the same example the volume block is at 28, the
  // path at 45 and the suffix at 72. They must agree with the order of the appends below.
  const uint32_t info[7] = {total, 0x1C, 1, 0x1C, 0x1C + volume, 0, 0x1C + volume + path};
  out.append(reinterpret_cast<const char*>(info), sizeof info);
  // The last number, 0x10, is the offset of the volume label within this block: the single zero
  // byte appended next, an empty label.
  const uint32_t volume_id[4] = {volume, DRIVE_FIXED, 0x1234, 0x10};
  out.append(reinterpret_cast<const char*>(volume_id), sizeof volume_id);
  out.push_back('\0');
  out.append(raw_target.c_str(), path);
  // The empty suffix. A reader joins it to the base path, so the target is the base path alone.
  out.push_back('\0');
  out.append(4, '\0');  // no extra data blocks
  WriteBytes(file, out);
}

// Gives nullopt when the file does not load as a shortcut, so callers can tell that from a
// shortcut with an empty target. SLGP_RAWPATH keeps environment references such as %ProgramFiles%
// unexpanded.
std::optional<Link> ReadLink(const std::wstring& file) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<Link> result;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
      wchar_t target[1024] = {};
      wchar_t icon[1024] = {};
      int index = 0;
      link->GetPath(target, 1024, nullptr, SLGP_RAWPATH);
      link->GetIconLocation(icon, 1024, &index);
      result = Link{target, icon, index};
    }
    persist->Release();
  }
  link->Release();
  return result;
}

std::string Bytes(const std::wstring& file) {
  ScopedFile h(
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return "(missing)";
  std::string bytes(GetFileSize(h.get(), nullptr), '\0');
  DWORD read = 0;
  ReadFile(h.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr);
  h.reset();
  bytes.resize(read);
  return bytes;
}

void WriteBytes(const std::wstring& file, const std::string& bytes) {
  ScopedFile h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(h);
  DWORD written = 0;
  WriteFile(h.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Cuts each unit to one char, so only ASCII text comes through intact. That is enough for the
// names and paths used here.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Desktop fixtures: every file made here is removed afterwards; the shell
// exports see the whole desktop, so this test holds the desktop lock.
class ShortcutTest : public ::testing::Test {
 protected:
  ShellStateLock lock_;  // taken before SetUp, given back after TearDown
  ScopedComInit com_;    // the test's thread, for as long as the fixture lives
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.result()));
    desktop_ = Folder(CSIDL_DESKTOPDIRECTORY);
    common_ = Folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    ASSERT_FALSE(desktop_.empty());
    ASSERT_FALSE(common_.empty());
    sub_ = desktop_ + L"\\pvx sub";
    CreateDirectoryW(sub_.c_str(), nullptr);
    dir_lnk_ = desktop_ + L"\\pvx folder.lnk";
    CreateDirectoryW(dir_lnk_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::wstring& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(sub_.c_str());
    RemoveDirectoryW(dir_lnk_.c_str());
  }

  // Notes a path for removal and hands it back, so a call can wrap the path where it is first
  // made. The file need not exist yet; deleting an absent one merely fails.
  std::wstring Track(std::wstring file) {
    files_.push_back(file);
    return file;
  }
  std::wstring MakeLink(const std::wstring& file, const std::wstring& target,
                        const std::wstring& icon = L"", int index = 0) {
    // Tracked before creation, so that a file left by a failed save is removed too.
    Track(file);
    EXPECT_TRUE(CreateLink(file, target, icon, index)) << Narrow(file);
    return file;
  }
  // Shortcuts no export may touch: in a subfolder, on the all-users
  // desktop, a text file named .lnk.
  void MakeBystanders(const std::wstring& target) {
    // These two have the target the export is asked for, so only their place keeps them from being
    // changed.
    MakeLink(sub_ + L"\\pvx nested.lnk", target, L"C:\\Old\\app.ico", 0);
    MakeLink(common_ + L"\\pvx common.lnk", target, L"C:\\Old\\app.ico", 0);
    WriteBytes(Track(desktop_ + L"\\pvx junk.lnk"), "not a shortcut");
  }
  // Call it after MakeBystanders with the same target; both spell out the same file names. The
  // junk file is compared byte for byte, as ReadLink has nothing to report for it.
  void ExpectBystandersUntouched(const std::wstring& target) {
    for (const std::wstring& f : {sub_ + L"\\pvx nested.lnk", common_ + L"\\pvx common.lnk"}) {
      std::optional<Link> l = ReadLink(f);
      ASSERT_TRUE(l) << Narrow(f);
      EXPECT_EQ(l->target, target) << Narrow(f);
      EXPECT_EQ(l->icon, L"C:\\Old\\app.ico") << Narrow(f);
    }
    EXPECT_EQ(Bytes(desktop_ + L"\\pvx junk.lnk"), "not a shortcut");
    EXPECT_TRUE(GetFileAttributesW(dir_lnk_.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::wstring desktop_, common_, sub_, dir_lnk_;
  std::vector<std::wstring> files_;
};

TEST_F(ShortcutTest, UpdateRetargetsMatchingDesktopShortcutsAndMovesIcoIcons) {
  const std::wstring old_target = L"C:\\Old\\app.exe";
  struct Case {
    const wchar_t* name;
    std::wstring target;
    std::wstring icon;
    int index;
    Link after;
  };
  const Case cases[] = {
      {L"pvx ico.lnk",
       old_target,
       L"C:\\Old\\app.ico",
       0,
       {L"D:\\New\\app.exe", L"D:\\New\\app.ico", 0}},
      {L"pvx ico3.lnk",
       old_target,
       L"C:\\Icons\\deep\\b.ico",
       3,
       {L"D:\\New\\app.exe", L"D:\\New\\b.ico", 3}},
      {L"pvx exe icon.lnk",
       old_target,
       L"C:\\Old\\app.exe",
       2,
       {L"D:\\New\\app.exe", L"C:\\Old\\app.exe", 2}},
      {L"pvx ICO icon.lnk",
       old_target,
       L"C:\\Old\\APP.ICO",
       1,
       {L"D:\\New\\app.exe", L"C:\\Old\\APP.ICO", 1}},
      {L"pvx no icon.lnk", old_target, L"", 0, {L"D:\\New\\app.exe", L"", 0}},
      {L"pvx other.lnk",
       L"C:\\Other\\other.exe",
       L"C:\\Other\\o.ico",
       0,
       {L"C:\\Other\\other.exe", L"C:\\Other\\o.ico", 0}},
      {L"pvx longer.lnk",
       L"C:\\Old\\app.exe2",
       L"C:\\Old\\app.ico",
       0,
       {L"C:\\Old\\app.exe2", L"C:\\Old\\app.ico", 0}},
  };
  for (const Case& c : cases) MakeLink(desktop_ + L"\\" + c.name, c.target, c.icon, c.index);
  MakeBystanders(old_target);

  // A locked shortcut is skipped and the rest are still processed.
  std::wstring locked =
      MakeLink(desktop_ + L"\\pvx locked.lnk", old_target, L"C:\\Old\\app.ico", 0);
  ScopedFile lock(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock);

  PluginHost host;
  EXPECT_EQ(host.Run("UpdateMyShortCut", {L"c:\\old\\APP.EXE", L"D:\\New\\app.exe"}), Words{});
  lock.reset();

  for (const Case& c : cases) {
    std::optional<Link> l = ReadLink(desktop_ + L"\\" + c.name);
    ASSERT_TRUE(l) << Narrow(c.name);
    EXPECT_EQ(l->target, c.after.target) << Narrow(c.name);
    EXPECT_EQ(l->icon, c.after.icon) << Narrow(c.name);
    EXPECT_EQ(l->index, c.after.index) << Narrow(c.name);
  }
  std::optional<Link> l = ReadLink(locked);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->target, old_target);
  ExpectBystandersUntouched(old_target);
}

TEST_F(ShortcutTest, DeleteRemovesOnlyMatchingDesktopShortcuts) {
  const std::wstring target = L"C:\\Old\\app.exe";
  std::wstring a = MakeLink(desktop_ + L"\\pvx a.lnk", target);
  // Differs from the requested path only in letter case, so it must be deleted too.
  std::wstring b = MakeLink(desktop_ + L"\\pvx b.lnk", L"C:\\OLD\\APP.exe");
  std::wstring other = MakeLink(desktop_ + L"\\pvx other.lnk", L"C:\\Old\\app2.exe");
  std::wstring corrupt = Track(desktop_ + L"\\pvx corrupt.lnk");
  // Starts from a real shortcut, so the cut copy has a proper beginning and breaks off later,
  // unlike the plain-text junk file.
  std::string bytes = Bytes(a);
  bytes.resize(bytes.size() / 2);  // a shortcut cut off halfway
  WriteBytes(corrupt, bytes);
  MakeBystanders(target);

  PluginHost host;
  EXPECT_EQ(host.Run("DeleteMyShortCut", {L"c:\\old\\app.exe"}), Words{});
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  EXPECT_TRUE(Exists(other));
  EXPECT_EQ(Bytes(corrupt), bytes);
  ExpectBystandersUntouched(target);
}

TEST_F(ShortcutTest, ShortcutsAreOpenedForWritingOnlyToBeChanged) {
  // Another program has the shortcut open and lets others read and delete
  // it, not write it.
  const std::wstring target = L"C:\\Old\\app.exe";
  std::wstring held = MakeLink(desktop_ + L"\\pvx held.lnk", target, L"C:\\Old\\app.ico", 0);
  ScopedFile other(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other);

  PluginHost host;
  // Changing it needs it opened for writing, which is refused meanwhile:
  // it is skipped.
  host.Run("UpdateMyShortCut", {target, L"D:\\New\\app.exe"});
  EXPECT_EQ(ReadLink(held)->target, target);
  // Deleting it needs only its target read.
  host.Run("DeleteMyShortCut", {target});
  other.reset();
  EXPECT_FALSE(Exists(held));
}

TEST_F(ShortcutTest, EnvironmentReferenceInTheRawTargetIsNotTheExpandedPath) {
  std::wstring env = Track(desktop_ + L"\\pvx env.lnk");
  WriteRawTargetLink(env, "%ProgramFiles%\\Old\\app.exe");
  // Proves that the hand-written file loads and gives back the unexpanded text; otherwise the
  // checks below could pass for the wrong reason.
  ASSERT_EQ(ReadLink(env)->target, L"%ProgramFiles%\\Old\\app.exe");

  PluginHost host;
  // Both exports get the expanded form, and neither may treat it as equal to the stored text.
  host.Run("UpdateMyShortCut", {L"C:\\Program Files\\Old\\app.exe", L"D:\\New\\app.exe"});
  host.Run("DeleteMyShortCut", {L"C:\\Program Files\\Old\\app.exe"});
  ASSERT_TRUE(Exists(env));
  EXPECT_EQ(ReadLink(env)->target, L"%ProgramFiles%\\Old\\app.exe");

  // The raw text itself matches.
  host.Run("UpdateMyShortCut", {L"%programfiles%\\old\\app.exe", L"D:\\New\\app.exe"});
  EXPECT_EQ(ReadLink(env)->target, L"D:\\New\\app.exe");
}

TEST_F(ShortcutTest, EmptyPathsTouchNoShortcut) {
  std::wstring no_path = Track(desktop_ + L"\\pvx computer.lnk");
  ASSERT_TRUE(CreateLinkWithoutPath(no_path));
  // Without the guard an empty path would select this shortcut.
  ASSERT_TRUE(shell::ShortcutTargetEquals(no_path, u""));
  std::wstring normal = MakeLink(desktop_ + L"\\pvx normal.lnk", L"C:\\Old\\app.exe");
  // Whole files are compared, because this shortcut has no target text that could show a change.
  std::string before = Bytes(no_path);

  PluginHost host;
  EXPECT_EQ(host.Run("DeleteMyShortCut", {L""}), Words{});
  // With nothing on the stack the exports have no path at all, which must act like an empty one.
  EXPECT_EQ(host.Run("DeleteMyShortCut", {}), Words{});
  EXPECT_EQ(host.Run("UpdateMyShortCut", {L"", L"C:\\New\\app.exe"}), Words{});
  // Here the old path does match the normal shortcut; the empty new path alone must stop the
  // update.
  EXPECT_EQ(host.Run("UpdateMyShortCut", {L"C:\\Old\\app.exe", L""}), Words{});
  EXPECT_EQ(host.Run("UpdateMyShortCut", {}), Words{});
  EXPECT_EQ(Bytes(no_path), before);
  EXPECT_EQ(ReadLink(normal)->target, L"C:\\Old\\app.exe");
}

TEST_F(ShortcutTest, LongPathsChangeNothingElse) {
  std::wstring normal = MakeLink(desktop_ + L"\\pvx normal.lnk", L"C:\\Old\\app.exe");
  std::wstring victim =
      MakeLink(desktop_ + L"\\pvx victim.lnk", L"C:\\Victim\\v.exe", L"C:\\Victim\\v.ico", 0);
  std::wstring long_path = L"C:\\" + std::wstring(1020, L'x');  // 1023 units
  PluginHost host;
  host.Run("UpdateMyShortCut", {long_path, long_path});
  // Four units more than the path above, 1027 in all.
  host.Run("DeleteMyShortCut", {long_path + L"tail"});
  EXPECT_EQ(ReadLink(normal)->target, L"C:\\Old\\app.exe");
  EXPECT_TRUE(Exists(victim));
  // Retargeting to a path far beyond a shortcut's limits leaves the other
  // shortcuts as they were.
  host.Run("UpdateMyShortCut", {L"C:\\Victim\\v.exe", long_path + L"\\v.exe"});
  EXPECT_EQ(ReadLink(normal)->target, L"C:\\Old\\app.exe");
}

TEST_F(ShortcutTest, DesktopListingSkipsDirectoriesAndMissingFolders) {
  MakeLink(desktop_ + L"\\pvx one.lnk", L"C:\\a.exe");
  WriteBytes(Track(desktop_ + L"\\pvx not a link.txt"), "x");
  std::vector<std::wstring> seen;
  // This lists the real desktop, which may hold other shortcuts, so the test looks for single
  // entries and does not compare the whole list.
  shell::ForEachDesktopShortcut([&](const std::wstring& f) { seen.push_back(f); });
  EXPECT_NE(std::find(seen.begin(), seen.end(), desktop_ + L"\\pvx one.lnk"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), dir_lnk_), seen.end());
  for (const std::wstring& f : seen) EXPECT_EQ(f.substr(f.size() - 4), L".lnk");

  int calls = 0;
  shell::ForEachShortcutIn(desktop_ + L"\\pvx no such folder",
                           [&](const std::wstring&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST_F(ShortcutTest, AddShortCutAppIdKeepsTheShortcutAndIgnoresOtherFiles) {
  std::wstring link =
      MakeLink(desktop_ + L"\\pvx app id.lnk", L"C:\\Old\\app.exe", L"C:\\Old\\app.ico", 1);
  std::wstring junk = Track(desktop_ + L"\\pvx junk2.lnk");
  WriteBytes(junk, "plain text");
  // Not tracked, because no file is ever expected at this path.
  std::wstring missing = desktop_ + L"\\pvx missing.lnk";

  PluginHost host;
  // An empty result shows that the path was taken from the stack and nothing was pushed in its
  // place.
  EXPECT_EQ(host.Run("AddShortCutAppId", {link}), Words{});
  EXPECT_EQ(host.Run("AddShortCutAppId", {junk}), Words{});
  EXPECT_EQ(host.Run("AddShortCutAppId", {missing}), Words{});
  EXPECT_EQ(host.Run("AddShortCutAppId", {}), Words{});
  EXPECT_EQ(host.Run("AddShortCutAppId", {desktop_ + L"\\" + std::wstring(1000, L'a')}), Words{});
  std::optional<Link> l = ReadLink(link);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->target, L"C:\\Old\\app.exe");
  EXPECT_EQ(l->icon, L"C:\\Old\\app.ico");
  EXPECT_EQ(Bytes(junk), "plain text");
  EXPECT_FALSE(Exists(missing));
}

// COM interfaces have no virtual destructor by design: objects are never
// deleted through them, so the warning does not apply to this stand-in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A stand-in for the shell link: its persist-file face logs loads and
// saves, its property store logs values and commits, and it counts
// references so that a leak or an extra release shows.
class FakeLink final : public IPersistFile, public IPropertyStore {
 public:
  // The knobs a test sets before the call: what Load returns, whether a property store is offered,
  // and what SetValue returns.
  HRESULT load_result = S_OK;
  bool has_store = true;
  HRESULT set_result = S_OK;
  std::vector<std::string> log;
  // Starts at 1 for the reference that the factory hands out, so a balanced run ends at 0.
  LONG refs = 1;

  // IUnknown (both faces share it).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Both bases carry their own IUnknown, so a request for it must always give the same face. COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IPersistFile || iid == IID_IPersist) {
      *out = static_cast<IPersistFile*>(this);
    } else if (iid == IID_IPropertyStore && has_store) {
      *out = static_cast<IPropertyStore*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
  // Never deletes, since the fake lives on the test's stack and refs is read after the call. One
  // release too many shows as a negative count.
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }

  // IPersistFile.
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPCOLESTR file, DWORD mode) override {
    // Logged before the result is returned, so a load that fails still appears in the log.
    log.push_back("load " + Narrow(file) + " mode " + std::to_string(mode));
    return load_result;
  }
  STDMETHODIMP Save(LPCOLESTR file, BOOL remember) override {
    log.push_back("save " + Narrow(file) + " remember " + std::to_string(remember));
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

  // IPropertyStore.
  STDMETHODIMP GetCount(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  STDMETHODIMP GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
    const GUID app_id_format = {
        0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
    std::string entry = "set";
    entry += key.fmtid == app_id_format ? " app-id-format" : " other-format";
    entry += " pid " + std::to_string(key.pid) + " vt " + std::to_string(value.vt);
    // pwszVal is one member of a union and is valid only for this type.
    if (value.vt == VT_LPWSTR) entry += " " + Narrow(value.pwszVal);
    log.push_back(entry);
    return set_result;
  }
  STDMETHODIMP Commit() override {
    log.push_back("commit");
    return S_OK;
  }
};

#pragma GCC diagnostic pop

// The factory receives nothing but the out pointer, so it finds the current fake here. Set this
// before each call that uses MakeFake.
FakeLink* g_fake = nullptr;
HRESULT MakeFake(IUnknown** out) {
  *out = static_cast<IPersistFile*>(g_fake);  // the factory's reference is the initial one
  return S_OK;
}
// Fails the way COM does for an unregistered class and leaves a null pointer.
HRESULT RefuseLink(IUnknown** out) {
  *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}

TEST(AppIdStampTest, LoadsSetsCommitsOnlyAfterOkSavesAndReleasesEverything) {
  // These lines must match the text FakeLink logs. Mode 2 is STGM_READWRITE, and vt 31 is
  // VT_LPWSTR.
  const std::string load = "load C:\\x.lnk mode 2";
  const std::string set = "set app-id-format pid 5 vt 31 ZorviFlarnUserAPPModalID";
  const std::string save = "save C:\\x.lnk remember 1";
  struct Case {
    const char* name;
    HRESULT load_result;
    bool has_store;
    HRESULT set_result;
    std::vector<std::string> log;
  };
  // Only an exact S_OK from SetValue leads to a commit: S_FALSE counts as success in COM but is
  // not enough. The shortcut is saved even when the value is refused. Without a property store, or
  // after a failed load, nothing follows the load.
  const Case cases[] = {
      {"stored", S_OK, true, S_OK, {load, set, "commit", save}},
      {"value not taken as is", S_OK, true, S_FALSE, {load, set, save}},
      {"value refused", S_OK, true, E_FAIL, {load, set, save}},
      {"no property store", S_OK, false, S_OK, {load}},
      {"not a shortcut", E_FAIL, true, S_OK, {load}},
  };
  for (const Case& c : cases) {
    // A new fake for each row, so the log starts empty and the count starts at 1.
    FakeLink fake;
    fake.load_result = c.load_result;
    fake.has_store = c.has_store;
    fake.set_result = c.set_result;
    g_fake = &fake;
    shell::SetShortcutAppId(L"C:\\x.lnk", L"ZorviFlarnUserAPPModalID", MakeFake);
    EXPECT_EQ(fake.log, c.log) << c.name;
    EXPECT_EQ(fake.refs, 0) << c.name << ": every reference taken is given back";
  }
  // The factory's own error must come back unchanged.
  EXPECT_EQ(shell::SetShortcutAppId(L"C:\\x.lnk", L"id", RefuseLink), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace pvx::test
