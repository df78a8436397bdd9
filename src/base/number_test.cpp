// The fixed-width writers against the C library's formatter, which they
// stand in for.
#include "base/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace pvx {
namespace {

TEST(NumberWriting, HexMatchesPrintf) {
  // Pairs such as 0xF and 0x10 sit on either side of a digit-count step; 0 must still write one
  // digit.
  const uint32_t values[] = {0, 1, 0xF, 0x10, 0xABC, 0xFFFF, 0x10000, 0xDEADBEEF, UINT32_MAX};
  for (uint32_t v : values) {
    for (int digits : {1, 2, 4, 8}) {
      for (bool upper : {true, false}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, upper ? "%0*X" : "%0*x", digits, unsigned(v));
        // The leading "<" shows that the writer appends and keeps what the text held.
        std::string text = "<";
        AppendHex(&text, v, digits, upper);
        EXPECT_EQ(text, std::string("<") + expected) << v << " " << digits << " " << upper;
      }
    }
  }
}

TEST(NumberWriting, DecimalMatchesPrintf) {
  // INT32_MIN has no positive int32_t counterpart; -7 at width 3 must give "-07", the sign taking
  // one place.
  const int32_t values[] = {0, 7, -7, 42, -42, 999, 1000, -1000, 2026, INT32_MAX, INT32_MIN};
  for (int32_t v : values) {
    // Width 12 pads even INT32_MIN, which has 11 characters; width 1 shows that longer numbers are
    // not cut.
    for (int width : {1, 2, 3, 4, 12}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*d", width, int(v));
      std::string text = "<";
      AppendDecimal(&text, v, width);
      EXPECT_EQ(text, std::string("<") + expected) << v << " " << width;
    }
  }
}

}  // namespace
}  // namespace pvx
