// Channel document normalisation and the portal link.
#include "config/portal.h"

#include <gtest/gtest.h>

namespace pvx::config {
namespace {

constexpr std::u16string_view kPortal = u"https://portal.example/";

// Runs the items through the real parser, so elements a test leaves out keep the CTnConfig
// defaults.
CTnConfig Loaded(const std::string& items) {
  CTnConfig c;
  EXPECT_TRUE(ApplyDocument("<TNConfig>" + items + "</TNConfig>", &c));
  return c;
}

TEST(PortalTest, BrowserChannelIsExpandedAndKeepsTheDefaultKeyName) {
  // Wexo77Type and TNVersion are set to values other than the defaults to show that expansion
  // drops them, while the ZorviEntryEnabled switch carries over.
  CTnConfig c = NormalizeTnConfig(
      Loaded("<Tn>abc_zvbrowser</Tn><Wexo77Type>from</Wexo77Type><TNVersion>9</TNVersion>"
             "<ZorviEntryEnabled>true</ZorviEntryEnabled>"));
  // The search and Wexo77 switches are on by default and the document turns on the third, so all
  // three entries are filled.
  EXPECT_EQ(c.Tn, u"abc_ie_dg|abc_wexo_pg|abc_zv_dg");
  EXPECT_EQ(c.MainTn, u"abc");
  EXPECT_EQ(c.Wexo77Type, u"tn");
  EXPECT_EQ(c.TNVersion, u"2.0.0");
  EXPECT_TRUE(c.ZorviEntryEnabled);
  EXPECT_EQ(PortalLink(kPortal, c), u"https://portal.example/?tn=abc_wexo_pg&bar=1013");
}

TEST(PortalTest, EntryListIsCopiedWhole) {
  // The empty MainTn element matters: it overwrites the default "zvup", so normalising has to
  // derive "abc" from Tn.
  CTnConfig source = Loaded(
      "<Tn>abc_ie_dg|def_wexo_pg|null</Tn><MainTn></MainTn>"
      "<Wexo77Type>from</Wexo77Type><HomePage>h</HomePage>");
  CTnConfig dest;
  EXPECT_FALSE(ConvertTnConfig(source, &dest));
  EXPECT_EQ(dest.HomePage, u"h");
  CTnConfig c = NormalizeTnConfig(source);
  EXPECT_EQ(c.MainTn, u"abc");
  // Copying whole keeps the document's own key, hence "from" here and not "tn".
  EXPECT_EQ(PortalLink(kPortal, c), u"https://portal.example/?from=def_wexo_pg&bar=1013");
  // Both suffixes: "_ie_dg" wins, so the text is copied, not expanded.
  CTnConfig both;
  EXPECT_FALSE(ConvertTnConfig(Loaded("<Tn>x_zvbrowser_ie_dg</Tn>"), &both));
  EXPECT_EQ(both.Tn, u"x_zvbrowser_ie_dg");
}

TEST(PortalTest, LinkFallsBackToTheAddressAlone) {
  struct Case {
    std::string items;
    // The text expected after the address; empty means the link is the address alone.
    std::u16string want;
  };
  const Case cases[] = {
      {"<Wexo77EntryEnabled>false</Wexo77EntryEnabled>", u""},
      {"<Tn>abc_ie_dg|null|null</Tn>", u"?tn=null&bar=1013"},
      {"<Tn>abc_ie_dg|def</Tn>", u""},
      {"<Tn>abc</Tn>", u""},
      {"<Tn>a||c</Tn>", u""},
      {"<Tn>a|b c&d|</Tn>", u"?tn=b c&d&bar=1013"},  // nothing is encoded
      {"<Tn>abc_zvbrowser</Tn><Wexo77EntryEnabled>0</Wexo77EntryEnabled>", u""},
  };
  // Each case passes through NormalizeTnConfig, so the last one checks that a switch turned off
  // with "0" survives expansion.
  for (const Case& c : cases) {
    EXPECT_EQ(PortalLink(kPortal, NormalizeTnConfig(Loaded(c.items))),
              std::u16string(kPortal) + c.want)
        << c.items;
  }
  EXPECT_EQ(PortalLink(kPortal, std::nullopt), kPortal);
  // The defaults alone already give a tagged link, unlike the missing configuration above.
  EXPECT_EQ(PortalLink(kPortal, CTnConfig()), u"https://portal.example/?tn=zvup_wexo_pg&bar=1013");
}

}  // namespace
}  // namespace pvx::config
