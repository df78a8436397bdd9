/*
 * Checks the shell rules without a registry, shell or desktop. The plain rules are run over tables
 * of inputs and expected results, chosen mostly at the edges where an answer flips. The icon-size
 * toggle runs against FakeStore, which holds one value, can be told which opens and sets are to
 * fail, and logs each call. Comparing the whole log pins the order of steps as well as the final
 * value, so a change to the sequence in ToggleIconSize shows up here even when the size ends up
 * right.
 */
#include "shell/shell_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace pvx::shell {
namespace {

TEST(AutoRunRuleTest, OnlyAFlarnAfterTheFirstCharacterCounts) {
  struct Case {
    std::u16string data;
    bool belongs;
  };
  const Case cases[] = {
      {u"\"C:\\Program Files\\Flarn\\Flarn.exe\" --autorun", true},
      {u"xFlarn", true},
      {u"Flarn.exe --silent", false},
      {u"Flarn C:\\Flarn\\Flarn.exe", false},  // the first occurrence decides
      {u"C:\\flarn\\flarn.exe", false},
      {u"C:\\FLARN\\FLARN.EXE", false},
      {u"C:\\Other\\other.exe", false},
      {u"", false},
      {u"Flar", false},
  };
  for (const Case& c : cases) {
    // The narrow copy is only for the failure message; it reads correctly because the table's
    // texts are plain ASCII.
    EXPECT_EQ(IsBrowserAutoRunData(c.data), c.belongs) << std::string(c.data.begin(), c.data.end());
  }
}

TEST(AutoRunRuleTest, DataTextStopsAtTheFirstZeroOrTheBytesRead) {
  // Sixteen bytes, eight units, with the zero at index 6. The full size stops at that zero, 8
  // bytes give four units and 7 bytes give 7 / 2 = 3.
  const char16_t data[] = {u'a', u'F', u'l', u'a', u'r', u'n', 0, u'x'};
  EXPECT_EQ(AutoRunDataText(data, sizeof data), u"aFlarn");
  EXPECT_EQ(AutoRunDataText(data, 8), u"aFla");  // unterminated data
  EXPECT_EQ(AutoRunDataText(data, 7), u"aFl");   // an odd byte is dropped
  EXPECT_EQ(AutoRunDataText(data, 0), u"");
}

// The comparison is purely textual: a trailing backslash makes a difference, environment variables
// are not expanded, and letters outside A-Z, such as U+00C4 and U+00E4, stay distinct.
TEST(ShortcutRuleTest, TargetsFoldOnlyAToZ) {
  EXPECT_TRUE(TargetEquals(u"C:\\Old\\app.exe", u"c:\\old\\APP.EXE"));
  EXPECT_FALSE(TargetEquals(u"C:\\Old\\app.exe", u"C:\\Old\\app.exe\\"));
  EXPECT_FALSE(TargetEquals(u"%ProgramFiles%\\app.exe", u"C:\\Program Files\\app.exe"));
  EXPECT_FALSE(TargetEquals(u"C:\\\u00c4\\a.exe", u"C:\\\u00e4\\a.exe"));
  EXPECT_FALSE(ShortcutPathUsable(u""));
  EXPECT_TRUE(ShortcutPathUsable(u"x"));
}

TEST(ShortcutRuleTest, IconFollowsOnlyWhenItsLocationEndsInLowerCaseIco) {
  struct Case {
    std::u16string location;
    std::u16string new_path;
    std::optional<std::u16string> result;
  };
  // "ico" is the shortest location that passes, and it is then the whole file name. "co" and the
  // empty text check the length test that keeps size() - 3 from wrapping. A new path without a
  // backslash has an empty directory, so only "app.ico" remains.
  const Case cases[] = {
      {u"C:\\Old\\app.ico", u"D:\\New\\app.exe", u"D:\\New\\app.ico"},
      {u"C:\\Old\\deep\\icons\\b.ico", u"D:\\app.exe", u"D:\\b.ico"},
      {u"app.ico", u"D:\\New\\app.exe", u"D:\\New\\app.ico"},
      {u"C:\\Old\\app.ico", u"app.exe", u"app.ico"},
      {u"ico", u"D:\\x.exe", u"D:\\ico"},
      {u"C:\\Old\\app.exe", u"D:\\New\\app.exe", std::nullopt},
      {u"C:\\Old\\app.ICO", u"D:\\New\\app.exe", std::nullopt},
      {u"C:\\Old\\app.ico ", u"D:\\New\\app.exe", std::nullopt},
      {u"", u"D:\\New\\app.exe", std::nullopt},
      {u"co", u"D:\\New\\app.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RetargetedIconLocation(c.location, c.new_path), c.result)
        << std::string(c.location.begin(), c.location.end());
  }
}

TEST(VersionRuleTest, StartMenuVersionsAndLaterVersions) {
  struct Case {
    PlatformVersion v;
    bool is_60_or_61;
    bool is_62_or_later;
  };
  // 5.9 shows that a high minor number does not make up for a low major one; 7.0 and 10.0 show
  // that a minor number below 2 does no harm once the major is above 6.
  const Case cases[] = {
      {{5, 1}, false, false}, {{6, 0}, true, false},  {{6, 1}, true, false}, {{6, 2}, false, true},
      {{6, 3}, false, true},  {{10, 0}, false, true}, {{7, 0}, false, true}, {{5, 9}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsVersion60Or61(c.v), c.is_60_or_61) << c.v.major << "." << c.v.minor;
    EXPECT_EQ(IsVersion62OrLater(c.v), c.is_62_or_later) << c.v.major << "." << c.v.minor;
  }
}

TEST(VersionRuleTest, PinPathsStayWithinTheShellsLimit) {
  EXPECT_TRUE(PinPathUsable(u""));
  EXPECT_TRUE(PinPathUsable(std::u16string(259, u'p')));
  EXPECT_FALSE(PinPathUsable(std::u16string(260, u'p')));
  EXPECT_FALSE(PinPathUsable(std::u16string(1023, u'p')));
}

// Parsing skips blanks, takes one sign and stops at the first non-digit, so " 48px" gives 48. A
// sign without digits is no number, and neither is a value that passes INT32_MAX on the way.
TEST(IconSizeTest, ParsesLeadingNumbersOnly) {
  EXPECT_EQ(ParseIconSize("32"), 32);
  EXPECT_EQ(ParseIconSize(" 48px"), 48);
  EXPECT_EQ(ParseIconSize("-3"), -3);
  EXPECT_EQ(ParseIconSize("+16"), 16);
  EXPECT_EQ(ParseIconSize("0"), 0);
  EXPECT_EQ(ParseIconSize("abc"), std::nullopt);
  EXPECT_EQ(ParseIconSize(""), std::nullopt);
  EXPECT_EQ(ParseIconSize("-"), std::nullopt);
  EXPECT_EQ(ParseIconSize("99999999999"), std::nullopt);
}

// A registry value and a broadcast channel that log every step. Opens and
// sets fail when their 1-based call number is listed.
class FakeStore final : public IconSizeStore {
 public:
  // Empty stands for a missing registry value and makes Read fail.
  std::optional<std::string> value;
  std::set<int> failing_opens;
  std::set<int> failing_sets;
  std::vector<std::string> log;

  bool Read(std::string* text) override {
    log.push_back("read");
    if (!value) return false;
    *text = *value;
    return true;
  }
  bool OpenForWrite() override {
    // Failed calls are counted too, so a retry has its own number: in a toggle, open 1 is for the
    // smaller size and opens 2 and 3 are the two tries at putting the old one back.
    bool ok = !failing_opens.count(++opens_);
    log.push_back(ok ? "open" : "open-failed");
    return ok;
  }
  bool Set(const std::string& text) override {
    bool ok = !failing_sets.count(++sets_);
    log.push_back((ok ? "set " : "set-failed ") + text);
    // A failed set leaves the old value standing, as the final values in the cases below rely on.
    if (ok) value = text;
    return ok;
  }
  void Close() override { log.push_back("close"); }
  // Logs the value in force at that moment, which proves that the broadcast comes after the set it
  // announces.
  void BroadcastSettingChange() override { log.push_back("broadcast " + value.value_or("-")); }

 private:
  int opens_ = 0;
  int sets_ = 0;
};

using Log = std::vector<std::string>;

TEST(IconSizeTest, ToggleWritesOneLessBroadcastsAndPutsTheSizeBack) {
  FakeStore store;
  store.value = "32";
  ToggleIconSize(store);
  EXPECT_EQ(store.log, (Log{"read", "open", "set 31", "close", "broadcast 31", "open", "set 32",
                            "close", "broadcast 32"}));
  EXPECT_EQ(store.value, "32");
}

TEST(IconSizeTest, ToggleStopsOrRetriesAsEachStepFails) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::set<int> failing_opens;
    std::set<int> failing_sets;
    Log log;
    std::optional<std::string> final_value;
  };
  // Opens and sets are numbered separately, so {2} in both columns fails the first try of each
  // restoring step. Where the size cannot be put back, the expected final value is 47, one less
  // than the 48 it began with.
  const Case cases[] = {
      {"no value", std::nullopt, {}, {}, {"read"}, std::nullopt},
      {"not a number", "big", {}, {}, {"read"}, "big"},
      {"first open fails", "32", {1}, {}, {"read", "open-failed"}, "32"},
      {"first set fails", "32", {}, {1}, {"read", "open", "set-failed 31", "close"}, "32"},
      {"restore: open and set each succeed on the second try",
       "48",
       {2},
       {2},
       {"read", "open", "set 47", "close", "broadcast 47", "open-failed", "open", "set-failed 48",
        "set 48", "close", "broadcast 48"},
       "48"},
      {"restore: key opens on neither try",
       "48",
       {2, 3},
       {},
       {"read", "open", "set 47", "close", "broadcast 47", "open-failed", "open-failed"},
       "47"},
      {"restore: set fails twice, still closed and broadcast",
       "48",
       {},
       {2, 3},
       {"read", "open", "set 47", "close", "broadcast 47", "open", "set-failed 48", "set-failed 48",
        "close", "broadcast 47"},
       "47"},
      {"a zero size goes below zero and back",
       "0",
       {},
       {},
       {"read", "open", "set -1", "close", "broadcast -1", "open", "set 0", "close", "broadcast 0"},
       "0"},
  };
  for (const Case& c : cases) {
    // A new store for each case starts both call counters at zero, which the listed call numbers
    // depend on.
    FakeStore store;
    store.value = c.value;
    store.failing_opens = c.failing_opens;
    store.failing_sets = c.failing_sets;
    ToggleIconSize(store);
    EXPECT_EQ(store.log, c.log) << c.name;
    EXPECT_EQ(store.value, c.final_value) << c.name;
  }
}

}  // namespace
}  // namespace pvx::shell
