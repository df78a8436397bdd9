// Option strings and filter expressions, case by case.
#include "log/options_filters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pvx::log {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Copies keys and values into strings of their own, since the pointers the set hands out lead into
// `o`, which is gone on return.
Pairs ParsePairs(const std::u16string& text) {
  CLogOption o(text.c_str());
  Pairs p;
  for (uint32_t i = 0; i < o.count(); ++i) p.emplace_back(o.key(i), o.value(i));
  return p;
}

// Keys keep their blanks, while an unquoted value ends at the first one: "a : 1" gives the key "a
// " with an empty value, and the leftover "1" has no colon to make a pair. The unquoted filter
// case loses "&& tag=setup" the same way. Only the first colon splits, so "b:x:y" has the value
// "x:y".
TEST(LogOption, ParsesPairsByTheQuoteAndBlankRules) {
  struct Case {
    std::u16string text;
    Pairs want;
  } cases[] = {
      {u"a:1 b:'x y' d:\"q\"", {{u"a", u"1"}, {u"b", u"x y"}, {u"d", u"q"}}},
      {u"a : 1", {{u"a ", u""}}},
      {u"enable:true path:'C:\\My Logs\\a.log' filter:level>2",
       {{u"enable", u"true"}, {u"path", u"C:\\My Logs\\a.log"}, {u"filter", u"level>2"}}},
      {u"filter:'level>2 && tag=setup'", {{u"filter", u"level>2 && tag=setup"}}},
      {u"filter:level>2 && tag=setup", {{u"filter", u"level>2"}}},
      {u"a:'open b:2", {}},  // a quoted value without its closing quote is dropped
      {u"a:1 trailing", {{u"a", u"1"}}},
      {u"\t a:1\t\tb:x:y", {{u"\t a", u"1"}, {u"b", u"x:y"}}},
      {u"k:'a:b c'", {{u"k", u"a:b c"}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    // The failure message narrows each unit to a char, which stays readable because every case
    // text is ASCII.
    EXPECT_EQ(ParsePairs(c.text), c.want) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(LogOption, LookupsTakeTheFirstPairAndReadValues) {
  CLogOption o(u"a:first a:second b1:1abc bt:'true ' t:true T:TRUE e: x:0");
  EXPECT_EQ(std::u16string(o.GetString(u"a", u"")), u"first");
  EXPECT_EQ(std::u16string(o.GetString(u"A", u"dflt")), u"dflt");
  // A present key with an empty value counts as found, so the fallback is not used.
  EXPECT_EQ(std::u16string(o.GetString(u"e", u"dflt")), u"");
  CLogOption n(u"n:-12x m:x z:'  42'");
  EXPECT_EQ(n.GetInt(u"n", 7), -12);
  // No digits give 0, not the fallback 7, which is kept for an absent key.
  EXPECT_EQ(n.GetInt(u"m", 7), 0);
  EXPECT_EQ(n.GetInt(u"z", 7), 42);
  EXPECT_EQ(n.GetInt(u"absent", 7), 7);
  EXPECT_TRUE(o.GetBool(u"b1", false));
  // The quotes preserve the trailing blank, so the value is not exactly "true" and does not start
  // with '1'.
  EXPECT_FALSE(o.GetBool(u"bt", true));
  EXPECT_TRUE(o.GetBool(u"t", false));
  EXPECT_FALSE(o.GetBool(u"T", true));
  EXPECT_FALSE(o.GetBool(u"e", true));
  EXPECT_FALSE(o.GetBool(u"x", true));
  EXPECT_TRUE(o.GetBool(u"absent", true));
}

TEST(LogOption, KeepsAtMost256PairsAndAppendsBehindItsOwn) {
  std::u16string many;
  // 300 pairs of 4 units make 1200 units, past both the 256-pair and the 1024-unit capacity; the
  // first 1023 units alone spell 256 pairs (255 * 4 + 3).
  for (int i = 0; i < 300; ++i) many += u"k:v ";
  EXPECT_EQ(CLogOption(many.c_str()).count(), 256u);

  CLogOption over(u"path:b.log");
  CLogOption base(u"enable:true path:a.log");
  // `over` now points into the text of `base`, so `base` must stay alive for the lookups below.
  // Both path pairs are kept (1 + 2 = 3), and b.log wins because lookups take the first match.
  over.Append(base);
  EXPECT_EQ(over.count(), 3u);
  EXPECT_EQ(std::u16string(over.GetString(u"path", u"")), u"b.log");
  EXPECT_TRUE(over.GetBool(u"enable", false));
}

TEST(LogOption, RemoveDropsEveryPairOfExactlyThatKey) {
  struct Case {
    std::u16string text;
    bool removed;
    Pairs left;
  } cases[] = {
      {u"path:a enable:1 path:b", true, {{u"enable", u"1"}}},
      {u"Path:a paths:b path :c", false, {{u"Path", u"a"}, {u"paths", u"b"}, {u"path ", u"c"}}},
      {u"filter:level>2 path:x buffer_size:0", true,
       {{u"filter", u"level>2"}, {u"buffer_size", u"0"}}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    CLogOption o(c.text.c_str());
    EXPECT_EQ(o.Remove(u"path"), c.removed) << std::string(c.text.begin(), c.text.end());
    Pairs left;
    for (uint32_t i = 0; i < o.count(); ++i) left.emplace_back(o.key(i), o.value(i));
    EXPECT_EQ(left, c.left) << std::string(c.text.begin(), c.text.end());
    // A null fallback tells "absent" from "empty": a remaining pair would return non-null text.
    EXPECT_EQ(o.GetString(u"path", nullptr), nullptr);
  }
}

// Only level and tag are set because filters read nothing else of a record; `f` must not be null.
bool Accepts(const CLogFilter* f, int level, const char16_t* tag) {
  LogRecord r{};
  r.level = level;
  r.tag = tag;
  return f->Match(&r);
}

std::unique_ptr<CLogFilter> Parse(const std::u16string& s) {
  return std::unique_ptr<CLogFilter>(ParseFilter(s.c_str(), s.size()));
}

// Operators group from the left in the mixed case: (tag=a || level>5) && tag=b refuses level 9
// with tag "a", which a tighter && would accept. A term with an unknown name leaves the decision
// to the other side, yet !(foo=1) is still a filter and accepts nothing. The 17-letter tag is cut
// to 15 units, so it matches the 15-letter item and not its own full spelling.
TEST(ParseFilter, DecidesRecordsAsWritten) {
  struct Probe {
    int level;
    const char16_t* tag;
    bool accepted;
  };
  struct Case {
    std::u16string expression;
    std::vector<Probe> probes;
  } cases[] = {
      {u"level>2", {{3, u"", true}, {2, u"", false}}},
      {u"level>=2", {{2, u"", false}, {3, u"", true}}},
      {u"level<2", {{1, u"", true}, {2, u"", false}, {-5, u"", true}}},
      {u"level=2", {{2, u"", true}, {1, u"", false}, {3, u"", false}}},
      {u"level == 2", {{2, u"", true}, {3, u"", false}}},
      {u"levelx=3", {{3, u"", true}, {4, u"", false}}},
      {u"level>-1", {{0, u"", false}, {1, u"", true}}},  // no sign: the operand reads as 0
      {u"tag=setup",
       {{0, u"setup;", true}, {0, u"x;setup", true}, {0, u"setupx;", false}, {0, u"x;set", false}}},
      {u"tag<setup", {{0, u"setup", true}}},
      {u"tags=a", {{0, u"a", true}, {0, u"b", false}}},
      {u"tag=", {{0, u"", true}, {0, u"a;", true}, {0, u"a;;b", true}, {0, u"a;b", false}}},
      {u"tag=a || level>5 && tag=b",
       {{0, u"b", false}, {9, u"b", true}, {0, u"a;b", true}, {9, u"a", false}}},
      {u"!(tag=setup)", {{0, u"setup;", false}, {0, u"other", true}}},
      {u"!(foo=1)", {{0, u"", false}, {5, u"x", false}}},
      {u"!()", {{0, u"", false}}},
      {u"(level>1)", {{2, u"", true}, {1, u"", false}}},
      {u"  ( (level>1) )  ", {{2, u"", true}, {1, u"", false}}},
      {u"foo=1 && level>1", {{2, u"", true}, {1, u"", false}}},
      {u"foo=1 || level>1", {{2, u"", true}, {1, u"", false}}},
      {u"tag=abcdefghijklmnopq", {{0, u"abcdefghijklmnopq", false}, {0, u"abcdefghijklmno", true}}},
      {u"(tag=a || tag=b) && level<3", {{1, u"b", true}, {4, u"a", false}, {1, u"c", false}}},
      // Items are compared whole: a ';' in the filter's tag matches no item.
      {u"tag=a;b", {{0, u"a;b", false}, {0, u"x;a;b;", false}, {0, u"a", false}}},
      {u"tag=;", {{0, u";", false}, {0, u";;", false}, {0, u"", false}}},
      {u"tag=a;", {{0, u"a;", false}, {0, u"a", false}}},
  };
  for (const Case& c : cases) {
    auto f = Parse(c.expression);
    // Stops the whole test on null, because the probes below call Match through the pointer.
    ASSERT_TRUE(f) << std::string(c.expression.begin(), c.expression.end());
    for (const Probe& p : c.probes) {
      EXPECT_EQ(Accepts(f.get(), p.level, p.tag), p.accepted)
          << std::string(c.expression.begin(), c.expression.end()) << " level " << p.level;
    }
  }
}

// Null means that no usable term was found: "level2" lacks an operator, and "foo=1 && bar=2" has
// nothing left on either side.
TEST(ParseFilter, YieldsNoFilterForWhatItCannotRead) {
  for (const std::u16string& s :
       {std::u16string(u""), std::u16string(u"   \t "), std::u16string(u"level2"),
        std::u16string(u"foo=1"), std::u16string(u"()"), std::u16string(u"&&"),
        std::u16string(u"foo=1 && bar=2")}) {
    EXPECT_EQ(Parse(s), nullptr) << std::string(s.begin(), s.end());
  }
}

}  // namespace
}  // namespace pvx::log
