// The log clock (a base of wall time plus a high-resolution counter, or a
// millisecond tick count where no counter exists), the time formatting in
// the fixed zone UTC+8, and the library's own diagnostic trace. The
// arithmetic is OS-free and takes every counter and time as an argument;
// clock_win.h reads the real ones and shares the base between processes.
//
// Error convention: nothing here fails; a time that cannot be converted is
// traced and formatted from zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pvx::log {

// Nine 32-bit words, exactly as they are shared through "zvlog_timing_info".
#pragma pack(push, 4)
struct LogClockBase {
  uint32_t valid;
  int64_t base_time;  // seconds since 1970 (UTC) when the base was taken
  int64_t counter_base;
  int64_t counter_frequency;  // 0 when no performance counter exists
  int64_t tick_base;          // tick count at the base when no counter exists
};
#pragma pack(pop)
static_assert(sizeof(LogClockBase) == 36, "the shared clock base is nine words");

// What the clock reads from the system for a fresh base or a reading.
struct ClockSample {
  int64_t wall_seconds;  // seconds since 1970 (UTC)
  bool has_counter;
  int64_t counter;
  int64_t frequency;
  uint32_t tick;  // milliseconds, wraps after about 49.7 days
};

// A base taken now: the counter when there is one, the tick count otherwise.
LogClockBase FreshClockBase(const ClockSample& now);

// Seconds and microseconds of a reading against `base`. Without a counter
// the tick difference is unwrapped until it lands within 10 s of the wall.
// Defined for any base (wrapping, never overflowing); the microseconds are
// always 0 to 999999.
void ReadLogClock(const LogClockBase& base, const ClockSample& now, int64_t* seconds,
                  uint32_t* microseconds);

// The highest counter frequency a base may carry (1 THz): real counters run
// at a few MHz to a few GHz, and beyond it the microsecond product of a
// reading would no longer fit 64 bits.
inline constexpr int64_t kMaxCounterFrequency = 1000000000000;
// How far a reading may lie from the wall clock for a base to be trusted.
inline constexpr int64_t kClockToleranceSeconds = 30;

// True when a base copied from another process can be used: valid word 1,
// a frequency within bounds (or none, with a tick base that a tick count
// can hold), a counter that has not gone back since the base was taken,
// and a reading now within the tolerance of the wall clock. Anything else
// (a zero-filled, stale or hostile section) calls for a private base.
bool ClockBaseSound(const LogClockBase& base, const ClockSample& now);

// Reads a base exactly as ReadLogClock does, dividing by the counter
// frequency only when the second changes: within a cached second the
// microseconds come from a multiplication by the frequency's reciprocal,
// corrected to the exact quotient.
class ClockReader {
 public:
  void Read(const LogClockBase& base, const ClockSample& now, int64_t* seconds,
            uint32_t* microseconds);
  // Forgets the cached second (a new base).
  void Reset() { frequency_ = 0; }
  // How many readings took the dividing path (the cost the cache saves).
  uint64_t divisions() const { return divisions_; }

 private:
  int64_t frequency_ = 0;  // 0: nothing cached
  int64_t base_time_ = 0;
  int64_t counter_base_ = 0;
  uint64_t reciprocal_ = 0;  // floor((2^64 - 1) / frequency)
  int64_t start_ = 0;        // the cached second's counter values: start_ + [0, frequency_)
  int64_t seconds_ = 0;
  uint64_t divisions_ = 0;
};

// Calendar fields of a time in UTC+8.
struct CalendarTime {
  int year, month, day, hour, minute, second;
};
// False when the time lies outside what a Windows file time can express.
bool ToChinaTime(int64_t seconds, CalendarTime* out);

// Writes `seconds` by `pattern` ("Y" 4 digits; "m" "d" "H" "M" "S" 2 digits;
// anything else copied) into `out`, at most capacity - 1 units plus zero.
// Returns the number of units written.
size_t FormatLogTime(int64_t seconds, const char16_t* pattern, char16_t* out, size_t capacity);

// Where the trace goes and how its switch is read. The DLL installs the
// debugger and the environment; tests install captures.
struct TraceBackend {
  // The value of ZVLOGENV; false when it is not set.
  bool (*read_switch)(std::u16string* value);
  // One finished trace text (zero-terminated).
  void (*output)(const char16_t* text);
  // The calling thread's last system error.
  uint32_t (*last_error)();
};
void SetTraceBackend(const TraceBackend* backend);
// Forgets the switch so that the next trace reads it again (tests).
void ResetTraceSwitch();

// True when the number at the start of the text is odd.
bool TraceSwitchOn(const std::u16string& value);

// "ZVLOG:" + message, cut to 1023 units, then the detail and a line feed
// while room remains. Returns the length.
size_t BuildTraceText(const char16_t* message, const char16_t* detail, char16_t* out,
                      size_t capacity);

// One trace line when the switch is on; one comparison when it is off.
void LogTrace(const char16_t* message, const char16_t* detail = u"");
// A trace line whose detail is the last system error as a decimal number.
void LogTraceError(const char16_t* message);
// A trace line whose detail is `error` as a decimal number.
void LogTraceNumber(const char16_t* message, uint32_t error);

}  // namespace pvx::log
