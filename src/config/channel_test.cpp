// Channel identity rules, with a version resource made of a table.
#include "config/channel.h"

#include <gtest/gtest.h>

#include <map>

#include "base/version_path.h"

namespace pvx::config {
namespace {

// Stands in for a version resource with a map keyed by the full sub-block path. Lookup is exact,
// including letter case, so the resolver tests also depend on how StringSubBlock spells its paths.
class FakeVersion : public VersionStrings {
 public:
  bool has_translation = true;
  // The resolver test's keys spell this pair as 080403a8, so changing either value means changing
  // those keys too.
  uint16_t language = 0x0804, code_page = 0x03A8;
  std::map<std::u16string, std::u16string> values;

  bool FirstTranslation(uint16_t* l, uint16_t* c) const override {
    *l = language;
    *c = code_page;
    // The outputs are filled in even when this is false, so a caller that ignores the result would
    // go on with a usable pair.
    return has_translation;
  }
  std::optional<std::u16string> Query(std::u16string_view sub_block) const override {
    auto it = values.find(std::u16string(sub_block));
    // A missing key gives an empty optional, while a key stored with empty text gives a present,
    // empty value; the resolver treats the two differently for ProductVersion.
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

TEST(ChannelTest, SubBlockNamesPrintEightLowerCaseDigits) {
  EXPECT_EQ(StringFileInfoPath(0x0409, 0x04B0, u"ChannelName"),
            u"\\StringFileInfo\\040904b0\\ChannelName");
  EXPECT_EQ(StringFileInfoPath(0xABCD, 0x0001, u"X"), u"\\StringFileInfo\\abcd0001\\X");
}

TEST(ChannelTest, ResolveChannelNameFollowsTheCandidateOrder) {
  const std::u16string kPlaceholder(kChannelPlaceholder);
  // The resource's pair is (0804, 03a8); the user's language is 0409.
  const std::u16string own = u"\\StringFileInfo\\080403a8\\";
  struct Case {
    const char* what;
    std::map<std::u16string, std::u16string> values;
    std::u16string want;
  };
  // In the third-candidate case the ChannelName under 080404e4 must be ignored, because names are
  // read only under the first translation. Version 3 then wins over 4, since the resource's own
  // language is tried before the user's within code page 1252.
  const Case cases[] = {
      {"real name",
       {{own + u"ChannelName", u"abc_ie_dg"}, {own + u"ProductVersion", u"1"}},
       u"abc_ie_dg"},
      {"case differs from placeholder",
       {{own + u"ChannelName", u"{channelname need to be replaced!}"}},
       u"{channelname need to be replaced!}"},
      {"placeholder with version",
       {{own + u"ChannelName", kPlaceholder}, {own + u"ProductVersion", u"2.1.0.3"}},
       u"All_Official_2.1.0.3"},
      {"placeholder alone", {{own + u"ChannelName", kPlaceholder}}, kPlaceholder},
      {"no strings", {}, u""},
      {"empty name, version under user language",
       {{own + u"ChannelName", u""}, {u"\\StringFileInfo\\040903a8\\ProductVersion", u"2"}},
       u"All_Official_2"},
      {"third candidate: own language, 1252",
       {{u"\\StringFileInfo\\080404e4\\ChannelName", u"hidden"},
        {u"\\StringFileInfo\\080404e4\\ProductVersion", u"3"},
        {u"\\StringFileInfo\\040904e4\\ProductVersion", u"4"}},
       u"All_Official_3"},
      {"fourth candidate: user language, 1252",
       {{u"\\StringFileInfo\\040904e4\\ProductVersion", u"4"}},
       u"All_Official_4"},
      {"empty version value still counts", {{own + u"ProductVersion", u""}}, u"All_Official_"},
  };
  for (const Case& c : cases) {
    FakeVersion v;
    v.values = c.values;
    EXPECT_EQ(ResolveChannelName(v, 0x0409), c.want) << c.what;
  }
  FakeVersion none;
  none.has_translation = false;
  // A real name is stored under the default pair, so the empty result can only come from honouring
  // the failed translation lookup.
  none.values = {{own + u"ChannelName", u"abc"}};
  EXPECT_EQ(ResolveChannelName(none, 0x0409), u"");
}

TEST(ChannelTest, StripTnSuffixCutsAtTheFirstKnownSuffix) {
  struct Case {
    std::u16string tn, want;
  };
  const Case cases[] = {
      {u"abc_zvbrowser_ie_dg", u"abc_zvbrowser"},
      {u"abc_zvbrowser", u"abc"},
      {u"abc", u"(kept)"},
      {u"x_ie_dg_ie_dg", u"x"},
      {u"_ie_dg", u""},
      {u"abc_IE_DG", u"(kept)"},
  };
  for (const Case& c : cases) {
    // The preset text tells an untouched output from one set to empty: "abc" leaves it as it was,
    // while "_ie_dg" replaces it with empty text.
    std::u16string main = u"(kept)";
    StripTnSuffix(c.tn, &main);
    EXPECT_EQ(main, c.want);
  }
}

TEST(ChannelTest, ExpandTnEntriesJoinsThreeFields) {
  EXPECT_EQ(ExpandTnEntries(u"abc", true, true, false), u"abc_ie_dg|abc_wexo_pg|null");
  EXPECT_EQ(ExpandTnEntries(u"zvup", false, false, true), u"null|null|zvup_zv_dg");
  // An empty main identifier does not switch entries off; each is then its suffix alone.
  EXPECT_EQ(ExpandTnEntries(u"", true, true, true), u"_ie_dg|_wexo_pg|_zv_dg");
}

}  // namespace
}  // namespace pvx::config
