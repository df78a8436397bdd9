#include "base/text.h"

#include <gtest/gtest.h>

#include "base/number.h"

namespace pvx {
namespace {

TEST(TextTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsFoldAZ(u"C:\\Dir\\App.EXE", u"c:\\dir\\app.exe"));
  EXPECT_FALSE(EqualsFoldAZ(u"\u00C9", u"\u00E9"));  // no folding outside A-Z
  EXPECT_FALSE(EqualsFoldAZ(u"[", u"{"));            // '[' is 'Z'+1, not a letter
  EXPECT_FALSE(EqualsFoldAZ(u"app.exe", u"app.ex"));
  EXPECT_TRUE(EqualsFoldAZ(u"", u""));
}

// Exactly 62 code points pass, and none at the edges of the three ranges
// or beyond ASCII.
TEST(TextTest, LetterOrDigitIsAsciiOnly) {
  std::u16string passed;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (IsAsciiLetterOrDigit(c)) passed.push_back(char16_t(c));
  }
  EXPECT_EQ(passed, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_FALSE(IsAsciiLetterOrDigit(U'\U0001D400'));
}

TEST(TextTest, Utf8RoundTripsAndReplacesLoneSurrogates) {
  // The characters take one, two, three and four UTF-8 bytes in turn; the last is a surrogate pair
  // in UTF-16.
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xEF\xBF\xBDx");
  std::u16string back;
  ASSERT_TRUE(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80", &back));
  EXPECT_EQ(back, u"a\u00E9\U0001F600");
}

TEST(TextTest, Utf8RejectsMalformedBytes) {
  // In order: a lead byte cut short, overlong two- and three-byte forms, an encoded surrogate, a
  // value above U+10FFFF, a stray continuation byte, and a truncated sequence after a valid
  // letter.
  for (const char* bad : {"\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80",
                          "\x80", "a\xE4\xB8"}) {
    // Starting with text proves that failure clears the output, even when a valid letter came
    // first.
    std::u16string out = u"stale";
    EXPECT_FALSE(Utf8ToUtf16(bad, &out)) << bad;
    EXPECT_TRUE(out.empty());
  }
}

TEST(TextTest, LenientUtf8ReplacesEachIllFormedSequence) {
  struct Case {
    std::string in;
    std::u16string want;
  };
  // E4 B8 is a valid beginning cut short, so the two bytes give one U+FFFD. ED cannot be followed
  // by A0, nor can C0 start a sequence, so there each byte gives its own.
  const Case cases[] = {
      {"abc", u"abc"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF", u"\uFFFD"},
      {"\xE4\xB8", u"\uFFFD"},
      {"\xE4\xB8x", u"\uFFFDx"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate is not UTF-8
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16Lenient(c.in), c.want);
}

TEST(NumberTest, ReadsDecimalLikeWcstol) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"1500", 1500},
      {u"  \t42x", 42},
      {u"+7", 7},
      {u"-1", -1},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-99999999999999999999", INT32_MIN},
      {u"0x10", 0},
  };
  // Reading stops at the first non-digit, so "0x10" gives 0 from its leading zero.
  for (const auto& c : cases) EXPECT_EQ(ReadDecimalClamped(c.text), c.value);
}

TEST(NumberTest, Decimal64ClampsToTheSigned64BitRange) {
  struct Case {
    std::u16string text;
    int64_t value;
  } cases[] = {
      {u" \t-42x", -42},
      {u"+7", 7},
      {u"abc", 0},
      {u"4294967297", 4294967297},  // past 32 bits: kept whole
      {u"-2147483649", -2147483649LL},
      {u"9223372036854775807", INT64_MAX},
      {u"9223372036854775808", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"-99999999999999999999999", INT64_MIN},
      {u"99999999999999999999999", INT64_MAX},
      // Twenty digits whose product with ten would wrap 64 bits.
      {u"20000000000000000000", INT64_MAX},
      {u"-20000000000000000000", INT64_MIN},
  };
  // Wrapped to 64 bits, 20000000000000000000 would become 1553255926290448384, a plausible
  // positive number, so an overflow check made after multiplying could miss it.
  for (const auto& c : cases) EXPECT_EQ(ReadDecimalClamped64(c.text), c.value);
}

TEST(SameText, ComparesZeroTerminatedTextsExactly) {
  struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"", u"", true},
      {u"file", u"file", true},
      {u"file", u"File", false},
      {u"file", u"files", false},
      {u"files", u"file", false},
      {u"", u"x", false},
      {u"\u4e2d", u"\u4e2d", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
  }
}

}  // namespace
}  // namespace pvx
