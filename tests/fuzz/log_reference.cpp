// Reference readings of option strings and filter expressions.
#include "log_reference.h"

#include <climits>

namespace pvx::fuzz {
namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Items are compared whole: the record tag "a;b" matches "a" or "b" but not "ab". An empty tag, or
// one ending in ";", has an empty item that matches an empty filter tag.
bool TagItemMatches(const std::u16string& filter_tag, const std::u16string& record_tag) {
  size_t from = 0;
  for (;;) {
    size_t semi = record_tag.find(u';', from);
    std::u16string item =
        record_tag.substr(from, semi == std::u16string::npos ? semi : semi - from);
    if (item == filter_tag) return true;
    if (semi == std::u16string::npos) return false;
    from = semi + 1;
  }
}

}  // namespace

OptionPairs ReferenceOptions(const std::u16string& input) {
  std::u16string text = input.substr(0, input.find(u'\0'));
  if (text.size() > 1023) text.resize(1023);
  OptionPairs pairs;
  size_t i = 0;
  bool first = true;
  while (i <= text.size()) {
    // Blanks separate pairs, but the very first key starts at unit 0.
    if (!first) {
      while (i < text.size() && Blank(text[i])) ++i;
    }
    first = false;
    // The key is all text up to the next colon, blanks inside it included: "a b:1" has the key "a
    // b".
    size_t colon = text.find(u':', i);
    if (colon == std::u16string::npos) break;  // a key without a colon
    std::u16string key = text.substr(i, colon - i);
    size_t v = colon + 1;
    char16_t quote = 0;
    // A quote counts only directly after the colon, and the same character must close it.
    if (v < text.size() && (text[v] == u'"' || text[v] == u'\'')) quote = text[v++];
    size_t end;
    if (quote) {
      end = text.find(quote, v);
      if (end == std::u16string::npos) break;  // unclosed: dropped, and nothing after it
    } else {
      // Further colons belong to the value, so "path:C:\x" gives "C:\x".
      end = v;
      while (end < text.size() && !Blank(text[end])) ++end;
    }
    if (pairs.size() < 256) pairs.emplace_back(key, text.substr(v, end - v));
    // Steps over the closing quote or the blank. A value that ran to the end of the text leaves i
    // past size, which ends the loop.
    i = end + 1;
  }
  return pairs;
}

// The first match wins, which is why pairs put in front override later ones with the same key.
std::optional<std::u16string> ReferenceLookup(const OptionPairs& pairs, const std::u16string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

int32_t ReferenceOptionInt(const std::u16string& value) {
  size_t i = 0;
  // wcstol's white space: the C set, plus what it treats alike below 0x80.
  while (i < value.size() && (value[i] == u' ' || (value[i] >= 9 && value[i] <= 13))) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
  long long v = 0;
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
    // Digits stop counting once v reaches 2^40. That is already far outside 32 bits, so the clamp
    // below gives the same result and v cannot overflow.
    if (v < (1LL << 40)) v = v * 10 + (value[i] - u'0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// Splits at an operator and recurses until a single comparison is left. None means no filter,
// which is different from false.
std::optional<bool> ReferenceFilter(const std::u16string& expression, int32_t level,
                                    const std::u16string& tag) {
  std::u16string e = expression;
  for (;;) {
    if (e.empty()) return std::nullopt;
    int nesting = 0;
    // Scanning from the right splits at the last operator outside parentheses, so && and || rank
    // equally and group to the left: "level=1 || level=2 && level=3" is false for level 1.
    for (size_t k = e.size(); k-- > 0;) {
      if (e[k] == u')') --nesting;
      if (e[k] == u'(') ++nesting;
      if (nesting == 0 && k + 1 < e.size() && (e[k] == u'&' || e[k] == u'|') && e[k + 1] == e[k]) {
        std::optional<bool> left = ReferenceFilter(e.substr(0, k), level, tag);
        std::optional<bool> right = ReferenceFilter(e.substr(k + 2), level, tag);
        // A side without a filter is ignored: "junk && level=1" decides as "level=1" does.
        if (!left) return right;
        if (!right) return left;
        return e[k] == u'&' ? (*left && *right) : (*left || *right);
      }
    }
    e = Trim(e);
    if (e.empty()) return std::nullopt;
    if (e.size() >= 2 && e.front() == u'(' && e.back() == u')') {
      // The scan starts again, because operators inside the removed parentheses are now at nesting
      // 0.
      e = e.substr(1, e.size() - 2);
      continue;
    }
    break;
  }
  if (e.size() >= 3 && e[0] == u'!' && e[1] == u'(' && e.back() == u')') {
    std::optional<bool> operand = ReferenceFilter(e.substr(2, e.size() - 3), level, tag);
    // Negating an expression that yields no filter gives false, not none, so "!()" turns down
    // every record.
    return operand.has_value() && !*operand;
  }
  size_t op = e.find_first_of(u"<>=");
  if (op == std::u16string::npos) return std::nullopt;
  // Any "=" after the operator is skipped, so "level >= 3" is read as "level > 3" and level 3 does
  // not pass.
  size_t at = op + 1;
  while (at < e.size() && (e[at] == u'=' || Blank(e[at]))) ++at;
  std::u16string operand = e.substr(at);
  if (e.compare(0, 5, u"level") == 0) {
    // Unsigned, so that long numbers wrap with defined behaviour: "4294967295" becomes -1. An
    // operand without digits is 0.
    uint32_t value = 0;
    for (char16_t c : operand) {
      if (c < u'0' || c > u'9') break;
      value = value * 10u + uint32_t(c - u'0');
    }
    int32_t v = int32_t(value);
    if (e[op] == u'<') return level < v;
    if (e[op] == u'>') return level > v;
    return level == v;
  }
  if (e.compare(0, 3, u"tag") == 0) {
    // A longer filter tag is compared by its first 15 units only, while the record's items keep
    // their full length.
    if (operand.size() > 15) operand.resize(15);
    return TagItemMatches(operand, tag.substr(0, tag.find(u'\0')));
  }
  return std::nullopt;
}

std::u16string LogLanguageText(const uint8_t* data, size_t size) {
  static const char16_t kCommon[] = u"ab;:' \"\t&|()!<>=levtg0129-_x";
  std::u16string s;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b >= 0x20 && b < 0x7F) {
      s.push_back(b);  // printable ASCII as it is, so that seeds read as written
    } else if (b < 0xE0) {
      // The divisor leaves out the literal's terminator, so this branch never yields a zero unit.
      s.push_back(kCommon[b % (sizeof kCommon / sizeof(char16_t) - 1)]);
    } else if (i + 1 < size) {
      // The bytes E1 02 give 0x0102 and E0 00 gives a zero unit. A lead byte at the very end is
      // dropped.
      s.push_back(char16_t(data[i + 1] | ((b & 0x1F) << 8)));  // any unit up to 0x1FFF
      ++i;
    }
  }
  return s;
}

}  // namespace pvx::fuzz
