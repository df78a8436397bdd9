// The units of the system's clocks: Windows file times (100 ns ticks since
// 1601-01-01 UTC) against seconds since 1970. Inline: the log reads the
// wall clock per statement. OS-free.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;
// 1601-01-01 to 1970-01-01.
inline constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Seconds since 1970 of a file time, rounded down (a time before 1970 too).
// A file time is below 2^63 ticks, which is the range the system accepts.
constexpr int64_t UnixSecondsFromFileTime(uint64_t file_time) {
  int64_t ticks = int64_t(file_time);
  int64_t seconds = ticks / kFileTimeTicksPerSecond;
  if (ticks % kFileTimeTicksPerSecond < 0) --seconds;
  return seconds - kSecondsFrom1601To1970;
}

}  // namespace pvx
