// Texts and container bytes under the configuration key, checked against
// an independent MARS implementation.
#include "config/config_cipher.h"

#include <crypto++/mars.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pvx::config {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Utf16Le(std::u16string_view text) {
  Bytes b;
  for (char16_t c : text) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  return b;
}

// The reference: whole blocks through the independent implementation.
Bytes ReferenceEncipher(Bytes bytes) {
  CryptoPP::MARS::Encryption enc;
  enc.UncheckedSetKey(reinterpret_cast<const uint8_t*>(ConfigKey().data()), 36,
                      CryptoPP::g_nullNameValuePairs);
  for (size_t off = 0; off + 16 <= bytes.size(); off += 16) enc.ProcessBlock(&bytes[off]);
  return bytes;
}

TEST(ConfigCipherTest, KeyIsThirtySixCharacters) { EXPECT_EQ(ConfigKey().size(), 36u); }

TEST(ConfigCipherTest, EnciphersWholeBlocksOnlyAndRoundTrips) {
  struct Case {
    std::u16string text;
    size_t plain_tail_units;
  };
  const Case cases[] = {
      {u"", 0},         {u"abcdefg", 7},  // 14 bytes: no whole block
      {u"abcdefgh", 0}, {u"abcdefghi", 1}, {u"abc_zvbrowser_ie_dg|abc_wexo_pg|null", 4},
  };
  for (const Case& c : cases) {
    Bytes reference = ReferenceEncipher(Utf16Le(c.text));
    std::u16string enc = EncryptString(c.text);
    Bytes got = Utf16Le(enc);
    // The cipher may produce a zero unit, which ends the text; compare up to it.
    ASSERT_LE(got.size(), reference.size());
    EXPECT_EQ(got, Bytes(reference.begin(), reference.begin() + got.size()));
    if (got.size() == reference.size()) {
      EXPECT_EQ(DecryptString(enc), c.text);
    }
    EXPECT_EQ(enc.substr(enc.size() - std::min(enc.size(), c.plain_tail_units)),
              c.text.substr(c.text.size() - c.plain_tail_units));
  }
  EXPECT_EQ(EncryptString(u"abcdefg"), u"abcdefg");
  EXPECT_NE(EncryptString(u"abcdefgh"), u"abcdefgh");
}

TEST(ConfigCipherTest, ContainerIsTwoBytesPerUnitWhateverTheCipherProduces) {
  // Find a text whose first block enciphers to a zero unit: the container
  // must still hold every byte.
  std::u16string doc;
  for (uint32_t seed = 1; doc.empty(); ++seed) {
    ASSERT_LT(seed, 1000000u) << "no block with a zero unit found";
    std::u16string probe = std::u16string(1, char16_t(0x4000 + (seed >> 16))) +
                           std::u16string(1, char16_t(seed)) + u"<TNConfig></TNConfig>";
    if (probe[1] == 0) continue;
    Bytes enc = EncodeContainer(probe);
    for (size_t i = 0; i + 1 < 32; i += 2)
      if (enc[i] == 0 && enc[i + 1] == 0) doc = probe;
  }
  Bytes file = EncodeContainer(doc);
  EXPECT_EQ(file.size(), doc.size() * 2);
  EXPECT_EQ(file, ReferenceEncipher(Utf16Le(doc)));
  EXPECT_EQ(DecodeContainer(file, u"</TNConfig>"), std::optional<std::u16string>(doc));
}

TEST(ConfigCipherTest, DecodeContainerCutsAtTheEndTagOrFails) {
  const std::u16string doc = u"<?xml?>\n<BrowserConfig>\n\t<A>1</A>\n</BrowserConfig>";
  struct Case {
    Bytes file;
    std::u16string end_tag;
    std::optional<std::u16string> want;
  };
  Bytes with_tail = ReferenceEncipher(Utf16Le(doc + u"\ntrailing"));
  Bytes odd = Utf16Le(u"<T></T>");  // 14 bytes: plain, no whole block
  odd.push_back('!');               // odd length: a unit 0x0021
  const Case cases[] = {
      {with_tail, u"</BrowserConfig>", doc},
      {with_tail, u"</browserconfig>", std::nullopt},
      {with_tail, u"</TNConfig>", std::nullopt},
      {ReferenceEncipher(Utf16Le(doc)), u"</BrowserConfig>", doc},
      {Bytes(with_tail.begin(), with_tail.begin() + 40), u"</BrowserConfig>", std::nullopt},
      {Utf16Le(u"<T></T>"), u"</T>", u"<T></T>"},  // shorter than a block: plain
      {odd, u"</T>", u"<T></T>"},
      {Bytes{}, u"</T>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeContainer(c.file, c.end_tag), c.want);
  // The odd byte is read as a unit of its own.
  EXPECT_EQ(DecodeContainer(odd, u"!"), std::optional<std::u16string>(u"<T></T>!"));
}

// Long files are read a few kilobytes at a time: an end tag across such a
// boundary, a zero unit far in, an odd length and near-misses of the tag.
TEST(ConfigCipherTest, DecodeContainerReadsLongFilesWhole) {
  auto filler = [](size_t units) {
    std::u16string f(units, u'x');
    for (size_t i = 0; i < units; i += 7) f[i] = char16_t(0x4E00 + i % 300);
    return f;
  };
  const std::u16string tag = u"</TNConfig>";
  struct Case {
    std::u16string text;
    std::optional<std::u16string> want;
  };
  std::vector<Case> cases;
  for (size_t before : {2043u, 2045u, 2048u, 4090u}) {  // around 4096 and 8192 bytes
    std::u16string doc = filler(before) + tag;
    cases.push_back({doc + filler(3000), doc});
  }
  std::u16string near = filler(3001) + u"</TNConfi</TNConfig<</TNConfig>";
  cases.push_back({near + u"tail", near});
  std::u16string zero_first = filler(3000);
  zero_first[2999] = 0;
  cases.push_back({zero_first + tag, std::nullopt});  // the text ends at the zero
  cases.push_back({filler(5000) + tag + u'\0' + filler(9), filler(5000) + tag});
  cases.push_back({filler(6000), std::nullopt});
  for (const Case& c : cases) {
    Bytes file = ReferenceEncipher(Utf16Le(c.text));
    EXPECT_EQ(DecodeContainer(file, tag), c.want) << c.text.size() << " units";
  }
  // Odd length past the first piece: the last byte is a unit of its own,
  // whatever the bytes before it in the file were.
  std::u16string doc = std::u16string(2100, u'\u4E2D') + u"<T></T>";
  Bytes odd = ReferenceEncipher(Utf16Le(doc));
  odd.push_back('!');
  EXPECT_EQ(DecodeContainer(odd, u"!"), std::optional<std::u16string>(doc + u"!"));
}

}  // namespace
}  // namespace pvx::config
