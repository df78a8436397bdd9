#include "env/version_text.h"

#include <gtest/gtest.h>

#include "base/number.h"
#include "base/version_path.h"

namespace pvx::env {
namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

TEST(VersionTextTest, ScanFourNumbers) {
  struct Case {
    std::u16string text;
    int converted;
    std::array<int32_t, 4> numbers;
  };
  const Case cases[] = {
      {u"1.2.3.4", 4, {1, 2, 3, 4}},
      {u"1.2.3", 3, {1, 2, 3, -1}},
      {u"1.2.3.4.5", 4, {1, 2, 3, 4}},  // the rest is ignored
      {u"1.2.3.x", 3, {1, 2, 3, -1}},
      {u"-1.0.0.0", 4, {-1, 0, 0, 0}},
      {u"+5.-6.+7.-0", 4, {5, -6, 7, 0}},
      {u" 5. 6.\t7.\n8", 4, {5, 6, 7, 8}},  // blanks before each number
      {u"\u3000"
       u"1.\u00a0"
       u"2.\u2000"
       u"3.\u205f"
       u"4",
       4,
       {1, 2, 3, 4}},
      {u"\u0085"
       u"1.2.3.4",
       0,
       {-1, -1, -1, -1}},                   // not a blank to the scan
      {u"5 .1.1.1", 1, {5, -1, -1, -1}},    // "." must follow at once
      {u"- 5.1.1.1", 0, {-1, -1, -1, -1}},  // nothing between sign and digits
      {u"-.1.1.1", 0, {-1, -1, -1, -1}},
      {u"1..1.1", 1, {1, -1, -1, -1}},
      {u"", 0, {-1, -1, -1, -1}},
      {u"   ", 0, {-1, -1, -1, -1}},
      {u"abc", 0, {-1, -1, -1, -1}},
      {u"00012.1.1.1x", 4, {12, 1, 1, 1}},
      {u"\uff11.2.3.4", 0, {-1, -1, -1, -1}},  // only ASCII digits
      // Beyond 32 bits the value keeps its low 32 bits.
      {u"2147483647.2147483648.4294967295.4294967296", 4, {2147483647, -2147483647 - 1, -1, 0}},
      {u"-2147483649.99999999999999999999.18446744073709551617.-4294967297",
       4,
       {2147483647, 1661992959, 1, -1}},
  };
  for (const Case& c : cases) {
    ScannedVersion scan = ScanFourNumbers(c.text);
    EXPECT_EQ(scan.converted, c.converted) << Narrow(c.text);
    EXPECT_EQ(scan.numbers, c.numbers) << Narrow(c.text);
  }
}

TEST(VersionTextTest, CompareVersionStrings) {
  struct Case {
    std::u16string a, b;
    int order;
  };
  const Case cases[] = {
      {u"2.0.1.5", u"2.0.1.4", 1},
      {u"2.0.1.4", u"2.0.1.5", -1},
      {u"2.0.1.4", u"2.0.1.4", 0},
      {u"1.9", u"2.0", -1},
      {u"10.0", u"9.9", 1},     // numbers, not text
      {u"1.2", u"1.2.0.0", 0},  // missing components are 0
      {u"", u"", 0},
      {u"", u"0.0", 0},
      {u"", u"1", -1},
      {u"", u"-1", 1},
      {u"1.2a", u"1.2", 0},  // digits up to the first other character
      {u"1. 2", u"1.2", 0},
      {u"1.x", u"1.0", 0},
      // The third component: a 0 against a different number is older.
      {u"3.0.5.0", u"3.0.0.9", -1},
      {u"3.0.0.9", u"3.0.5.0", -1},
      {u"3.0.5.0", u"3.0.4.9", 1},
      {u"3.0.0.1", u"3.0.0.0", 1},  // equal third components go on
      {u"3.0", u"3.0.5", -1},       // missing third component reads as 0
      {u"3.0.5", u"3.0", -1},
      // The rule is for the third component only.
      {u"3.0.5.0", u"3.0.5.7", -1},
      {u"3.0.5.7", u"3.0.5.0", 1},
      {u"0.5", u"0.0", 1},
      {u"99999999999.0", u"2147483647.1", -1},  // reads clamp to 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.order) << Narrow(c.a) << " vs " << Narrow(c.b);
  }
  // Started deeper, the rule applies where the depth reaches 2.
  EXPECT_EQ(CompareVersionStrings(u"5", u"0", 2), -1);
  EXPECT_EQ(CompareVersionStrings(u"5", u"0", 1), 1);
}

TEST(VersionTextTest, LongTextsCompareWithoutDeepRecursion) {
  std::u16string many;
  for (int i = 0; i < 200000; ++i) many += u"1.";
  EXPECT_EQ(CompareVersionStrings(many, many), 0);
  EXPECT_EQ(CompareVersionStrings(many + u"2", many + u"1"), 1);
}

TEST(VersionTextTest, IsProductVersionNewerReadsCommasAsDots) {
  EXPECT_TRUE(IsProductVersionNewer(u"2, 0, 3, 1", u"2.0.3.0"));
  EXPECT_FALSE(IsProductVersionNewer(u"2, 0, 3, 1", u"2.0.3.1"));
  EXPECT_TRUE(IsProductVersionNewer(u"2.0.3.2", u"2,0,3,1"));
  EXPECT_FALSE(IsProductVersionNewer(u"", u"0.0.0.1"));
  EXPECT_FALSE(IsProductVersionNewer(u"", u""));
  EXPECT_TRUE(IsProductVersionNewer(u"", u"-1"));
}

// The path the product version is read under: each half of the
// translation entry padded to four lower-case digits.
TEST(VersionTextTest, ProductVersionPathPadsEachHalfToFourDigits) {
  auto key = [](uint16_t language, uint16_t code_page) {
    return StringFileInfoPath(language, code_page, u"ProductVersion");
  };
  EXPECT_EQ(key(0x0409, 0x04B0), u"\\StringFileInfo\\040904b0\\ProductVersion");
  EXPECT_EQ(key(0x0007, 0x03A8), u"\\StringFileInfo\\000703a8\\ProductVersion");
  EXPECT_EQ(key(0, 0), u"\\StringFileInfo\\00000000\\ProductVersion");
  EXPECT_EQ(key(0xFFFF, 0xABCD), u"\\StringFileInfo\\ffffabcd\\ProductVersion");
}

// The decimal text the version and unique-time exports push.
TEST(VersionTextTest, DecimalText) {
  auto decimal = [](int64_t value) {
    std::u16string text;
    AppendDecimal(&text, value);
    return text;
  };
  EXPECT_EQ(decimal(0), u"0");
  EXPECT_EQ(decimal(-1), u"-1");
  EXPECT_EQ(decimal(INT32_MIN), u"-2147483648");
  EXPECT_EQ(decimal(INT64_MAX), u"9223372036854775807");
  EXPECT_EQ(decimal(INT64_MIN), u"-9223372036854775808");
}

}  // namespace
}  // namespace pvx::env
