#include "process/process_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "process/fake_process_platform.h"

namespace pvx::process {
namespace {

using FakeSystem = FakeProcessPlatform;

TEST(ProcessRulesTest, RunningMatchesFileNamePartFoldingAZ) {
  FakeSystem sys;
  // Process 11 carries a full path, yet it has to match by its last part alone; process 12 has an
  // empty name for the empty query below.
  sys.processes = {{4, u"System"}, {10, u"notepad.exe"}, {11, u"C:\\x\\caf\u00E9.exe"}, {12, u""}};
  EXPECT_TRUE(IsProcessRunning(sys, u"NOTEPAD.EXE"));
  EXPECT_TRUE(IsProcessRunning(sys, u"caf\u00E9.EXE"));
  EXPECT_FALSE(IsProcessRunning(sys, u"caf\u00C9.exe"));       // only A-Z fold
  EXPECT_FALSE(IsProcessRunning(sys, u"C:\\x\\notepad.exe"));  // a path never matches
  EXPECT_FALSE(IsProcessRunning(sys, u"notepad"));             // no prefix match
  // Process 12 is also nameless, but an empty query must not match it.
  EXPECT_FALSE(IsProcessRunning(sys, u""));
  // notepad.exe is still in the table, so this false comes from the failed snapshot alone.
  sys.snapshot_fails = true;
  EXPECT_FALSE(IsProcessRunning(sys, u"notepad.exe"));
}

TEST(ProcessRulesTest, RunningStopsTheWalkAtTheFirstMatch) {
  struct Case {
    const char16_t* name;
    size_t visited;
  } cases[] = {
      {u"a.exe", 1},  // the first entry: nothing after it is read
      {u"B.EXE", 2},
      {u"c.exe", 4},  // the first of two entries of that name
      {u"z.exe", 5},  // no match: every entry
  };
  for (const Case& c : cases) {
    FakeSystem sys;
    sys.processes = {{1, u"a.exe"}, {2, u"b.exe"}, {3, u"x.exe"}, {4, u"c.exe"}, {5, u"c.exe"}};
    IsProcessRunning(sys, c.name);
    EXPECT_EQ(sys.entries_visited, c.visited) << std::string(c.name, c.name + 5);
  }
}

TEST(ProcessRulesTest, WaitWhileRunningPollsEvery100msUpToTheLimit) {
  struct Case {
    int32_t seconds;
    int ends_after;  // sleeps until the process ends, -1 never
    int sleeps;
  } cases[] = {
      {0, -1, 1},      // running, zero seconds: one sleep, then 100 > 0
      {1, -1, 11},     // 1100 > 1000 after the eleventh sleep
      {10, 3, 3},      // ends first
      {-1, 500, 500},  // negative: until it is gone
  };
  for (const auto& c : cases) {
    // A new fake for each case, because sleeps and ticks add up over its lifetime.
    FakeSystem sys;
    sys.processes = {{7, u"app.exe"}};
    sys.ends_after_sleeps = c.ends_after;
    // The query differs from the table entry in case, so the polling has to fold A-Z too.
    WaitWhileRunning(sys, u"App.exe", c.seconds);
    EXPECT_EQ(sys.sleeps, c.sleeps) << c.seconds;
  }
  FakeSystem absent;
  absent.processes = {{7, u"other.exe"}};
  WaitWhileRunning(absent, u"app.exe", 5);
  EXPECT_EQ(absent.sleeps, 0) << "no sleep when the process is not running";
}

TEST(ProcessRulesTest, WaitWhileRunningSurvivesTickCounterWrap) {
  FakeSystem sys;
  sys.processes = {{7, u"app.exe"}};
  // The start is 256 ms before the wrap, so the third sleep brings the counter to 44. A deadline
  // computed in advance would wrap to 744 and seem passed after the first sleep; eleven sleeps, as
  // from zero, show that the elapsed time is measured across the wrap.
  sys.ticks = 0xFFFFFF00u;  // wraps during the wait
  WaitWhileRunning(sys, u"app.exe", 1);
  EXPECT_EQ(sys.sleeps, 11);
}

TEST(ProcessRulesTest, ListsAllIdsEvenPastTheFirstBuffer) {
  FakeSystem sys;
  for (uint32_t i = 0; i < 2500; ++i) sys.processes.push_back({100 + i, u"p.exe"});
  std::vector<uint32_t> ids = ListAllProcessIds(sys);
  ASSERT_EQ(ids.size(), 2500u);
  EXPECT_EQ(ids.front(), 100u);
  EXPECT_EQ(ids.back(), 2599u);
  // 2500 ids fill the buffers of 1000 and 2000 completely, so each is doubled and asked again;
  // 4000 is the first with room to spare, which proves the list complete.
  EXPECT_EQ(sys.enum_capacities, (std::vector<size_t>{1000, 2000, 4000}));
}

TEST(ProcessRulesTest, WaitProcessTakesTheLastMatchingIdAndReportsOutcome) {
  FakeSystem sys;
  sys.processes = {
      {1, u"", {}, u"", u"\\Device\\HarddiskVolume2\\a\\app.exe"},
      {2, u"", {}, u"", u"app.exe"},  // no backslash: never matches
      {3, u"", {}, u"", u"\\Device\\HarddiskVolume2\\b\\APP.EXE"},
      {4, u"", {}, u"", u"\\Device\\HarddiskVolume2\\b\\app.exe"},
      {5, u"", {}, u"", u"\\Device\\HarddiskVolume2\\"},  // still starting
  };
  // Index 3 is process 4, the last one with a matching name. As it cannot be opened, the search
  // must pass over it and settle on process 3.
  sys.processes[3].openable_for_wait = false;
  EXPECT_EQ(WaitForProcessByName(sys, u"app.exe", 1000), WaitResult::kOk);
  // Process 1 matches as well, but only the chosen process may be waited on.
  EXPECT_EQ(sys.waited_on, std::vector<uint32_t>{3});
  EXPECT_EQ(WaitForProcessByName(sys, u"app.exe", 0), WaitResult::kTimeout);
  // Index 2 is process 3, the one chosen. Even with the largest wait value, INFINITE on Windows,
  // the outcome is whatever the wait itself reports.
  sys.processes[2].ends_within_wait = false;
  EXPECT_EQ(WaitForProcessByName(sys, u"app.exe", 0xFFFFFFFFu), WaitResult::kTimeout);
  EXPECT_EQ(WaitForProcessByName(sys, u"other.exe", 1000), WaitResult::kNotFound);
  // The image of process 5 ends in a backslash, so its file part is empty; an empty name must not
  // match it.
  EXPECT_EQ(WaitForProcessByName(sys, u"", 1000), WaitResult::kNotFound);
  FakeSystem none;
  EXPECT_EQ(WaitForProcessByName(none, u"app.exe", 1000), WaitResult::kNotFound);
}

TEST(ProcessRulesTest, KillMatchesImagePathWithTrailingBackslashAndCase) {
  FakeSystem sys;
  sys.processes = {
      {1, u"app.exe", u"", u"c:\\dir\\app.exe"},
      {2, u"app.exe", std::nullopt, u""},  // cannot be opened at all
      {3, u"app.exe", u"", u"C:\\DIR\\APP.EXE"},
      {4, u"app.exe", u"", u"c:\\dir\\app.exe.bak"},
      {5, u"app.exe", u"", u"c:/dir/app.exe"},  // another spelling: no match
  };
  EXPECT_TRUE(KillProcessesWithModulePath(sys, u"C:\\Dir\\App.exe\\"));
  EXPECT_EQ(sys.terminated, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(sys.image_path_asked, (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "every entry";
  sys.terminated.clear();
  EXPECT_TRUE(KillProcessesWithModulePath(sys, u"C:\\Dir\\Other.exe"));
  EXPECT_TRUE(KillProcessesWithModulePath(sys, u""));
  EXPECT_TRUE(sys.terminated.empty());
  EXPECT_EQ(sys.module_path_asked, (std::vector<uint32_t>{2, 2, 2}))
      << "read-memory rights only where the image path cannot be read";
}

TEST(ProcessRulesTest, KillFallsBackToModulePathWhenTheImageCannotBeRead) {
  FakeSystem sys;
  // 1: an image path longer than the buffer, whose module path arrives cut
  // to 259 units and is compared in that form; 2: readable by neither; 3:
  // cannot be opened for its modules either.
  std::u16string cut = u"c:\\" + std::u16string(255, u'd');
  sys.processes = {{1, u"a.exe", cut, u""}, {2, u"b.exe", u"", u""}, {3, u"c.exe", std::nullopt, u""}};
  EXPECT_TRUE(KillProcessesWithModulePath(sys, u"C:\\" + std::u16string(255, u'd')));
  EXPECT_EQ(sys.terminated, std::vector<uint32_t>{1});
  EXPECT_EQ(sys.module_path_asked, (std::vector<uint32_t>{1, 2, 3}));
}

TEST(ProcessRulesTest, KillFailsOnlyWithoutAProcessList) {
  FakeSystem empty;
  EXPECT_FALSE(KillProcessesWithModulePath(empty, u"c:\\a.exe"));
  FakeSystem broken;
  broken.processes = {{1, u"a.exe", u"c:\\a.exe"}};
  // The table holds a matching process, so the false result and the missing kill both come from
  // the failed snapshot.
  broken.snapshot_fails = true;
  EXPECT_FALSE(KillProcessesWithModulePath(broken, u"c:\\a.exe"));
  EXPECT_TRUE(broken.terminated.empty());
}

TEST(ProcessRulesTest, TrailingBackslashRemovalKeepsRoots) {
  struct Case {
    std::u16string in, out;
  } cases[] = {{u"C:\\a\\", u"C:\\a"},
               {u"C:\\a\\\\", u"C:\\a\\"},
               {u"C:\\", u"C:\\"},
               {u"\\", u"\\"},
               {u"", u""},
               {u"a", u"a"}};
  // Each case is copied because the removal works in place. One backslash goes per call, so two
  // become one, while "C:\" and "\" stay whole: without the backslash they would no longer name a
  // root.
  for (auto c : cases) {
    RemoveTrailingBackslash(&c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(ProcessRulesTest, DesktopContextFromSessionAndAccounts) {
  using Owner = DesktopFacts::Owner;
  struct Case {
    DesktopFacts facts;
    DesktopContext want;
  } cases[] = {
      {{1u, Owner::kSameAccount, Owner::kNoWindow, false}, DesktopContext::kDesktopUser},
      // A service account whose own shell runs in session 1 (started
      // interactively as that account) is still that shell's user.
      {{1u, Owner::kSameAccount, Owner::kNoWindow, true}, DesktopContext::kDesktopUser},
      {{1u, Owner::kOtherAccount, Owner::kSameAccount, false}, DesktopContext::kOtherAccount},
      {{1u, Owner::kUnreadable, Owner::kSameAccount, false}, DesktopContext::kUnknown},
      {{std::nullopt, Owner::kSameAccount, Owner::kNoWindow, false}, DesktopContext::kUnknown},
      // Session 0 decides whatever the windows say.
      {{0u, Owner::kSameAccount, Owner::kNoWindow, true}, DesktopContext::kSessionZero},
      {{0u, Owner::kNoWindow, Owner::kSameAccount, false}, DesktopContext::kSessionZero},
      // No shell window: the desktop window's owner counts only when it is
      // this account and that is not a service account.
      {{1u, Owner::kNoWindow, Owner::kSameAccount, false}, DesktopContext::kDesktopUser},
      {{1u, Owner::kNoWindow, Owner::kSameAccount, true}, DesktopContext::kNoShell},
      {{1u, Owner::kNoWindow, Owner::kOtherAccount, false}, DesktopContext::kNoShell},
      {{1u, Owner::kNoWindow, Owner::kUnreadable, false}, DesktopContext::kNoShell},
      {{1u, Owner::kNoWindow, Owner::kNoWindow, false}, DesktopContext::kNoShell},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyDesktopContext(c.facts), c.want)
        << "session " << (c.facts.session ? int(*c.facts.session) : -1) << " shell "
        << int(c.facts.shell) << " desktop " << int(c.facts.desktop) << " service "
        << c.facts.service_account;
    EXPECT_EQ(DesktopContextReason(c.want).empty(), c.want == DesktopContext::kDesktopUser);
  }
}

// Builds a system process list in `layout`: records of the given sizes
// with ids (a 64-bit id field gets `id_high` as its high half).
std::vector<unsigned char> RecordList(const std::vector<std::pair<uint32_t, uint32_t>>& recs,
                                      const ProcessRecordLayout& layout, uint32_t id_high = 0) {
  std::vector<unsigned char> list;
  for (size_t i = 0; i < recs.size(); ++i) {
    size_t at = list.size();
    // New bytes are zero. Every record size must cover the fields of the layout, since the copies
    // below do not check it.
    list.resize(at + recs[i].second, 0);
    // The next field is the distance to the following record, which is this record's own size;
    // zero marks the last one.
    uint32_t next = i + 1 < recs.size() ? recs[i].second : 0;
    std::memcpy(&list[at + layout.next], &next, 4);
    std::memcpy(&list[at + layout.process_id], &recs[i].first, 4);
    // The high half follows the low half, as in a little-endian 64-bit value.
    if (layout.id_bytes == 8) std::memcpy(&list[at + layout.process_id + 4], &id_high, 4);
  }
  return list;
}

TEST(ProcessRulesTest, WalksSystemProcessRecordsOfBothWordSizes) {
  for (const ProcessRecordLayout* layout : {&kRecordLayout32, &kRecordLayout64}) {
    SCOPED_TRACE(layout->process_id);
    // The records start at 0, 0 + 200 = 200 and 200 + 300 = 500, the offsets expected below.
    auto list = RecordList({{0, 200}, {4, 300}, {1234, 256}}, *layout);
    // Id 0 sits at offset 0, a real hit that must stay distinct from nullopt.
    EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 0, *layout), std::optional<size_t>(0));
    EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 4, *layout), std::optional<size_t>(200));
    EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 1234, *layout),
              std::optional<size_t>(500));
    EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 99, *layout), std::nullopt);
    // A next offset that points past the buffer ends the walk.
    uint32_t bogus = 0x7FFFFFF0;
    // Damages the second record, at 200. The third is still in the buffer but can no longer be
    // reached.
    std::memcpy(&list[200 + layout->next], &bogus, 4);
    EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 1234, *layout), std::nullopt);
  }
  // Records too short for the 64-bit id field end the walk there.
  auto short_list = RecordList({{7, 84}}, kRecordLayout32);
  EXPECT_EQ(FindProcessRecord(short_list.data(), short_list.size(), 7, kRecordLayout64),
            std::nullopt);
}

TEST(ProcessRulesTest, SixtyFourBitIdMatchesOnlyWithClearHighHalf) {
  // The same id read at the 32-bit offset is not where a 64-bit list keeps it.
  auto list = RecordList({{1234, 200}}, kRecordLayout64);
  EXPECT_EQ(FindProcessRecord(list.data(), list.size(), 1234, kRecordLayout32), std::nullopt);
  // With a high half of 1 the id is 4294967296 + 1234, so comparing the low half alone would
  // wrongly find 1234.
  auto high = RecordList({{1234, 200}}, kRecordLayout64, 1);
  EXPECT_EQ(FindProcessRecord(high.data(), high.size(), 1234, kRecordLayout64), std::nullopt);
}

}  // namespace
}  // namespace pvx::process
