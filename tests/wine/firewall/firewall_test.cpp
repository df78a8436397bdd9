// The firewall exports. Wine's firewall reads as switched off, so the real
// path is tested for its "false" and its use of COM on threads of each
// kind (the manager it creates is recorded through the DLL's imports); the
// authorisation sequence is tested against stand-ins for the manager,
// policy, profile, list and entries that answer the same interfaces.
#include <windows.h>
#include <netfw.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "firewall/firewall_win.h"
#include "import_hook.h"
#include "plugin_host.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// What the stand-in firewall holds and how it answers.
struct FakeState {
  // An entry has no path of its own: the map in FakeState keys it by path, and the lookup compares
  // the full text, case included.
  struct Entry {
    std::wstring name;
    bool enabled;
  };
  // The next four members each break one step of the sequence: creating the manager, reading the
  // profile's switch, fetching the list, and adding to it. The defaults let every step succeed.
  bool manager_available = true;
  bool firewall_on = true;
  bool list_available = true;
  HRESULT add_result = S_OK;
  std::map<std::wstring, Entry> entries;
  std::vector<std::string> calls;  // Add, Remove and put_Enabled, in order
  int live_objects = 0;
};

// COM interfaces have no virtual destructor by design: objects are never
// deleted through them, only by their own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IUnknown and IDispatch for a stand-in of one interface.
template <typename Interface>
class FakeObject : public Interface {
 public:
  explicit FakeObject(FakeState& state) : state_(state) { ++state_.live_objects; }
  // Virtual because Release deletes through this base; without it the strings of a FakeApp would
  // not be destroyed.
  virtual ~FakeObject() { --state_.live_objects; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(Interface))
      return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    // The pointer given out is a second reference, which the caller must release apart from the
    // one it already holds.
    this->AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied first because refs_ no longer exists once the object has deleted itself.
    LONG left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  // Here and in the classes below, members the tests have no use for answer E_NOTIMPL, so code
  // that came to depend on one would see a failure and not an invented value.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  FakeState& state_;

 private:
  // Starts at one: the reference made by new belongs to whoever receives the out pointer, which is
  // why the getters below hand objects over without AddRef.
  LONG refs_ = 1;
};

// An entry: either one on the list (bound to its path) or a new one.
class FakeApp final : public FakeObject<INetFwAuthorizedApplication> {
 public:
  // An empty path marks a new entry, and the two kinds accept opposite calls: a new one takes a
  // name and an image path but has no enabled state, a listed one has the state but refuses both
  // setters. Renaming a listed program therefore fails.
  FakeApp(FakeState& state, std::wstring listed) : FakeObject(state), listed_(std::move(listed)) {}
  std::wstring path, name;

  STDMETHODIMP get_Name(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Name(BSTR n) override {
    if (!listed_.empty()) return E_UNEXPECTED;
    name = n;
    return S_OK;
  }
  STDMETHODIMP get_ProcessImageFileName(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ProcessImageFileName(BSTR p) override {
    if (!listed_.empty()) return E_UNEXPECTED;
    path = p;
    return S_OK;
  }
  STDMETHODIMP get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
  STDMETHODIMP put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
  STDMETHODIMP get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
  STDMETHODIMP get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_Enabled(VARIANT_BOOL* enabled) override {
    if (listed_.empty()) return E_UNEXPECTED;
    *enabled = state_.entries.at(listed_).enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Writes through to the shared state, so the change outlives this object. The log text narrows
  // the path character by character, which suits the ASCII paths used here.
  STDMETHODIMP put_Enabled(VARIANT_BOOL enabled) override {
    if (listed_.empty()) return E_UNEXPECTED;
    state_.calls.push_back(std::string(enabled ? "enable " : "disable ") +
                           std::string(listed_.begin(), listed_.end()));
    // The entry is looked up again on each call; at() throws if the path has left the list since
    // Item returned this object.
    state_.entries.at(listed_).enabled = enabled != VARIANT_FALSE;
    return S_OK;
  }

 private:
  std::wstring listed_;
};

// Holds no entries itself: Add, Remove and Item work on the shared map, so a list object fetched
// by a later call sees what an earlier one changed.
class FakeList final : public FakeObject<INetFwAuthorizedApplications> {
 public:
  using FakeObject::FakeObject;
  STDMETHODIMP get_Count(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Add(INetFwAuthorizedApplication* app) override {
    // The cast holds because the entries offered here come from FakeObjects::CreateApplication,
    // which makes nothing but FakeApp.
    auto* fake = static_cast<FakeApp*>(app);
    // Logged before the result is decided, so a refused add still shows up as an attempt.
    state_.calls.push_back("add " + std::string(fake->path.begin(), fake->path.end()));
    if (FAILED(state_.add_result)) return state_.add_result;
    // Copies name and path and keeps no reference to the object. The new entry is enabled at once,
    // so no "enable" call follows an add, and an entry already at that path would be replaced,
    // name included.
    state_.entries[fake->path] = {fake->name, true};
    return S_OK;
  }
  STDMETHODIMP Remove(BSTR path) override {
    // SysStringLen reads the length stored in front of the text, so the argument has to be a real
    // BSTR and not a bare wide string.
    state_.calls.push_back("remove " + std::string(path, path + SysStringLen(path)));
    return state_.entries.erase(path) ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP Item(BSTR path, INetFwAuthorizedApplication** app) override {
    *app = nullptr;
    // A path that is not listed is a failure code with a null object, which is how the caller
    // tells "add it" from "look at its state".
    if (!state_.entries.count(path)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *app = new FakeApp(state_, path);
    return S_OK;
  }
  STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

// The switch and the list are independent: the list is handed out even while the firewall reads as
// off, so stopping there is left to the code under test.
class FakeProfile final : public FakeObject<INetFwProfile> {
 public:
  using FakeObject::FakeObject;
  STDMETHODIMP get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP get_FirewallEnabled(VARIANT_BOOL* on) override {
    *on = state_.firewall_on ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_NotificationsDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override { return E_NOTIMPL; }
  STDMETHODIMP get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
  STDMETHODIMP get_GloballyOpenPorts(INetFwOpenPorts**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Services(INetFwServices**) override { return E_NOTIMPL; }
  STDMETHODIMP get_AuthorizedApplications(INetFwAuthorizedApplications** list) override {
    *list = state_.list_available ? new FakeList(state_) : nullptr;
    return state_.list_available ? S_OK : E_ACCESSDENIED;
  }
};

// The middle of the chain from manager to policy to profile to list. Each getter makes a new
// object that the caller owns, and all of them share one FakeState.
class FakePolicy final : public FakeObject<INetFwPolicy> {
 public:
  using FakeObject::FakeObject;
  STDMETHODIMP get_CurrentProfile(INetFwProfile** profile) override {
    *profile = new FakeProfile(state_);
    return S_OK;
  }
  STDMETHODIMP GetProfileByType(NET_FW_PROFILE_TYPE, INetFwProfile**) override { return E_NOTIMPL; }
};

class FakeManager final : public FakeObject<INetFwMgr> {
 public:
  using FakeObject::FakeObject;
  STDMETHODIMP get_LocalPolicy(INetFwPolicy** policy) override {
    *policy = new FakePolicy(state_);
    return S_OK;
  }
  STDMETHODIMP get_CurrentProfileType(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP RestoreDefaults() override { return E_NOTIMPL; }
  STDMETHODIMP IsPortAllowed(BSTR, NET_FW_IP_VERSION, LONG, BSTR, NET_FW_IP_PROTOCOL, VARIANT*,
                             VARIANT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP IsIcmpTypeAllowed(NET_FW_IP_VERSION, BSTR, BYTE, VARIANT*, VARIANT*) override {
    return E_NOTIMPL;
  }
};

#pragma GCC diagnostic pop

// The factory passed to the code under test in place of the system's. It is an ordinary C++
// object, not reference counted and not part of live_objects, and the state must outlive it.
class FakeObjects final : public firewall::FirewallObjects {
 public:
  explicit FakeObjects(FakeState& state) : state_(state) {}
  HRESULT CreateManager(INetFwMgr** manager) override {
    *manager = state_.manager_available ? new FakeManager(state_) : nullptr;
    return state_.manager_available ? S_OK : REGDB_E_CLASSNOTREG;
  }
  HRESULT CreateApplication(INetFwAuthorizedApplication** app) override {
    *app = new FakeApp(state_, L"");
    return S_OK;
  }

 private:
  FakeState& state_;
};

using Entries = std::map<std::wstring, FakeState::Entry>;

// Comparing two Entries maps compares their pairs, which needs this operator; it sits in the
// namespace of Entry so that the lookup from inside the standard library finds it.
bool operator==(const FakeState::Entry& a, const FakeState::Entry& b) {
  return a.name == b.name && a.enabled == b.enabled;
}

// The three programs handled for the folder C:\Apps\Flarn, in the order in which the sequence
// visits them.
const std::wstring kFlarn = L"C:\\Apps\\Flarn\\Flarn.exe";
const std::wstring kCrash = L"C:\\Apps\\Flarn\\CrashReport.exe";
const std::wstring kTray = L"C:\\Apps\\Flarn\\zvtray.exe";

TEST(FirewallSequenceTest, UnreachableListAnswersFalseAndChangesNothing) {
  struct Case {
    const char* name;
    bool manager, on, list;
  };
  // Each row breaks exactly one link and leaves the other two working, so a false answer can be
  // put down to that link.
  const Case cases[] = {
      {"firewall off", true, false, true},
      {"no manager", false, true, true},
      {"list refused", true, true, false},
  };
  for (const Case& c : cases) {
    FakeState state;
    state.manager_available = c.manager;
    state.firewall_on = c.on;
    state.list_available = c.list;
    // A disabled entry is the bait: authorising would enable it and removing would erase it, so
    // going past the broken link would show in the entries or the calls.
    state.entries[kFlarn] = {L"Flarn", false};
    FakeObjects objects(state);
    EXPECT_FALSE(firewall::AuthorizeBrowserPrograms(objects, u"C:\\Apps\\Flarn")) << c.name;
    EXPECT_FALSE(firewall::RemoveAuthorization(objects, u"C:\\Apps\\Flarn\\Flarn.exe")) << c.name;
    EXPECT_EQ(state.entries, (Entries{{kFlarn, {L"Flarn", false}}})) << c.name;
    EXPECT_TRUE(state.calls.empty()) << c.name;
    EXPECT_EQ(state.live_objects, 0) << c.name;
  }
}

TEST(FirewallSequenceTest, AddsMissingProgramsAndEnablesDisabledOnesKeepingTheirNames) {
  FakeState state;
  // One program for each branch: Flarn.exe is missing and gets added, CrashReport.exe is listed
  // but disabled and gets enabled, zvtray.exe is listed and enabled and gets no call. The odd
  // names show that listed entries are not renamed.
  state.entries[kCrash] = {L"Old crash reporter", false};
  state.entries[kTray] = {L"Tray", true};
  FakeObjects objects(state);
  EXPECT_TRUE(firewall::AuthorizeBrowserPrograms(objects, u"C:\\Apps\\Flarn"));
  EXPECT_EQ(state.entries, (Entries{{kFlarn, {L"Flarn", true}},
                                    {kCrash, {L"Old crash reporter", true}},
                                    {kTray, {L"Tray", true}}}));
  EXPECT_EQ(state.calls, (std::vector<std::string>{"add C:\\Apps\\Flarn\\Flarn.exe",
                                                   "enable C:\\Apps\\Flarn\\CrashReport.exe"}));
  EXPECT_EQ(state.live_objects, 0);

  // A second run finds everything in place and adds nothing.
  state.calls.clear();
  EXPECT_TRUE(firewall::AuthorizeBrowserPrograms(objects, u"C:\\Apps\\Flarn"));
  EXPECT_TRUE(state.calls.empty());
  EXPECT_EQ(state.entries.size(), 3u);
  EXPECT_EQ(state.live_objects, 0);
}

TEST(FirewallSequenceTest, RefusedAddsAreSkippedAndStillAnswerTrue) {
  FakeState state;
  state.add_result = E_ACCESSDENIED;
  FakeObjects objects(state);
  // With an empty folder the paths are just a backslash and the file name. All three adds are
  // tried, so one refusal does not end the loop.
  EXPECT_TRUE(firewall::AuthorizeBrowserPrograms(objects, u""));
  EXPECT_EQ(state.calls, (std::vector<std::string>{"add \\Flarn.exe", "add \\CrashReport.exe",
                                                   "add \\zvtray.exe"}));
  EXPECT_TRUE(state.entries.empty());
  EXPECT_EQ(state.live_objects, 0);
}

TEST(FirewallSequenceTest, RemovesExactlyTheNamedProgram) {
  FakeState state;
  FakeObjects objects(state);
  ASSERT_TRUE(firewall::AuthorizeBrowserPrograms(objects, u"C:\\Apps\\Flarn"));
  state.calls.clear();
  EXPECT_TRUE(firewall::RemoveAuthorization(objects, u"C:\\Apps\\Flarn\\CrashReport.exe"));
  // The tray program is also called "Flarn" here: programs the sequence adds all get that one
  // name, whatever their file.
  EXPECT_EQ(state.entries, (Entries{{kFlarn, {L"Flarn", true}}, {kTray, {L"Flarn", true}}}));
  // A path not on the list: nothing is removed, the answer is still true.
  EXPECT_TRUE(firewall::RemoveAuthorization(objects, u"C:\\Apps\\Flarn\\CrashReport.exe"));
  EXPECT_TRUE(firewall::RemoveAuthorization(objects, u""));
  // Three removals were asked for but one reached the list. Remove would have logged the other two
  // before failing, so they were stopped at the lookup.
  EXPECT_EQ(state.calls, std::vector<std::string>{"remove C:\\Apps\\Flarn\\CrashReport.exe"});
  EXPECT_EQ(state.entries.size(), 2u);
  EXPECT_EQ(state.live_objects, 0);
}

// The class ids the DLL asks CoCreateInstance for, recorded through its
// import table and forwarded.
std::vector<CLSID>* g_created = nullptr;
decltype(&::CoCreateInstance) g_create = nullptr;

HRESULT WINAPI RecordCreate(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                            void** out) {
  if (g_created) g_created->push_back(clsid);
  return g_create(clsid, outer, context, iid, out);
}

const CLSID kNetFwMgrClass = {
    0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};

// Runs both exports on a thread of its own, which first initialises COM
// with `model` (or not at all, for -1), then gives back its own
// initialisation and asks for a fresh one: S_OK shows that nothing the
// exports took is left, S_FALSE that an initialisation stayed behind.
struct ThreadRun {
  int model;
  Words results;
  int managers_created = 0;
  HRESULT fresh_after = E_FAIL;
};

DWORD WINAPI RunExports(void* param) {
  auto* run = static_cast<ThreadRun*>(param);
  if (run->model >= 0) CoInitializeEx(nullptr, DWORD(run->model));
  {
    PluginHost host;
    std::vector<CLSID> created;
    ImportHook hook(host.module(), "ole32.dll", "CoCreateInstance", &RecordCreate);
    g_create = hook.original<decltype(&::CoCreateInstance)>();
    g_created = &created;
    for (const std::wstring& r : host.Run("AddAclToFireWall", {L"C:\\Apps\\Flarn"}))
      run->results.push_back(r);
    for (const std::wstring& r : host.Run("DelAclToFireWall", {L"C:\\Apps\\Flarn\\Flarn.exe"}))
      run->results.push_back(r);
    g_created = nullptr;
    for (const CLSID& clsid : created)
      if (IsEqualCLSID(clsid, kNetFwMgrClass)) ++run->managers_created;
  }
  // By hand, not ScopedComInit: the balance of these calls is what the
  // test measures, so each is made where the thread's state is read.
  if (run->model >= 0) CoUninitialize();
  run->fresh_after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(run->fresh_after)) CoUninitialize();
  return 0;
}

ThreadRun RunOnThread(int model) {
  ThreadRun run{model, {}, 0, E_FAIL};
  ScopedHandle thread(CreateThread(nullptr, 0, RunExports, &run, 0, nullptr));
  EXPECT_TRUE(thread);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 20000), WAIT_OBJECT_0);
  return run;
}

TEST(FirewallExportTest, WinesSwitchedOffFirewallAnswersFalse) {
  PluginHost host;
  EXPECT_EQ(host.Run("AddAclToFireWall", {L"C:\\Apps\\Flarn", L"below"}),
            (Words{L"false", L"below"}));
  EXPECT_EQ(host.Run("DelAclToFireWall", {L"C:\\Apps\\Flarn\\Flarn.exe"}), Words{L"false"});
  EXPECT_EQ(host.Run("AddAclToFireWall", {}), Words{L"false"});
  EXPECT_EQ(host.Run("DelAclToFireWall", {std::wstring(1023, L'f')}), Words{L"false"});
  // And the reason is the profile's switch: the system's own objects are
  // there and say so.
  ScopedComInit com;
  ASSERT_TRUE(SUCCEEDED(com.result()));
  firewall::SystemFirewallObjects objects;
  ScopedCom<INetFwMgr> manager;
  ASSERT_TRUE(SUCCEEDED(objects.CreateManager(manager.put())));
}

TEST(FirewallExportTest, ComAsTheThreadHasItIsUsedAndEveryInitialisationBalanced) {
  struct Case {
    const char* what;
    int model;
  };
  // A thread without COM, one with a single-threaded apartment (as the
  // installer's threads have) and one with a multi-threaded apartment,
  // which refuses a single-threaded initialisation but has COM.
  const Case cases[] = {
      {"no COM yet", -1},
      {"single-threaded apartment", COINIT_APARTMENTTHREADED},
      {"multi-threaded apartment", COINIT_MULTITHREADED},
  };
  for (const Case& c : cases) {
    ThreadRun run = RunOnThread(c.model);
    // Wine's firewall is off: both reach the manager and answer "false".
    EXPECT_EQ(run.results, (Words{L"false", L"false"})) << c.what;
    EXPECT_EQ(run.managers_created, 2) << c.what;
    EXPECT_EQ(run.fresh_after, S_OK) << c.what;
  }
}

DWORD WINAPI WithComInTheOtherApartment(void* param) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int* calls = static_cast<int*>(param);
  bool result = firewall::WithCom([&] {
    ++*calls;
    return true;
  });
  CoUninitialize();  // by hand: the balance is what is measured, as above
  // The thread's one initialisation is given back: COM is over there.
  HRESULT fresh = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(fresh)) CoUninitialize();
  return result && fresh == S_OK ? 1 : 0;
}

TEST(FirewallExportTest, WithComRunsTheWorkInEitherKindOfApartment) {
  int calls = 0;
  ScopedHandle thread(CreateThread(nullptr, 0, WithComInTheOtherApartment, &calls, 0, nullptr));
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(thread.get(), 20000), WAIT_OBJECT_0);
  DWORD result = 2;
  GetExitCodeThread(thread.get(), &result);
  thread.reset();
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(calls, 1);

  // On a thread of the installer's kind the work runs and its answer is kept.
  EXPECT_FALSE(firewall::WithCom([&] {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pvx::test
