// The committed container fixtures: each deciphers, under the independent
// implementation, to exactly the UTF-16LE of its XML source, and the
// library's own writer and reader agree with them.
#include <crypto++/mars.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config_cipher.h"
#include "config/portal.h"
#include "config/xml_config.h"

namespace pvx::config {
namespace {

using Bytes = std::vector<uint8_t>;
// 36 characters, used as raw bytes with the hyphens included: a 288-bit key of nine 32-bit words.
constexpr char kDefaultKey[] = "3E19B0C7-82D4-4F1B-9A3E-7D05E1B6C249";

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PVX_CONFIG_FIXTURES) + "/" + name, std::ios::binary);
  // A missing fixture is recorded as a failure but does not stop the test; the caller then gets an
  // empty vector.
  EXPECT_TRUE(in.good()) << name;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Utf16LeOfXml(const std::string& name) {
  Bytes utf8 = ReadFixture(name);
  std::u16string text;
  EXPECT_TRUE(Utf8ToUtf16(std::string(utf8.begin(), utf8.end()), &text));
  Bytes out;
  // Low byte first whatever the host's byte order: u'<' (0x003C) gives 3C 00.
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

Bytes ReferenceDecipher(Bytes bytes, const char* key) {
  CryptoPP::MARS::Decryption mars;
  // The length 36 leaves out the string's terminating zero, which is not part of the key.
  mars.UncheckedSetKey(reinterpret_cast<const uint8_t*>(key), 36, CryptoPP::g_nullNameValuePairs);
  // Only whole blocks are deciphered, and a shorter tail stays as it is. With 40 bytes, the blocks
  // at 0 and 16 are deciphered and the last 8 bytes are returned unchanged.
  for (size_t off = 0; off + 16 <= bytes.size(); off += 16) mars.ProcessBlock(&bytes[off]);
  return bytes;
}

class ConfigFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a build with another key reports
    // skipped tests and not failures.
    if (ConfigKey() != kDefaultKey) GTEST_SKIP() << "fixtures are enciphered under the default key";
  }
};

TEST_F(ConfigFixtureTest, FixturesDecipherToTheirSources) {
  for (const char* name :
       {"browserconfig_defaults", "browserconfig_stamped", "tn_browser", "tn_list", "tn_off"}) {
    EXPECT_EQ(ReferenceDecipher(ReadFixture(std::string(name) + ".bin"), kDefaultKey),
              Utf16LeOfXml(std::string(name) + ".xml"))
        << name;
  }
  // This fixture does decipher under its own key, so its refusal in ChannelFixturesReadBack comes
  // from the key and not from a damaged file.
  EXPECT_EQ(
      ReferenceDecipher(ReadFixture("tn_wrong_key.bin"), "00000000-0000-0000-0000-000000000000"),
      Utf16LeOfXml("tn_wrong_key.xml"));
}

TEST_F(ConfigFixtureTest, WrittenBrowserDocumentsEqualTheGoldenBytes) {
  std::u16string text;
  CBrowserConfig defaults;
  ASSERT_TRUE(Utf8ToUtf16(PrintDocument(defaults), &text));
  EXPECT_EQ(EncodeContainer(text), ReadFixture("browserconfig_defaults.bin"));
  CBrowserConfig stamped;
  stamped.BrowserType = 3;
  stamped.KeepDefaultBrowser = true;
  ASSERT_TRUE(Utf8ToUtf16(PrintDocument(stamped), &text));
  EXPECT_EQ(EncodeContainer(text), ReadFixture("browserconfig_stamped.bin"));
}

TEST_F(ConfigFixtureTest, ChannelFixturesReadBack) {
  struct Case {
    const char* name;
    bool loads;
    std::u16string link;
  };
  const Case cases[] = {
      {"tn_browser.bin", true, u"P/?tn=abc_wexo_pg&bar=1013"},
      {"tn_list.bin", true, u"P/?from=def_wexo_pg&bar=1013"},
      {"tn_off.bin", true, u"P/"},
      {"tn_wrong_key.bin", false, u"P/"},
  };
  for (const Case& c : cases) {
    // Under the wrong key the end tag does not turn up in the deciphered text, so no document
    // comes back.
    std::optional<std::u16string> doc = DecodeContainer(ReadFixture(c.name), u"</TNConfig>");
    ASSERT_EQ(doc.has_value(), c.loads) << c.name;
    // Stays empty when no document was decoded, which must give the bare address. tn_off gives the
    // same link from a document that does load, so the check of `loads` is what tells the two
    // cases apart.
    std::optional<CTnConfig> config;
    if (doc) {
      CTnConfig loaded;
      ASSERT_TRUE(ApplyDocument(Utf16ToUtf8(*doc), &loaded));
      config = NormalizeTnConfig(loaded);
    }
    EXPECT_EQ(PortalLink(u"P/", config), c.link) << c.name;
  }
}

}  // namespace
}  // namespace pvx::config
