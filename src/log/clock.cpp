// Clock arithmetic, UTC+8 formatting and the diagnostic trace.
#include "log/clock.h"

#include <atomic>
#include <iterator>

#include "base/number.h"
#include "base/time_units.h"

namespace pvx::log {

LogClockBase FreshClockBase(const ClockSample& now) {
  LogClockBase base{};
  base.valid = 1;
  base.base_time = now.wall_seconds;
  if (now.has_counter && now.frequency > 0) {
    base.counter_base = now.counter;
    base.counter_frequency = now.frequency;
  } else {
    base.tick_base = now.tick;
  }
  return base;
}

namespace {

// Wrapping arithmetic: a hostile base must not make the reading undefined.
int64_t Add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t Sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }

// floor(r * 1000000 / f) for 0 <= r < f, always below 1000000. Exact while
// the product fits; beyond that an unsound base only needs a value in range.
uint32_t Microseconds(int64_t r, int64_t f) {
  if (f <= INT64_MAX / 1000000) return uint32_t(r * 1000000 / f);
  return uint32_t(r / (f / 1000000 + 1));
}

}  // namespace

void ReadLogClock(const LogClockBase& base, const ClockSample& now, int64_t* seconds,
                  uint32_t* microseconds) {
  if (base.counter_frequency > 0) {
    int64_t f = base.counter_frequency;
    int64_t d = Sub(now.counter, base.counter_base);
    int64_t q = d / f, r = d % f;
    if (r < 0) r += f, --q;  // a counter behind the base: floor, not truncation
    *seconds = Add(base.base_time, q);
    *microseconds = Microseconds(r, f);
    return;
  }
  int64_t e = Sub(int64_t(now.tick), base.tick_base);
  int64_t s = Add(base.base_time, e / 1000);
  int64_t floor = now.wall_seconds < INT64_MIN + 10 ? INT64_MIN : now.wall_seconds - 10;
  // Each step adds one wrap of the 32-bit tick counter; bounded so that a
  // wall clock far in the future cannot keep the loop going.
  for (int wraps = 0; s <= floor && wraps < 1000; ++wraps) {
    e = Add(e, int64_t(1) << 32);
    s = Add(base.base_time, e / 1000);
  }
  *seconds = s;
  // The fraction of the unwrapped difference, so that it belongs to the
  // seconds computed above.
  int64_t ms = e % 1000;
  if (ms < 0) ms += 1000;
  *microseconds = uint32_t(ms * 1000);
}

namespace {

// The high 64 bits of a 128-bit product.
uint64_t MulHigh(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  return uint64_t((Wide(a) * b) >> 64);
#else
  uint64_t a_lo = uint32_t(a), a_hi = a >> 32, b_lo = uint32_t(b), b_hi = b >> 32;
  uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi;
  uint64_t cross = (lo_lo >> 32) + uint32_t(hi_lo) + lo_hi;
  return a_hi * b_hi + (hi_lo >> 32) + (cross >> 32);
#endif
}

}  // namespace

void ClockReader::Read(const LogClockBase& base, const ClockSample& now, int64_t* seconds,
                       uint32_t* microseconds) {
  int64_t f = base.counter_frequency;
  // frequency_ is 0 (nothing cached) or positive, so the one unsigned
  // comparison also says that a second is cached.
  if (f == frequency_ && base.base_time == base_time_ && base.counter_base == counter_base_ &&
      uint64_t(now.counter) - uint64_t(start_) < uint64_t(f)) {
    // r * 1000000 < f * 1000000 <= 10^18: fits, and the estimate of the
    // quotient is at most two below the exact one.
    uint64_t n = (uint64_t(now.counter) - uint64_t(start_)) * 1000000u;
    uint64_t q = MulHigh(n, reciprocal_);
    uint64_t rest = n - q * uint64_t(f);
    while (rest >= uint64_t(f)) ++q, rest -= uint64_t(f);
    *seconds = seconds_;
    *microseconds = uint32_t(q);
    return;
  }
  ++divisions_;
  ReadLogClock(base, now, seconds, microseconds);
  frequency_ = 0;
  if (f <= 0 || f > kMaxCounterFrequency) return;
  int64_t r = Sub(now.counter, base.counter_base) % f;
  if (r < 0) r += f;
  // The second that holds this reading, unless its ends do not fit.
  if (now.counter < INT64_MIN + r || now.counter - r > INT64_MAX - f) return;
  start_ = now.counter - r;
  seconds_ = *seconds;
  frequency_ = f;
  base_time_ = base.base_time;
  counter_base_ = base.counter_base;
  reciprocal_ = UINT64_MAX / uint64_t(f);
}

bool ClockBaseSound(const LogClockBase& base, const ClockSample& now) {
  if (base.valid != 1) return false;
  if (base.counter_frequency < 0 || base.counter_frequency > kMaxCounterFrequency) return false;
  if (base.counter_frequency > 0) {
    // The same counter as this process reads, which only goes forward.
    if (!now.has_counter || now.frequency != base.counter_frequency) return false;
    if (base.counter_base < 0 || now.counter < base.counter_base) return false;
  } else if (base.counter_base != 0 || base.tick_base < 0 || base.tick_base > 0xFFFFFFFFll) {
    return false;
  }
  int64_t seconds = 0;
  uint32_t microseconds = 0;
  ReadLogClock(base, now, &seconds, &microseconds);
  int64_t off = Sub(seconds, now.wall_seconds);
  return off >= -kClockToleranceSeconds && off <= kClockToleranceSeconds;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*m <= 2));
}

}  // namespace

bool ToChinaTime(int64_t seconds, CalendarTime* out) {
  *out = CalendarTime{};
  // The range of a Windows file time: from 1601 up to 2^63 hundred-
  // nanosecond units, which is also what the system's conversion accepts.
  constexpr int64_t kTo1601 = kSecondsFrom1601To1970;
  constexpr int64_t kZone = 28800;
  constexpr int64_t kMaxFileSeconds = INT64_MAX / kFileTimeTicksPerSecond;
  if (seconds < -kTo1601 - kZone || seconds > kMaxFileSeconds - kTo1601 - kZone) return false;
  int64_t local = seconds + kZone;
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t rest = local - days * 86400;
  CivilFromDays(days, &out->year, &out->month, &out->day);
  out->hour = int(rest / 3600);
  out->minute = int(rest / 60 % 60);
  out->second = int(rest % 60);
  return out->year <= 30827;  // the last year a system time can hold
}

size_t FormatLogTime(int64_t seconds, const char16_t* pattern, char16_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  CalendarTime t;
  if (!ToChinaTime(seconds, &t)) {
    LogTraceError(u"时间转换失败:");
    t = CalendarTime{};
  }
  size_t n = 0;
  auto put = [&](char16_t c) {
    if (n < capacity - 1) out[n++] = c;
  };
  // The pattern's letters: the field each stands for and its width.
  const struct {
    char16_t letter;
    int value;
    int width;
  } fields[] = {{u'Y', t.year, 4}, {u'm', t.month, 2},  {u'd', t.day, 2},
                {u'H', t.hour, 2}, {u'M', t.minute, 2}, {u'S', t.second, 2}};
  for (const char16_t* p = pattern; p && *p; ++p) {
    const auto* field = fields;
    while (field != std::end(fields) && field->letter != *p) ++field;
    if (field == std::end(fields)) {
      put(*p);
      continue;
    }
    char16_t buf[4];
    PutFixedDecimal(buf, uint32_t(field->value), field->width);
    for (int i = 0; i < field->width; ++i) put(buf[i]);
  }
  out[n] = 0;
  return n;
}

namespace {

const TraceBackend* g_backend = nullptr;
// 0 unknown, 1 off, 2 on. Concurrent first traces store the same value.
std::atomic<int> g_switch{0};

bool TraceOn() {
  int s = g_switch.load(std::memory_order_relaxed);
  if (s == 0) {
    std::u16string value;
    bool set = g_backend && g_backend->read_switch && g_backend->read_switch(&value);
    s = (set && TraceSwitchOn(value)) ? 2 : 1;
    g_switch.store(s, std::memory_order_relaxed);
  }
  return s == 2;
}

}  // namespace

void SetTraceBackend(const TraceBackend* backend) {
  g_backend = backend;
  ResetTraceSwitch();
}

void ResetTraceSwitch() { g_switch.store(0, std::memory_order_relaxed); }

bool TraceSwitchOn(const std::u16string& value) {
  return (uint32_t(ReadDecimalClamped(value)) & 1u) != 0;
}

size_t BuildTraceText(const char16_t* message, const char16_t* detail, char16_t* out,
                      size_t capacity) {
  size_t n = 0;
  auto append = [&](const char16_t* s) {
    for (; s && *s && n < capacity - 1; ++s) out[n++] = *s;
  };
  append(u"ZVLOG:");
  append(message);
  append(detail);
  append(u"\n");
  out[n] = 0;
  return n;
}

void LogTrace(const char16_t* message, const char16_t* detail) {
  if (!TraceOn() || !g_backend->output) return;
  char16_t text[1024];
  BuildTraceText(message, detail, text, 1024);
  g_backend->output(text);
}

void LogTraceNumber(const char16_t* message, uint32_t error) {
  if (!TraceOn()) return;
  char16_t number[12];
  number[PutDigits(number, error)] = 0;
  LogTrace(message, number);
}

void LogTraceError(const char16_t* message) {
  // Taken first: reading the switch may itself change the last error.
  uint32_t error = (g_backend && g_backend->last_error) ? g_backend->last_error() : 0;
  if (!TraceOn()) return;
  LogTraceNumber(message, error);
}

}  // namespace pvx::log
