// File times against seconds since 1970, at the epochs and around them.
#include "base/time_units.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pvx {
namespace {

TEST(TimeUnits, FileTimeToUnixSecondsRoundsDown) {
  constexpr uint64_t kEpoch = 116444736000000000;  // 1970-01-01 as a file time
  struct {
    uint64_t file_time;
    int64_t seconds;
  } cases[] = {
      {kEpoch, 0},
      {kEpoch + 9999999, 0},
      {kEpoch + 10000000, 1},
      {kEpoch - 1, -1},  // before 1970: down, not toward zero
      {kEpoch - 10000000, -1},
      {kEpoch - 10000001, -2},
      {0, -11644473600},
      {kEpoch + 17040672000000000, 1704067200},  // 2024-01-01
      {uint64_t(INT64_MAX), INT64_MAX / 10000000 - 11644473600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnixSecondsFromFileTime(c.file_time), c.seconds) << c.file_time;
  }
  static_assert(UnixSecondsFromFileTime(kEpoch) == 0);
}

}  // namespace
}  // namespace pvx
