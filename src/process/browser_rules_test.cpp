#include "process/browser_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "process/fake_process_platform.h"

namespace pvx::process {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first case shows why slash and backslash are separate titles: the folder keeps its own
// backslashes in slash, giving a mixed path, while backslash has one separator throughout. The
// session number is tried at 0 and at 4294967295, the largest uint32_t, so 0 must count as a
// present id and not as a missing one.
TEST(BrowserTitlesTest, BuildsTheThreeTitles) {
  struct Case {
    std::optional<std::u16string> app_data;
    std::u16string user;
    std::optional<uint32_t> session;
    BrowserTitles want;
  };
  const Case cases[] = {
      {u"C:\\Users\\ann\\AppData\\Roaming",
       u"ann",
       1u,
       {u"C:\\Users\\ann\\AppData\\Roaming/zorvi/Flarn/ann",
        u"C:\\Users\\ann\\AppData\\Roaming\\zorvi\\Flarn\\ann", u"ZorviFlarnMsgWnd\\1"}},
      // No folder: the name alone; no name: the name part is empty.
      {std::nullopt, u"bob", 0u, {u"bob", u"bob", u"ZorviFlarnMsgWnd\\0"}},
      {u"D:\\p",
       u"",
       4294967295u,
       {u"D:\\p/zorvi/Flarn/", u"D:\\p\\zorvi\\Flarn\\", u"ZorviFlarnMsgWnd\\4294967295"}},
      // A '/' in the folder itself is turned too; no session id: empty.
      {u"E:/x", u"a/b", std::nullopt, {u"E:/x/zorvi/Flarn/a/b", u"E:\\x\\zorvi\\Flarn\\a\\b", u""}},
  };
  for (const Case& c : cases) {
    BrowserTitles t = MakeBrowserTitles(c.app_data, c.user, c.session);
    EXPECT_EQ(t.slash, c.want.slash);
    EXPECT_EQ(t.backslash, c.want.backslash);
    EXPECT_EQ(t.session, c.want.session);
  }
}

// A system of message-only windows, each owned by a process that reacts to
// its exit-event wait in a given way.
class FakeBrowsers final : public BrowserSystem {
 public:
  struct Window {
    std::u16string window_class, title;
    EventWait wait = EventWait::kSignalled;  // what waiting for its exit event gives
    // The answer of TerminateWindowProcess; it matters only after a wait that timed out, since no
    // other wait result leads to a forced end.
    bool can_terminate = true;
    // What waiting for the process itself gives when it made no exit event.
    EventWait process_wait = EventWait::kSignalled;
  };
  // Ordered by reference, so if two windows shared class and title the look-up would return the
  // one added first.
  std::map<WindowRef, Window> windows;
  bool companion = false;
  // Set only through SignalEvent while companion is true; a test that expects it must set
  // companion first.
  bool companion_set = false;
  std::vector<std::pair<WindowRef, uint32_t>> posted;
  std::vector<std::u16string> looked_up;  // class|title
  std::vector<std::pair<WindowRef, std::u16string>> waits;
  std::vector<WindowRef> terminated;
  std::vector<WindowRef> process_waits;

  // The defaults describe a process that can be ended and that ends by itself; process_wait is
  // read only when wait is kNoEvent.
  WindowRef Add(const char16_t* cls, const std::u16string& title, EventWait wait,
                bool can_terminate = true, EventWait process_wait = EventWait::kSignalled) {
    // References run 100, 101, 102 and so on. The offset keeps them away from 0, which means no
    // window, and they stay unique because entries are never erased.
    WindowRef ref = windows.size() + 100;
    windows[ref] = {cls, title, wait, can_terminate, process_wait};
    return ref;
  }

  WindowRef FindMessageWindow(std::u16string_view cls, std::u16string_view title) override {
    // Logged before the search, so misses count too and a test can see the full look-up order.
    looked_up.push_back(std::u16string(cls) + u"|" + std::u16string(title));
    for (const auto& [ref, w] : windows)
      if (w.window_class == cls && w.title == title) return ref;
    return 0;
  }
  void Post(WindowRef window, uint32_t message) override { posted.push_back({window, message}); }
  EventWait WaitForExitEvent(WindowRef window, std::u16string_view name, uint32_t ms) override {
    EXPECT_EQ(ms, 10000u);
    waits.push_back({window, std::u16string(name)});
    // at() throws for an unknown reference, so waiting for an empty slot or an invented window
    // fails the test.
    return windows.at(window).wait;
  }
  EventWait WaitForWindowProcess(WindowRef window, uint32_t ms) override {
    EXPECT_EQ(ms, 10000u);
    EXPECT_EQ(windows.at(window).wait, EventWait::kNoEvent) << "only without an exit event";
    process_waits.push_back(window);
    return windows.at(window).process_wait;
  }
  bool TerminateWindowProcess(WindowRef window) override {
    // Records the attempt even when it fails. The window stays in the map, so a later look-up
    // would still find it.
    terminated.push_back(window);
    return windows.at(window).can_terminate;
  }
  bool EventExists(std::u16string_view name) override {
    EXPECT_EQ(name, kCompanionEvent);
    return companion;
  }
  void SignalEvent(std::u16string_view name) override {
    EXPECT_EQ(name, kCompanionEvent);
    if (companion) companion_set = true;
  }
};

// The three titles differ, so a window added under one can't be found through another.
const BrowserTitles kTitles = {u"A/zorvi/Flarn/u", u"A\\zorvi\\Flarn\\u", u"ZorviFlarnMsgWnd\\1"};

TEST(FindBrowserTest, LooksUpInOrderAndStopsAtTheFirst) {
  FakeBrowsers sys;
  EXPECT_FALSE(FindBrowser(sys, kTitles));
  EXPECT_THAT(sys.looked_up, ElementsAre(u"ZorviFlarn_MessageWindow|A/zorvi/Flarn/u",
                                         u"ZorviFlarn_MessageWindow|A\\zorvi\\Flarn\\u",
                                         u"ZorviFlarnDoctor_MessageWindow|A\\zorvi\\Flarn\\u",
                                         u"ZorviFlarn_MessageWindow|ZorviFlarnMsgWnd\\1",
                                         u"ZorviFlarnDoctor_MessageWindow|ZorviFlarnMsgWnd\\1"));

  FakeBrowsers doctor;
  doctor.Add(kDoctorWindowClass, kTitles.backslash, BrowserSystem::EventWait::kSignalled);
  EXPECT_TRUE(FindBrowser(doctor, kTitles));
  // The doctor under the backslash title is third in the order, after two misses on the main
  // class; the two session look-ups must not happen.
  EXPECT_EQ(doctor.looked_up.size(), 3u);
  EXPECT_THAT(doctor.posted, IsEmpty());

  FakeBrowsers companion;
  companion.companion = true;
  EXPECT_TRUE(FindBrowser(companion, kTitles));
  EXPECT_FALSE(companion.companion_set) << "finding never sets the companion's event";
}

TEST(CloseBrowserTest, NoBrowserSignalsTheCompanionAndSucceeds) {
  FakeBrowsers sys;
  sys.companion = true;
  EXPECT_TRUE(CloseBrowser(sys, kTitles));
  EXPECT_TRUE(sys.companion_set);
  EXPECT_THAT(sys.posted, IsEmpty());
  EXPECT_THAT(sys.waits, IsEmpty());
}

TEST(CloseBrowserTest, SlashTitleGetsQuitAndOnlyThatWindowIsWaitedFor) {
  FakeBrowsers sys;
  sys.companion = true;
  // The exit wait times out and the forced end works, which still counts as success. The doctor
  // added below would make the call fail if it were waited for, as its wait gives kFailed.
  WindowRef main = sys.Add(kMainWindowClass, kTitles.slash, BrowserSystem::EventWait::kTimedOut,
                           /*can_terminate=*/true);
  // Windows under the other titles are neither asked nor waited for.
  sys.Add(kDoctorWindowClass, kTitles.backslash, BrowserSystem::EventWait::kFailed);
  EXPECT_TRUE(CloseBrowser(sys, kTitles));
  EXPECT_THAT(sys.posted, ElementsAre(std::pair<WindowRef, uint32_t>{main, 0x0012}));
  EXPECT_THAT(sys.looked_up, ElementsAre(u"ZorviFlarn_MessageWindow|A/zorvi/Flarn/u"));
  EXPECT_THAT(sys.terminated, ElementsAre(main));
  EXPECT_TRUE(sys.companion_set);

  // A browser under the slash title that cannot be ended still runs: the
  // answer is "failed", not "success".
  FakeBrowsers stuck;
  stuck.Add(kMainWindowClass, kTitles.slash, BrowserSystem::EventWait::kTimedOut,
            /*can_terminate=*/false);
  EXPECT_FALSE(CloseBrowser(stuck, kTitles));
}

// Each case: how the exit waits of the four slots' processes end (absent
// when the slot is empty) and the outcome the pair rules give.
TEST(CloseBrowserTest, PairRulesDecideTheOutcome) {
  using W = BrowserSystem::EventWait;
  struct Proc {
    bool present;
    W wait;
    bool can_terminate;
    W process_wait;
  };
  // The wait values of an absent process are never used, because no window is added for it.
  constexpr Proc kNone = {false, W::kSignalled, true, W::kSignalled};
  constexpr Proc kCloses = {true, W::kSignalled, true, W::kSignalled};
  constexpr Proc kNoEventsCloses = {true, W::kNoEvent, true, W::kSignalled};
  // Both waits run out here: no exit event, then the process wait times out, and only then is the
  // process ended by force.
  constexpr Proc kNoEventsEnded = {true, W::kNoEvent, true, W::kTimedOut};
  constexpr Proc kNoEventsStuck = {true, W::kNoEvent, false, W::kTimedOut};
  constexpr Proc kEnded = {true, W::kTimedOut, true, W::kSignalled};
  constexpr Proc kStuck = {true, W::kTimedOut, false, W::kSignalled};
  // can_terminate is true on purpose: a failed wait gives false without trying to end the process.
  constexpr Proc kWaitFails = {true, W::kFailed, true, W::kSignalled};
  struct Case {
    const char* name;
    Proc slots[4];
    bool success;
    // Counts exit-event waits, which shows where the closing stopped. A stuck main of pair 2 gives
    // 3: both of pair 1, then that main, its doctor being skipped. A stuck doctor of pair 1 gives
    // 2, as the call returns before pair 2.
    size_t waits;
    // Counts the fallback waits on the process itself, one for each awaited window whose exit
    // event is missing.
    size_t process_waits;
  };
  const Case cases[] = {
      {"all close", {kCloses, kCloses, kCloses, kCloses}, true, 4, 0},
      {"no exit events, the processes end",
       {kNoEventsCloses, kNone, kNoEventsCloses, kNone},
       true,
       2,
       2},
      {"no exit events, ended by force",
       {kNoEventsEnded, kNoEventsCloses, kNone, kNone},
       true,
       2,
       2},
      {"no exit events, cannot be ended", {kNone, kNone, kNoEventsStuck, kNone}, false, 1, 1},
      {"ended by force", {kEnded, kEnded, kNone, kNone}, true, 2, 0},
      {"stuck doctor of pair 1", {kCloses, kStuck, kCloses, kCloses}, false, 2, 0},
      {"stuck doctor of pair 2", {kNone, kNone, kCloses, kStuck}, false, 2, 0},
      {"stuck main of pair 2", {kCloses, kCloses, kStuck, kCloses}, false, 3, 0},
      // Pair 2 is still closed, but the stuck main process of pair 1 runs.
      {"stuck main of pair 1, pair 2 closes", {kStuck, kCloses, kCloses, kNone}, false, 2, 0},
      {"stuck main of pair 1, pair 2 empty", {kStuck, kNone, kNone, kNone}, false, 1, 0},
      {"stuck main of pair 1 and of pair 2", {kStuck, kNone, kStuck, kNone}, false, 2, 0},
      {"a failed wait counts as stuck", {kCloses, kWaitFails, kNone, kNone}, false, 2, 0},
  };
  // Class and title by slot index, in the order CloseBrowser fills its slots. The slash title is
  // left out, since a window under it would bypass the pairs.
  const char16_t* classes[4] = {kMainWindowClass, kDoctorWindowClass, kMainWindowClass,
                                kDoctorWindowClass};
  const std::u16string* titles[4] = {&kTitles.backslash, &kTitles.backslash, &kTitles.session,
                                     &kTitles.session};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowsers sys;
    sys.companion = true;
    std::vector<WindowRef> present;
    for (int i = 0; i < 4; ++i) {
      if (!c.slots[i].present) continue;
      present.push_back(sys.Add(classes[i], *titles[i], c.slots[i].wait, c.slots[i].can_terminate,
                                c.slots[i].process_wait));
    }
    EXPECT_EQ(CloseBrowser(sys, kTitles), c.success);
    EXPECT_EQ(sys.waits.size(), c.waits);
    EXPECT_EQ(sys.process_waits.size(), c.process_waits);
    // With companion true, the event is set exactly when the call succeeds; a failed close must
    // leave the companion unsignalled.
    EXPECT_EQ(sys.companion_set, c.success);
    // Every window found got the close request, before any wait.
    ASSERT_EQ(sys.posted.size(), present.size());
    for (const auto& [ref, message] : sys.posted) EXPECT_EQ(message, 0x0464u);
  }
}

// The windows are added as m1, m2, d1, d2, so their references are 100 to 103 in that order. The
// expected order 100, 102, 101, 103 can therefore come only from the slots, not from the order of
// adding.
TEST(CloseBrowserTest, WaitsPairByPairWithTheRightEvents) {
  FakeBrowsers sys;
  WindowRef m1 = sys.Add(kMainWindowClass, kTitles.backslash, BrowserSystem::EventWait::kSignalled);
  WindowRef m2 = sys.Add(kMainWindowClass, kTitles.session, BrowserSystem::EventWait::kSignalled);
  WindowRef d1 =
      sys.Add(kDoctorWindowClass, kTitles.backslash, BrowserSystem::EventWait::kSignalled);
  WindowRef d2 = sys.Add(kDoctorWindowClass, kTitles.session, BrowserSystem::EventWait::kSignalled);
  EXPECT_TRUE(CloseBrowser(sys, kTitles));
  using P = std::pair<WindowRef, std::u16string>;
  EXPECT_THAT(sys.waits, ElementsAre(P{m1, kMainExitEvent}, P{d1, kDoctorExitEvent},
                                     P{m2, kMainExitEvent}, P{d2, kDoctorExitEvent}));
  EXPECT_THAT(sys.posted, ElementsAre(std::pair<WindowRef, uint32_t>{m1, 0x0464},
                                      std::pair<WindowRef, uint32_t>{d1, 0x0464},
                                      std::pair<WindowRef, uint32_t>{m2, 0x0464},
                                      std::pair<WindowRef, uint32_t>{d2, 0x0464}));
}

// Another desktop's browser: a flarn.exe that runs where this account's
// titles and events do not reach.
FakeProcessPlatform OutOfSight(const DesktopFacts& desktop, bool browser_runs) {
  FakeProcessPlatform processes;
  processes.desktop = desktop;
  processes.processes = {{4, u"System"}, {7, browser_runs ? u"FLARN.exe" : u"flarnx.exe"}};
  return processes;
}

TEST(BrowserForDesktopTest, FindSaysFindForABrowserItCannotSee) {
  struct Case {
    DesktopFacts desktop;
    bool browser_runs;
    bool want;
    size_t notes;
  } cases[] = {
      {SessionZeroDesktop(), true, true, 1},
      {OtherAccountDesktop(), true, true, 1},
      {OtherAccountDesktop(), false, false, 1},
      // The desktop's own user answers by its windows alone, as before.
      {FakeProcessPlatform().desktop, true, false, 0},
  };
  for (const Case& c : cases) {
    FakeBrowsers browsers;
    FakeProcessPlatform processes = OutOfSight(c.desktop, c.browser_runs);
    EXPECT_EQ(FindBrowserForDesktop(browsers, processes, kTitles), c.want);
    ASSERT_EQ(processes.notes.size(), c.notes);
    if (c.want) {
      EXPECT_NE(processes.notes[0].find(u"\"find\""), std::u16string::npos);
    }
  }
  // A window found needs no process walk and no note.
  FakeBrowsers found;
  found.Add(kMainWindowClass, kTitles.session, BrowserSystem::EventWait::kSignalled);
  FakeProcessPlatform processes = OutOfSight(SessionZeroDesktop(), true);
  EXPECT_TRUE(FindBrowserForDesktop(found, processes, kTitles));
  EXPECT_EQ(processes.entries_visited, 0u);
  EXPECT_THAT(processes.notes, IsEmpty());
}

TEST(BrowserForDesktopTest, CloseFailsWhileABrowserItCannotSeeRuns) {
  // Session 0: nothing this account sees, so the rules alone would say
  // "success"; the user's browser still runs.
  FakeBrowsers none;
  none.companion = true;
  FakeProcessPlatform processes = OutOfSight(SessionZeroDesktop(), true);
  EXPECT_FALSE(CloseBrowserForDesktop(none, processes, kTitles));
  EXPECT_TRUE(none.companion_set) << "what this account sees is still closed as before";
  ASSERT_EQ(processes.notes.size(), 1u);
  EXPECT_NE(processes.notes[0].find(u"session 0"), std::u16string::npos);
  EXPECT_NE(processes.notes[0].find(u"\"failed\""), std::u16string::npos);

  // No browser process anywhere: the rules' answer stands.
  FakeBrowsers stuck;
  stuck.Add(kMainWindowClass, kTitles.slash, BrowserSystem::EventWait::kTimedOut,
            /*can_terminate=*/false);
  FakeProcessPlatform gone = OutOfSight(OtherAccountDesktop(), false);
  EXPECT_FALSE(CloseBrowserForDesktop(stuck, gone, kTitles));
  FakeBrowsers empty;
  EXPECT_TRUE(CloseBrowserForDesktop(empty, gone, kTitles));

  // The desktop's user: the running flarn.exe is the rules' business only.
  FakeBrowsers own;
  FakeProcessPlatform desktop_user = OutOfSight(FakeProcessPlatform().desktop, true);
  EXPECT_TRUE(CloseBrowserForDesktop(own, desktop_user, kTitles));
  EXPECT_THAT(desktop_user.notes, IsEmpty());
}

TEST(OldBrowserTextsTest, CommandLineAndPayloadByteForByte) {
  EXPECT_EQ(OldBrowserKillCommandLine(u"D:\\App"), u"\"D:\\App\\Flarn.exe\"--kill-from-doctor");
  std::u16string payload = OldBrowserRelaunchPayload(u"D:\\App");
  // The length is passed because the text holds zeros; without it the string would end after
  // START. 50 is 5 + 16 + 26 characters plus three terminators.
  const std::u16string want(u"START\0D:\\App\\Flarn.exe\0\"D:\\App\" --update-relaunch\0", 50);
  EXPECT_EQ(payload, want);
  // The byte count: the three lengths plus three terminators, in bytes.
  EXPECT_EQ(payload.size() * 2, (5 + 16 + 26 + 3) * 2u);
  // An empty folder still gives all three texts: 5 + 10 + 20 characters plus three terminators
  // make 38.
  EXPECT_EQ(OldBrowserRelaunchPayload(u""),
            std::u16string(u"START\0\\Flarn.exe\0\"\" --update-relaunch\0", 38));
}

}  // namespace
}  // namespace pvx::process
