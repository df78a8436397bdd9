// The fixed-width writers against the C library's formatter, which they
// stand in for.
#include "base/number.h"

#include <gtest/gtest.h>

#include "base/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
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

// The UTF-16 forms write the same digits as the narrow ones, which the
// tests above hold to printf.
TEST(NumberWriting, Utf16FormsMatchNarrowForms) {
  const int32_t values[] = {0, 9, -9, 10, 255, -4096, 65535, INT32_MAX, INT32_MIN};
  for (int32_t v : values) {
    for (int width : {1, 3, 8, 12}) {
      for (bool upper : {true, false}) {
        std::string narrow = "<";
        AppendHex(&narrow, uint32_t(v), width, upper);
        std::u16string wide = u"<";
        AppendHex(&wide, uint32_t(v), width, upper);
        EXPECT_EQ(wide, AsciiToUtf16(narrow)) << v << " " << width << " " << upper;
      }
      std::string narrow = "<";
      AppendDecimal(&narrow, v, width);
      std::u16string wide = u"<";
      AppendDecimal(&wide, v, width);
      EXPECT_EQ(wide, AsciiToUtf16(narrow)) << v << " " << width;
    }
  }
}

TEST(NumberWriting, Utf16DecimalCoversTheSigned64BitRange) {
  const int64_t values[] = {int64_t(INT32_MAX) + 1,
                            int64_t(INT32_MIN) - 1,
                            1000000000000,
                            -9876543210,
                            INT64_MAX,
                            INT64_MIN};
  for (int64_t v : values) {
    for (int width : {1, 21}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*lld", width, static_cast<long long>(v));
      std::u16string text = u"<";
      AppendDecimal(&text, v, width);
      EXPECT_EQ(text, u"<" + AsciiToUtf16(expected)) << v << " " << width;
    }
  }
}

TEST(NumberWriting, PutDigitsMatchesPrintfInBothBases) {
  const uint32_t values[] = {0, 1, 9, 10, 15, 16, 99, 100, 0xABCDEF, 4000000000u, UINT32_MAX};
  for (uint32_t v : values) {
    struct {
      uint32_t base;
      bool upper;
      const char* format;
    } forms[] = {{10, false, "%u"}, {16, false, "%x"}, {16, true, "%X"}};
    for (const auto& f : forms) {
      char expected[16];
      std::snprintf(expected, sizeof expected, f.format, unsigned(v));
      // The units past the returned count stay untouched.
      char16_t out[12];
      std::fill(std::begin(out), std::end(out), u'#');
      size_t n = PutDigits(out, v, f.base, f.upper);
      EXPECT_EQ(std::u16string(out, n), AsciiToUtf16(expected)) << v << " " << f.format;
      EXPECT_EQ(out[n], u'#') << v;
    }
    std::u16string appended = u"pid";
    AppendUnsigned(&appended, v);
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "pid%u", unsigned(v));
    EXPECT_EQ(appended, AsciiToUtf16(decimal));
  }
}

// Every byte in both cases and both widths of unit, against printf, and
// nothing written past the pair.
TEST(NumberWriting, PutHexPairMatchesPrintfForEveryByte) {
  for (unsigned b = 0; b < 256; ++b) {
    for (bool upper : {false, true}) {
      char expected[4];
      std::snprintf(expected, sizeof expected, upper ? "%02X" : "%02x", b);
      char narrow[3] = {'#', '#', '#'};
      PutHexPair(narrow, uint8_t(b), upper);
      EXPECT_EQ(std::string(narrow, 2), expected) << b;
      EXPECT_EQ(narrow[2], '#') << b;
      char16_t wide[3] = {u'#', u'#', u'#'};
      PutHexPair(wide, uint8_t(b), upper);
      EXPECT_EQ(std::u16string(wide, 2), AsciiToUtf16(expected)) << b;
      EXPECT_EQ(wide[2], u'#') << b;
    }
  }
}

TEST(NumberWriting, PutFixedDecimalKeepsTheLastDigits) {
  struct {
    uint32_t value;
    int width;
    const char16_t* expected;
  } cases[] = {
      {0, 2, u"00"},          {7, 2, u"07"},    {59, 2, u"59"},     {123, 2, u"23"},
      {5, 3, u"005"},         {999, 3, u"999"}, {1601, 4, u"1601"}, {30827, 4, u"0827"},
      {123456, 6, u"123456"}, {42, 0, u""},
  };
  for (const auto& c : cases) {
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    PutFixedDecimal(out, c.value, c.width);
    EXPECT_EQ(std::u16string(out, size_t(c.width)), c.expected) << c.value << " " << c.width;
    EXPECT_EQ(out[c.width], u'#') << c.value;
  }
}

TEST(NumberReading, HexDigitValueOfEveryUnit) {
  const char* const kDigits = "0123456789abcdef";
  for (char32_t c = 0; c < 0x10000; ++c) {
    int expected = -1;
    for (int d = 0; d < 16; ++d) {
      if (c == char32_t(kDigits[d]) || (d >= 10 && c == char32_t(kDigits[d] - 'a' + 'A')))
        expected = d;
    }
    ASSERT_EQ(HexDigitValue(c), expected) << unsigned(c);
  }
  // Beyond the basic plane too: a code point whose low bits spell a digit.
  EXPECT_EQ(HexDigitValue(char32_t(0x10041)), -1);
}

}  // namespace
}  // namespace pvx
