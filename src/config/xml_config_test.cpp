// The configuration documents: defaults, items read and written, the
// printed layout, element lookup, nesting bound and percent-decoding.
#include "config/xml_config.h"

#include <gtest/gtest.h>

// The parser as it reports faults by throwing, under a name of its own, to
// judge the library's parses against.
#define rapidxml reference_rapidxml
#include <rapidxml.hpp>
#undef rapidxml

namespace pvx::config {
namespace {

// Stands in for the ANSI code page: marks its output so the test sees
// which decoder ran.
std::u16string FakeAnsi(std::string_view bytes) {
  std::u16string out = u"ansi:";
  // Going through uint8_t keeps a byte from 0x80 up from being sign-extended: 0xB0 becomes U+00B0,
  // not U+FFB0.
  for (char c : bytes) out.push_back(char16_t(uint8_t(c)));
  return out;
}

// Wraps the items in a root element under the same declaration that PrintDocument writes. The
// declaration names GB2312, yet the tests here put UTF-8 bytes under it.
std::string Doc(const std::string& root, const std::string& items) {
  return "<?xml version='1.0' encoding='GB2312' ?>\n<" + root + ">" + items + "</" + root + ">\n";
}

TEST(XmlConfigTest, DefaultsAreWrittenInByteOrderOfNames) {
  // AutoStart, SetDefault and the check entries do not show up in the default browser document,
  // though the type holds them.
  EXPECT_EQ(PrintDocument(CBrowserConfig()),
            "<?xml version='1.0' encoding='GB2312' ?>\n"
            "<BrowserConfig>\n"
            "\t<BrowserType>0</BrowserType>\n"
            "\t<KeepDefaultBrowser>false</KeepDefaultBrowser>\n"
            "</BrowserConfig>\n");
  // Byte order puts capitals before small letters, so TNVersion precedes Tn: 'N' is 0x4E and 'n'
  // is 0x6E. An empty text such as HomePage is printed as a self-closed element.
  EXPECT_EQ(PrintDocument(CTnConfig()),
            "<?xml version='1.0' encoding='GB2312' ?>\n"
            "<TNConfig>\n"
            "\t<HomePage/>\n"
            "\t<MainTn>zvup</MainTn>\n"
            "\t<SearchEntryEnabled>true</SearchEntryEnabled>\n"
            "\t<SearchType>tn</SearchType>\n"
            "\t<TNVersion>2.0.0</TNVersion>\n"
            "\t<Tn>zvup_ie_dg|zvup_wexo_pg|null</Tn>\n"
            "\t<Wexo77EntryEnabled>true</Wexo77EntryEnabled>\n"
            "\t<Wexo77Type>tn</Wexo77Type>\n"
            "\t<ZorviEntryEnabled>false</ZorviEntryEnabled>\n"
            "\t<ZorviType>tn</ZorviType>\n"
            "</TNConfig>\n");
}

TEST(XmlConfigTest, EntitiesAndNonAsciiSurviveAWriteAndARead) {
  CTnConfig written;
  written.HomePage = u"http://a.example/?x=1&y=<2>'\"\u4E2D";
  // The default of Tn is not empty, so reading back an empty text shows that `<Tn/>` overwrites
  // the default rather than being skipped.
  written.Tn = u"";
  std::string text = PrintDocument(written);
  EXPECT_NE(text.find("&amp;y=&lt;2&gt;&apos;&quot;\xE4\xB8\xAD</HomePage>"), std::string::npos);
  EXPECT_NE(text.find("\t<Tn/>\n"), std::string::npos);
  CTnConfig read;
  ASSERT_TRUE(ApplyDocument(text, &read));
  EXPECT_EQ(read.HomePage, written.HomePage);
  EXPECT_EQ(read.Tn, u"");

  // A reference to code 0 ends the text there, so that what is read can be
  // written and read back whole.
  for (const char* zero : {"&#0;", "&#x;", "&#x0;"}) {
    SCOPED_TRACE(zero);
    CTnConfig held;
    // The Tn element behind the cut text shows that the zero reference ends just its own element's
    // text: "cd" is lost, but the parse goes on and "t" is still read.
    ASSERT_TRUE(ApplyDocument(
        std::string("<TNConfig><HomePage>ab") + zero + "cd</HomePage><Tn>t</Tn></TNConfig>",
        &held));
    EXPECT_EQ(held.HomePage, u"ab");
    EXPECT_EQ(held.Tn, u"t");
    CTnConfig again;
    // Comparing the two printed documents checks the printed items together, without naming them
    // one by one.
    ASSERT_TRUE(ApplyDocument(PrintDocument(held), &again));
    EXPECT_EQ(PrintDocument(again), PrintDocument(held));
  }
  EXPECT_EQ(FindXmlItem("<a><b>x&#0;y</b></a>", u"a\\b"), std::u16string(u"x"));
}

TEST(XmlConfigTest, BrowserItemsAndFlags) {
  CBrowserConfig c;
  ASSERT_TRUE(ApplyDocument(
      Doc("BrowserConfig",
          "<autostart>True</autostart><SetDefault>1</SetDefault><KeepDefaultBrowser>true"
          "</KeepDefaultBrowser><BrowserType> -12x</BrowserType><Check1>1|0|x|%E4%B8%AD</Check1>"
          "<Check2>1||x|y|z</Check2><Unknown>v</Unknown>"),
      &c));
  // The element was written "autostart" with the value "True", so both the item name and the flag
  // word match without regard to letter case.
  EXPECT_TRUE(c.AutoStart);
  EXPECT_FALSE(c.SetDefault) << "only TRUE counts in the browser document";
  EXPECT_FALSE(c.KeepDefaultBrowser) << "read only under the browser's spelling";
  // The number is read from " -12x": the blank is skipped, the sign is taken, and reading stops at
  // the "x".
  EXPECT_EQ(c.BrowserType, -12);
  EXPECT_EQ(c.Check1.field1, u"1");
  EXPECT_EQ(c.Check1.field2, u"0");
  EXPECT_EQ(c.Check1.field3, u"x");
  // The escapes in a check field stay as written; loading the document does not percent-decode
  // them.
  EXPECT_EQ(c.Check1.field4, u"%E4%B8%AD");
  EXPECT_EQ(c.Check2.field1, u"1");
  // Empty pieces between bars are dropped, so "1||x|y|z" yields four pieces and "x" moves up to
  // the second field.
  EXPECT_EQ(c.Check2.field2, u"x");
  EXPECT_EQ(c.Check2.field3, u"y");
  EXPECT_EQ(c.Check2.field4, u"z");

  CBrowserConfig k;
  ASSERT_TRUE(
      ApplyDocument(Doc("BrowserConfig", "<KeepDefaultBrower>TRUE</KeepDefaultBrower>"), &k));
  EXPECT_TRUE(k.KeepDefaultBrowser);
  EXPECT_NE(PrintDocument(k).find("<KeepDefaultBrowser>true</KeepDefaultBrowser>"),
            std::string::npos);
}

TEST(XmlConfigTest, ChannelItemsAndFlags) {
  CTnConfig c;
  ASSERT_TRUE(ApplyDocument(
      Doc("AnyRoot",
          "<searchentryenabled>1</searchentryenabled><Wexo77EntryEnabled>yes</Wexo77EntryEnabled>"
          "<ZorviEntryEnabled>TrUe</ZorviEntryEnabled><TN>abc_zvbrowser</TN><maintn></maintn>"
          "<Wexo77Type>from</Wexo77Type><HomePage>h<b>inner</b></HomePage>"),
      &c));
  // This flag is already true by default, so the check shows that "1" does not clear it. "yes"
  // does clear the next one, which also starts out true.
  EXPECT_TRUE(c.SearchEntryEnabled);
  EXPECT_FALSE(c.Wexo77EntryEnabled);
  EXPECT_TRUE(c.ZorviEntryEnabled);
  EXPECT_EQ(c.Tn, u"abc_zvbrowser");
  // An empty element is applied as an empty text and replaces the default "zvup".
  EXPECT_EQ(c.MainTn, u"");
  EXPECT_EQ(c.Wexo77Type, u"from");
  EXPECT_EQ(c.HomePage, u"h") << "an element's value is its first text";
  // The document has no such item, so the default stays. The root was named "AnyRoot", which did
  // not stop the items from being applied.
  EXPECT_EQ(c.TNVersion, u"2.0.0");
}

TEST(XmlConfigTest, ShortCheckEntryStopsTheLoadAfterItsFields) {
  struct Case {
    std::string value;
    CheckSpec want;
  };
  // Fewer than three nonempty pieces make an entry short. "||a||" counts as one piece, because the
  // empty ones around it are dropped.
  const Case cases[] = {{"1|0", {u"1", u"0", u"", u""}},
                        {"a", {u"a", u"", u"", u""}},
                        {"", {u"", u"", u"", u""}},
                        {"||a||", {u"a", u"", u"", u""}}};
  for (const Case& c : cases) {
    CBrowserConfig b;
    EXPECT_FALSE(
        ApplyDocument(Doc("BrowserConfig", "<SetDefault>false</SetDefault><Check1>" + c.value +
                                               "</Check1><AutoStart>true</AutoStart>"),
                      &b))
        << c.value;
    // SetDefault starts out true, so false here can have come only from the item in front of the
    // short entry.
    EXPECT_FALSE(b.SetDefault) << "items before the entry stay applied";
    EXPECT_FALSE(b.AutoStart) << "items after it are not applied";
    // The pieces that were found are stored even though the load reports failure; the fields
    // without a piece are empty.
    EXPECT_EQ(b.Check1.field1, c.want.field1);
    EXPECT_EQ(b.Check1.field2, c.want.field2);
    EXPECT_EQ(b.Check1.field3, c.want.field3);
  }
  CBrowserConfig three;
  // Three pieces are enough for the load to succeed, and the fourth field is then left empty.
  EXPECT_TRUE(ApplyDocument(Doc("BrowserConfig", "<Check2>a|b|c</Check2>"), &three));
  EXPECT_EQ(three.Check2.field3, u"c");
  EXPECT_EQ(three.Check2.field4, u"");
}

TEST(XmlConfigTest, BadDocumentsFailAndKeepWhatWasThere) {
  const std::string deep = std::string(5000, '<') + "a>";
  std::string nested;
  // rapidxml descends by recursion, one step for each open element, so a text this deep has to be
  // turned away by the nesting bound before the parser sees it.
  for (int i = 0; i < 100000; ++i) nested += "<a>";
  // The cases fail in different ways: elements left open, a text with no markup, too deep a
  // nesting, an attribute value whose quote is not closed, and a character reference beyond
  // U+10FFFF.
  const std::string cases[] = {
      "<BrowserConfig><AutoStart>true</AutoStart>",  // unterminated
      "<BrowserConfig><AutoStart>true</AutoStart",   // cut inside a tag
      "not xml at all",
      nested,
      deep,
      "<BrowserConfig><AutoStart a=\"1>true</AutoStart></BrowserConfig>",
      "<BrowserConfig><AutoStart>&#xFFFFFFFF;</AutoStart></BrowserConfig>",
  };
  for (const std::string& text : cases) {
    CBrowserConfig c;
    EXPECT_FALSE(ApplyDocument(text, &c)) << text.substr(0, 60);
    // The first two cases hold a readable AutoStart of "true" ahead of the damage. It must stay
    // false, so items may be applied only once the whole text has parsed.
    EXPECT_FALSE(c.AutoStart);
    EXPECT_TRUE(c.SetDefault);
  }
  CBrowserConfig empty;
  EXPECT_TRUE(ApplyDocument("", &empty)) << "no node applies nothing";
  EXPECT_TRUE(ApplyDocument("<?xml version='1.0'?><!-- c -->", &empty));
  // Ill-formed UTF-8 is read with replacement characters.
  CTnConfig bad_utf8;
  EXPECT_TRUE(ApplyDocument("<TNConfig><Tn>a\xFF\xE4\xB8z</Tn></TNConfig>", &bad_utf8));
  // Three bad bytes become two replacement characters: 0xFF gives one, and the cut sequence E4 B8
  // gives one for both of its bytes.
  EXPECT_EQ(bad_utf8.Tn, u"a\uFFFD\uFFFDz");
}

// Every cut and many damaged copies of a document: the library accepts
// exactly what the throwing parser accepts (within the nesting bound), and
// a rejected one leaves the configuration as it was.
TEST(XmlConfigTest, DamagedDocumentsFailAsTheThrowingParserFails) {
  // The sample mixes both kinds of attribute quotes, an entity, a comment, a CDATA section, a
  // processing instruction, an empty element and a character reference, so that the damage lands
  // in many parser states.
  const std::string good = Doc("BrowserConfig",
                               "<AutoStart a='1' b=\"&amp;\">true</AutoStart><!-- c -->"
                               "<SetDefault><![CDATA[x<y]]></SetDefault><?pi x?><E/>&#x41;");
  auto reference_accepts = [](const std::string& text) {
    // The library refuses a text beyond the bound whatever its syntax, so the reference has to
    // apply the same bound first or the two verdicts would differ.
    if (!NestingWithin(text, kMaxNesting)) return false;
    // rapidxml parses in place and expects a zero at the end, so it gets a writable copy with the
    // terminator added. A zero byte inside the text ends the parse there.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    reference_rapidxml::xml_document<> doc;
    try {
      doc.parse<0>(buffer.data());
    } catch (const reference_rapidxml::parse_error&) {
      return false;
    }
    return true;
  };
  std::vector<std::string> damaged;
  // The cuts start at length 0. The empty text is an accepted one, so this list is not made up of
  // failures alone.
  for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  for (size_t at = 0; at < good.size(); ++at) {
    for (char c : {'<', '>', '"', '&', '/', '!', '?', '\0'}) {
      damaged.push_back(good);
      damaged.back()[at] = c;
    }
  }
  int rejected = 0;
  for (const std::string& text : damaged) {
    CBrowserConfig c;
    // Both flags are set opposite to their defaults, so a rejected load that reset the
    // configuration would be noticed as well as one that applied items.
    c.AutoStart = true;
    c.SetDefault = false;
    const bool accepted = reference_accepts(text);
    ASSERT_EQ(ApplyDocument(text, &c), accepted) << text;
    if (!accepted) {
      ++rejected;
      EXPECT_TRUE(c.AutoStart);
      EXPECT_FALSE(c.SetDefault);
      // The lookup must find nothing even where the wanted element stands complete before the
      // damage.
      EXPECT_EQ(FindXmlItem(text, u"BrowserConfig\\AutoStart"), std::nullopt);
    }
  }
  // Guards against an empty test: if few texts were rejected, the checks for rejected ones would
  // hardly have run.
  EXPECT_GT(rejected, 100);
  EXPECT_EQ(FindXmlItem(good, u"BrowserConfig\\AutoStart"), u"true");
}

TEST(XmlConfigTest, NestingIsCountedAsTheParserDescends) {
  // The attribute values contain ">" and "/>", so a count that ignored quotes would end the tag
  // too early or take it for an empty element. `inner` is placed at the deepest level.
  auto nest = [](int n, const std::string& inner = "") {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<a x='>' y=\"/>\">";
    s += inner;
    for (int i = 0; i < n; ++i) s += "</a>";
    return s;
  };
  // The bound is inclusive: ten levels fit a bound of 10, eleven do not.
  EXPECT_TRUE(NestingWithin(nest(10), 10));
  EXPECT_FALSE(NestingWithin(nest(11), 10));
  // Siblings, empty elements and skipped constructs do not deepen it.
  EXPECT_TRUE(NestingWithin(nest(3,
                                 "<b/><b/><!-- <c><c><c><c> --><![CDATA[<c><c><c><c>]]>"
                                 "<?pi <c><c><c><c>?><!DOCTYPE d [<!ELEMENT <c><c><c><c>>]>"),
                            4));
  // A declaration that is not a document type ends at its first '>'.
  EXPECT_FALSE(NestingWithin("<!x [ ><a><a><a> ]>", 2));
  // Quotes are name characters outside attribute values, and a tag the
  // parser accepts is counted however odd it looks.
  const std::string deep_after_odd_name = "<a\"><a'><a<b>" + nest(5);
  // The three odd tags open one level each and nest(5) adds five, which makes 8: too many for a
  // bound of 6, just within 8.
  EXPECT_FALSE(NestingWithin(deep_after_odd_name, 6));
  EXPECT_TRUE(NestingWithin(deep_after_odd_name, 8));
  CTnConfig odd;
  EXPECT_FALSE(ApplyDocument(
      std::string(2000, ' ') +
          [] {
            // If the quote in this name were taken as the start of a value, the tags behind it
            // would pass as quoted text and escape the count.
            std::string s = "<r\">";
            for (int i = 0; i < 100000; ++i) s += "<a>";
            return s;
          }(),
      &odd));
  // Where the parser rejects a tag the count stops: nothing after it is parsed.
  EXPECT_TRUE(NestingWithin("<a b=c>" + nest(20), 1));
  // What follows a zero byte is not parsed.
  EXPECT_TRUE(NestingWithin(std::string("<a>\0<a><a><a>", 13), 1));
}

TEST(XmlConfigTest, FindXmlItemFollowsThePathWithLetterCase) {
  const std::string doc = Doc("BrowserConfig", "<AutoStart>yes</AutoStart><A><B>deep</B></A>");
  struct Case {
    std::u16string path;
    // An empty optional means that no element was found, while an empty text means that one was
    // found without text of its own, as for the path "BrowserConfig".
    std::optional<std::u16string> want;
  };
  // Extra backslashes at the start, middle or end are skipped, and the path has to begin with the
  // root's name. Unlike the items of ApplyDocument, names here must match in letter case.
  const Case cases[] = {
      {u"BrowserConfig\\AutoStart", u"yes"},
      {u"\\\\BrowserConfig\\\\AutoStart\\", u"yes"},
      {u"BrowserConfig\\A\\B", u"deep"},
      {u"BrowserConfig", u""},
      {u"browserconfig\\AutoStart", std::nullopt},
      {u"BrowserConfig\\B", std::nullopt},
      {u"AutoStart", std::nullopt},
      {u"", std::nullopt},
      {u"\\\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindXmlItem(doc, c.path), c.want);
  EXPECT_EQ(FindXmlItem("<a><b>", u"a\\b"), std::nullopt);
}

TEST(XmlConfigTest, PercentDecodeFallsBackToTheAnsiCodePage) {
  struct Case {
    std::u16string in, want;
  };
  // The "ansi:" mark is expected for B0 A1 alone, as B0 cannot start a UTF-8 character. Incomplete
  // or non-hex escapes stay as they are, and a decoded zero ends the text.
  const Case cases[] = {
      {u"", u""},
      {u"%E4%B8%AD", u"\u4E2D"},
      {u"%41%4a", u"AJ"},
      {u"x%4", u"x%4"},
      {u"%zz%", u"%zz%"},
      {u"a%00b", u"a"},
      {u"%B0%A1", u"ansi:\xB0\xA1"},
      {u"%00", u""},
      {u"\u00E9%20", u"\u00E9 "},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in, FakeAnsi), c.want);
  // The result lacks the "ansi:" mark, so an empty input does not take its text from the fallback.
  EXPECT_EQ(DecodeTextBytes("", FakeAnsi), u"");
  EXPECT_EQ(DecodeTextBytes("\xC3\xA9", FakeAnsi), u"\u00E9");
}

}  // namespace
}  // namespace pvx::config
