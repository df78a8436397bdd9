// Clock arithmetic with injected counters and ticks, UTC+8 formatting and
// the diagnostic trace.
#include "log/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pvx::log {
namespace {

// Feeds made-up clock samples, bases and switch values to the log clock and the trace, so that no
// result depends on the machine's own time or environment. Clock tests take a base with
// FreshClockBase or write one by hand; ReadLogClock reads it and is also the yardstick for
// ClockReader. Trace tests share three globals: Switch sets the value that the capture backend
// hands out, and the backend appends each finished line to g_traced for the test to inspect.
std::u16string Format(int64_t seconds, const char16_t* pattern, size_t capacity = 64) {
  char16_t out[64];
  FormatLogTime(seconds, pattern, out, capacity);
  return out;
}

// 1405062245 is 07:04:05 UTC, so its hour is printed as 15. One second before 1735689600 is still
// 2024 in UTC but already 07:59:59 on New Year's Day in the fixed zone.
TEST(FormatLogTime, WritesTheFixedZoneWhateverTheMachine) {
  struct Case {
    int64_t seconds;
    const char16_t* pattern;
    size_t capacity;
    std::u16string want;
  } cases[] = {
      {0, u"Y-m-d H:M:S", 64, u"1970-01-01 08:00:00"},
      {0, u"dHMS", 64, u"01080000"},
      {1405062245, u"Y-m-d H:M:S", 64, u"2014-07-11 15:04:05"},
      {1405062245, u"YmdHMS", 64, u"20140711150405"},
      {1405062245, u"Ymd", 64, u"20140711"},
      {1405062245, u"HMS", 64, u"150405"},
      {1405062245, u"Y-m-d H:M:S ", 64, u"2014-07-11 15:04:05 "},
      {1405062245, u"[Y]", 64, u"[2014]"},
      {1405062245, u"Y-m-d", 6, u"2014-"},  // capacity - 1 units
      {1405062245, u"", 64, u""},
      {951782400 - 28800, u"Y-m-d H", 64, u"2000-02-29 00"},  // leap day, midnight in UTC+8
      {1735689600 - 1, u"Y-m-d H:M:S", 64, u"2025-01-01 07:59:59"},
      {-28800, u"Y-m-d H:M:S", 64, u"1970-01-01 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.seconds, c.pattern, c.capacity), c.want);
}

TEST(LogClock, CounterArithmetic) {
  // At 3 MHz three counts make one microsecond, so the reading can be checked down to a single
  // unit.
  ClockSample at_base{1000, true, 5000, 3000000, 77};
  LogClockBase base = FreshClockBase(at_base);
  EXPECT_EQ(base.valid, 1u);
  EXPECT_EQ(int64_t(base.tick_base), 0);
  EXPECT_EQ(int64_t(base.counter_frequency), 3000000);
  int64_t s;
  uint32_t us;
  ClockSample later = at_base;
  later.counter = 5000 + 2 * 3000000 + 1500000 + 3;  // 2.5 s and one microsecond
  ReadLogClock(base, later, &s, &us);
  EXPECT_EQ(s, 1002);
  EXPECT_EQ(us, 500001u);
}

TEST(LogClock, TickFallbackUnwrapsToTheWallClock) {
  // Each wrap adds 4294967296 ms. From 4000000000 to 1234 across one wrap is 294967296 + 1234 =
  // 294968530 ms. Two wraps and 1500 ms make 8589936.092 s, though the wall clock given is a
  // second less: it only picks the number of wraps.
  struct Case {
    uint32_t tick_at_base;
    uint32_t tick_now;
    int64_t wall_now;
    int64_t want_seconds;
    uint32_t want_us;
  } cases[] = {
      {1000, 4500, 1003, 1003, 500000},  // no wrap
      // 294968.530 s later, across one wrap of the counter
      {4000000000u, 1234, 1000 + 294968, 1000 + 294968, 530000},
      // 2 x 2^32 + 1500 ms later: two wraps
      {0, 1500, 1000 + 8589935, 1000 + 8589936, 92000},
  };
  for (const Case& c : cases) {
    LogClockBase base = FreshClockBase({1000, false, 0, 0, c.tick_at_base});
    EXPECT_EQ(int64_t(base.counter_frequency), 0);
    EXPECT_EQ(int64_t(base.tick_base), int64_t(c.tick_at_base));
    int64_t s;
    uint32_t us;
    ReadLogClock(base, {c.wall_now, false, 0, 0, c.tick_now}, &s, &us);
    EXPECT_EQ(s, c.want_seconds) << c.tick_now;
    EXPECT_EQ(us, c.want_us);
  }
}

TEST(LogClock, AnyBaseReadsWithoutOverflowAndInRange) {
  const int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  LogClockBase bases[] = {
      {1, 1000, 0, 1, 0},
      {1, 1000, kMin, 3, 0},
      {1, kMax, 5, kMax, 0},              // the product of a naive reading overflows
      {1, kMin, kMax, 1000000000007, 0},  // counter far behind the base
      {1, kMax, 0, 0, kMin},
      {0, 0, 0, 0, 0},
  };
  ClockSample samples[] = {{0, true, kMax, 3, 0}, {kMin, true, kMin, 1, 0}, {kMax, false, 0, 0, 7}};
  for (const LogClockBase& b : bases) {
    for (const ClockSample& n : samples) {
      int64_t s;
      uint32_t us = 0;
      ReadLogClock(b, n, &s, &us);
      EXPECT_LT(us, 1000000u) << b.counter_frequency;
    }
  }
  // A counter behind the base reads as the second before: floor division.
  int64_t s;
  uint32_t us;
  // Three counts back at 10 per second is -0.3 s. Floor division gives second -1 and leaves 7
  // counts, hence 999 s and 700000 microseconds.
  ReadLogClock({1, 1000, 100, 10, 0}, {0, true, 97, 10, 0}, &s, &us);
  EXPECT_EQ(s, 999);
  EXPECT_EQ(us, 700000u);
}

TEST(LogClock, TheReaderGivesExactlyTheDividingReadingAndDividesOncePerSecond) {
  const int64_t frequencies[] = {1,        3,         1000000,    3579545,
                                 10000000, 999999937, 2900000000, kMaxCounterFrequency};
  for (int64_t f : frequencies) {
    LogClockBase base = FreshClockBase({1700000000, true, 123456789, f, 0});
    ClockReader reader;
    // Steps of a prime number of counts, across seconds, plus jumps back.
    int64_t step = f / 997 + 1, c = 123456789 - 3 * f;
    // At the large frequencies about 997 steps fill a second, so the cache should serve nearly all
    // readings; at frequency 1 each step is a new second. The counter starts three seconds behind
    // the base, which covers negative differences too.
    for (int i = 0; i < 20000; ++i) {
      c += (i % 5000 == 4999) ? -2 * f : step;
      ClockSample now{0, true, c, f, 0};
      int64_t s1, s2;
      uint32_t us1, us2;
      ReadLogClock(base, now, &s1, &us1);
      reader.Read(base, now, &s2, &us2);
      ASSERT_EQ(s2, s1) << f << " at " << c;
      ASSERT_EQ(us2, us1) << f << " at " << c;
    }
    // Every jump back and every new second divides once; the rest do not.
    uint64_t seconds = uint64_t(20000 * step / f) + 1;
    // The four jumps back fall at i = 4999, 9999, 14999 and 19999. The bound allows three
    // divisions for each and one more for the start.
    EXPECT_LE(reader.divisions(), seconds + 3 * 4 + 1) << f;
    // The last second of the counter range and a changed base still agree.
    LogClockBase other = base;
    other.base_time += 7;
    // The second that holds INT64_MAX ends beyond the range of int64_t, so a cache test that
    // computed start_ + frequency_ would overflow here.
    for (const ClockSample& now :
         {ClockSample{0, true, INT64_MAX, f, 0}, ClockSample{0, true, INT64_MAX - 1, f, 0}}) {
      int64_t s1, s2;
      uint32_t us1, us2;
      ReadLogClock(other, now, &s1, &us1);
      reader.Read(other, now, &s2, &us2);
      EXPECT_EQ(s2, s1);
      EXPECT_EQ(us2, us1);
    }
  }
}

TEST(LogClock, OnlyASoundSharedBaseIsTrusted) {
  const int64_t wall = 1800000000;
  ClockSample now{wall, true, 50000000, 10000000, 9000};  // 5 s after a counter base of 0
  ClockSample no_counter{wall, false, 0, 0, 9000};
  // Some cases lie within the 30 s tolerance and must fail by another rule. At 3 MHz the 50000000
  // counts read as 16 s, only 11 s ahead of the wall; a counter base of 60000000 reads 1 s back,
  // only 6 s behind. The differing frequency and the backward counter have to reject them.
  struct Case {
    const char* what;
    LogClockBase base;
    ClockSample now;
    bool sound;
  } cases[] = {
      {"fresh", {1, wall - 5, 0, 10000000, 0}, now, true},
      {"ticks", {1, wall - 5, 0, 0, 4000}, no_counter, true},
      {"zero-filled", {0, 0, 0, 0, 0}, now, false},
      {"valid word 2", {2, wall - 5, 0, 10000000, 0}, now, false},
      {"frequency beyond bounds", {1, wall - 5, 0, kMaxCounterFrequency + 1, 0}, now, false},
      {"negative frequency", {1, wall - 5, 0, -10000000, 0}, now, false},
      {"another frequency", {1, wall - 5, 0, 3000000, 0}, now, false},
      {"counter base ahead (stale)", {1, wall - 5, 60000000, 10000000, 0}, now, false},
      {"18 days ahead", {1, wall + 18 * 86400, 0, 10000000, 0}, now, false},
      {"31 s behind", {1, wall - 36, 0, 10000000, 0}, now, false},
      {"29 s behind", {1, wall - 34, 0, 10000000, 0}, now, true},
      {"counter base without a frequency", {1, wall - 5, 7, 0, 4000}, no_counter, false},
      {"tick base beyond 32 bits", {1, wall - 5, 0, 0, int64_t(1) << 32}, no_counter, false},
      {"counter base but no counter here", {1, wall - 5, 0, 10000000, 0}, no_counter, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockBaseSound(c.base, c.now), c.sound) << c.what;
}

// The backend holds plain function pointers, so its lambdas can capture nothing and reach the test
// through these globals.
std::vector<std::u16string> g_traced;
std::u16string g_switch;
bool g_switch_set = false;

const TraceBackend kCapture = {
    [](std::u16string* v) {
      *v = g_switch;
      return g_switch_set;
    },
    [](const char16_t* text) { g_traced.push_back(text); },
    []() -> uint32_t { return 183; },
};

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    g_traced.clear();
    SetTraceBackend(&kCapture);
  }
  void TearDown() override { SetTraceBackend(nullptr); }
  // The switch is remembered once read, so a new value takes effect only after the reset.
  void Switch(bool set, const std::u16string& value) {
    g_switch_set = set;
    g_switch = value;
    ResetTraceSwitch();
  }
};

// Only the leading number counts: 1abc reads as 1, spaces and a sign before the 7 are accepted,
// and abc holds no number and stays off.
TEST_F(Trace, OnOnlyForAnOddNumberInTheVariable) {
  struct Case {
    bool set;
    std::u16string value;
    bool on;
  } cases[] = {{true, u"3", true},  {true, u"2", false},   {true, u"1abc", true},
               {false, u"", false}, {true, u"  -7", true}, {true, u"abc", false}};
  for (const Case& c : cases) {
    Switch(c.set, c.value);
    g_traced.clear();
    LogTrace(u"CLogController::Init");
    EXPECT_EQ(g_traced.size(), c.on ? 1u : 0u) << std::string(c.value.begin(), c.value.end());
  }
}

TEST_F(Trace, LineLayoutAndCut) {
  Switch(true, u"1");
  LogTrace(u"关闭日志设备: ", u"setuplog");
  LogTraceError(u"打开配置键值");
  ASSERT_EQ(g_traced.size(), 2u);
  EXPECT_EQ(g_traced[0], u"ZVLOG:关闭日志设备: setuplog\n");
  EXPECT_EQ(g_traced[1], u"ZVLOG:打开配置键值183\n");

  g_traced.clear();
  std::u16string big(2000, u'x');
  // The prefix takes 6 of the 1023 units and the message 1017 of its 2000, which leaves no room
  // for the detail or the line feed.
  LogTrace(big.c_str(), u"detail");
  ASSERT_EQ(g_traced.size(), 1u);
  EXPECT_EQ(g_traced[0].size(), 1023u);
  EXPECT_EQ(g_traced[0].substr(0, 6), u"ZVLOG:");
  EXPECT_EQ(g_traced[0].find(u'\n'), std::u16string::npos);
}

}  // namespace
}  // namespace pvx::log
