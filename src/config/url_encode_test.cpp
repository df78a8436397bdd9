/*
 * Checks UrlEncodeText on short texts covering kept characters, punctuation, control bytes and
 * UTF-8 sequences of two to four bytes, then on a long text where every unit expands.
 */
#include "config/url_encode.h"

#include <gtest/gtest.h>

namespace pvx::config {
namespace {

TEST(UrlEncodeTextTest, KeepsOnlyLettersAndDigits) {
  struct Case {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"a b", u"a%20b"},
      {u"\u00E9", u"%C3%A9"},
      {u"-_.~", u"%2D%5F%2E%7E"},
      {u"Az09", u"Az09"},
      {u"", u""},
      {u"a b.exe", u"a%20b%2Eexe"},
      {u"\u4E2D", u"%E4%B8%AD"},
      {u"\U0001F600", u"%F0%9F%98%80"},
      {u"/?&=%+", u"%2F%3F%26%3D%25%2B"},
      {std::u16string(1, char16_t(0xD83D)), u"%EF%BF%BD"},  // lone surrogate
      {std::u16string(1, u'\x7F') + u'\x01', u"%7F%01"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncodeText(c.in), c.out);
}

TEST(UrlEncodeTextTest, EncodesEveryByteOfALongText) {
  std::u16string in(1023, u'\u00E9');
  // U+00E9 is two UTF-8 bytes and each becomes three units, so 1023 characters give 6138; checking
  // the tail shows the last one is complete.
  std::u16string out = UrlEncodeText(in);
  ASSERT_EQ(out.size(), 1023u * 6);
  EXPECT_EQ(out.substr(out.size() - 6), u"%C3%A9");
}

}  // namespace
}  // namespace pvx::config
