// The shared clock base and the UTC+8 formatting. Any base, as another
// process may leave it in the shared section, gives a reading without
// undefined arithmetic and with microseconds in 0..999999; a base judged
// sound reads within the tolerance of the wall clock; a fresh base reads
// exactly (checked in 128 bits). Calendar fields and formatted times are
// checked against the C library's gmtime_r.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "log/clock.h"

namespace {

using pvx::log::ClockSample;
using pvx::log::LogClockBase;

// A wall clock a system can show (1970 to about 71700).
int64_t Wall(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange<int64_t>(0, int64_t(1) << 41);
}

void CheckCalendar(int64_t seconds) {
  pvx::log::CalendarTime t;
  bool ok = pvx::log::ToChinaTime(seconds, &t);
  // 1601 to 9999 are always convertible.
  if (seconds >= -11644473600 - 28800 && seconds <= 253402271999 && !ok) abort();
  if (!ok) {
    if (t.year || t.month || t.day || t.hour || t.minute || t.second) abort();
    return;
  }
  time_t local = time_t(seconds + 28800);
  struct tm tm;
  if (!gmtime_r(&local, &tm)) abort();
  if (t.year != tm.tm_year + 1900 || t.month != tm.tm_mon + 1 || t.day != tm.tm_mday ||
      t.hour != tm.tm_hour || t.minute != tm.tm_min || t.second != tm.tm_sec)
    abort();
}

void CheckFormat(FuzzedDataProvider& in, int64_t seconds) {
  static const char16_t kPattern[] = u"YmdHMS-: .x";
  std::u16string pattern;
  size_t len = in.ConsumeIntegralInRange<size_t>(0, 24);
  for (size_t i = 0; i < len; ++i)
    pattern.push_back(kPattern[in.ConsumeIntegralInRange<size_t>(0, 10)]);
  size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 64);
  pvx::log::CalendarTime t;
  if (!pvx::log::ToChinaTime(seconds, &t)) t = pvx::log::CalendarTime{};
  std::u16string want;
  char buf[8];
  for (char16_t c : pattern) {
    int v = -1, w = 2;
    switch (c) {
      case u'Y':
        v = t.year % 10000, w = 4;
        break;
      case u'm':
        v = t.month;
        break;
      case u'd':
        v = t.day;
        break;
      case u'H':
        v = t.hour;
        break;
      case u'M':
        v = t.minute;
        break;
      case u'S':
        v = t.second;
        break;
      default:
        want.push_back(c);
        continue;
    }
    snprintf(buf, sizeof buf, "%0*d", w, v);
    for (const char* p = buf; *p; ++p) want.push_back(char16_t(*p));
  }
  if (capacity > 0 && want.size() > capacity - 1) want.resize(capacity - 1);
  std::u16string out(capacity + 1, u'#');
  size_t n = pvx::log::FormatLogTime(seconds, pattern.c_str(), out.data(), capacity);
  if (capacity == 0) {
    if (n != 0 || out[0] != u'#') abort();
    return;
  }
  if (n != want.size() || out.compare(0, n, want) != 0 || out[n] != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  // A base as anything may have left it.
  LogClockBase base;
  std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(sizeof base);
  raw.resize(sizeof base);
  std::memcpy(&base, raw.data(), sizeof base);
  if (in.ConsumeBool()) base.valid = 1;
  if (in.ConsumeBool()) base.counter_frequency = in.ConsumeIntegralInRange<int64_t>(0, 20000000000);
  ClockSample now{};
  now.wall_seconds = Wall(in);
  now.has_counter = in.ConsumeBool();
  now.counter = in.ConsumeIntegral<int64_t>();
  now.frequency = in.ConsumeBool() ? base.counter_frequency : in.ConsumeIntegral<int64_t>();
  now.tick = in.ConsumeIntegral<uint32_t>();
  if (in.ConsumeBool())
    base.base_time = now.wall_seconds + in.ConsumeIntegralInRange<int64_t>(-100, 100);

  int64_t seconds = 0;
  uint32_t us = 0;
  pvx::log::ReadLogClock(base, now, &seconds, &us);
  if (us > 999999) abort();
  if (pvx::log::ClockBaseSound(base, now)) {
    __int128 off = __int128(seconds) - now.wall_seconds;
    if (off < -pvx::log::kClockToleranceSeconds || off > pvx::log::kClockToleranceSeconds) abort();
  }

  // A fresh base read again later: exact seconds and microseconds.
  ClockSample start{};
  start.wall_seconds = Wall(in);
  start.has_counter = in.ConsumeBool();
  start.frequency = in.ConsumeIntegralInRange<int64_t>(1, pvx::log::kMaxCounterFrequency);
  start.counter = in.ConsumeIntegralInRange<int64_t>(0, INT64_MAX / 2);
  start.tick = in.ConsumeIntegral<uint32_t>();
  LogClockBase fresh = pvx::log::FreshClockBase(start);
  if (!pvx::log::ClockBaseSound(fresh, start)) abort();
  ClockSample later = start;
  if (start.has_counter) {
    int64_t delta = in.ConsumeIntegralInRange<int64_t>(0, INT64_MAX / 2);
    later.counter = start.counter + delta;
    pvx::log::ReadLogClock(fresh, later, &seconds, &us);
    if (seconds != start.wall_seconds + delta / start.frequency) abort();
    if (us != uint32_t(__int128(delta % start.frequency) * 1000000 / start.frequency)) abort();
  } else {
    uint32_t delta = in.ConsumeIntegral<uint32_t>();
    later.tick = start.tick + delta;  // wraps like the real counter
    later.wall_seconds = start.wall_seconds + delta / 1000 + in.ConsumeIntegralInRange<int>(-5, 5);
    pvx::log::ReadLogClock(fresh, later, &seconds, &us);
    if (seconds != start.wall_seconds + delta / 1000 || us != (delta % 1000) * 1000) abort();
  }

  int64_t when = in.ConsumeBool()
                     ? in.ConsumeIntegral<int64_t>()
                     : in.ConsumeIntegralInRange<int64_t>(-11644473600 - 40000, 300000000000);
  CheckCalendar(when);
  CheckFormat(in, when);
  return 0;
}
