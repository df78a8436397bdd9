// Option strings and filter expressions.
#include "log/options_filters.h"

#include <cstring>

#include "base/number.h"
#include "base/text.h"

namespace pvx::log {
namespace {

// Splits option strings into key and value pairs and turns filter expressions into trees that
// accept or refuse log records. Parse cuts its own copy of the text in place, so the pairs are
// pointers into that buffer and the getters return pointers into it too. ParseFilter works
// recursively and builds operands before the operator that owns them, which lets each constructor
// derive its lowest_level from finished children. That value is a lower bound for the levels a
// filter can match, while Match gives the exact answer for a record.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text is a pointer and a length without a closing zero, hence the check of n before each
// read.
bool StartsWith(const char16_t* s, size_t n, const char16_t* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= n || s[i] != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// Only the first unit is compared with '1', so "10" is true as well.
bool OptionValueIsTrue(const char16_t* value) {
  return value[0] == u'1' || SameText(value, u"true");
}

// Null gives no pairs, and longer text is cut to kTextCapacity - 1 units. "enable:true path:'a b'"
// gives enable = true and path = a b.
void CLogOption::Parse(const char16_t* options) {
  count_ = 0;
  size_t n = 0;
  if (options) {
    while (n < kTextCapacity - 1 && options[n]) {
      text_[n] = options[n];
      ++n;
    }
  }
  text_[n] = 0;

  enum class State { kKey, kValue, kBetween } state = State::kKey;
  char16_t quote = 0;
  const char16_t* key = text_;
  const char16_t* value = nullptr;
  // Runs on to the closing zero at n, which ends an unquoted last value.
  for (size_t i = 0; i <= n; ++i) {
    char16_t c = text_[i];
    switch (state) {
      case State::kBetween:
        if (IsBlank(c)) break;
        key = text_ + i;
        state = State::kKey;
        // The unit that starts a key is itself tested for ':'.
        [[fallthrough]];
      case State::kKey:
        if (c != u':') break;
        text_[i] = 0;
        quote = 0;
        if (text_[i + 1] == u'"' || text_[i + 1] == u'\'') {
          quote = text_[i + 1];
          ++i;
        }
        value = text_ + i + 1;
        state = State::kValue;
        break;
      case State::kValue:
        // A quoted value ends only at the same quote, so it may hold blanks and the other kind of
        // quote. If that quote never comes, the pair is not stored.
        if (quote ? c == quote : (IsBlank(c) || c == 0)) {
          text_[i] = 0;
          // Pairs beyond kMaxPairs are dropped.
          if (count_ < kMaxPairs) pairs_[count_++] = {key, value};
          state = State::kBetween;
        }
        break;
    }
  }
}

// Copies pointers, not text: the other object must outlive this one and must not be parsed again
// meanwhile. Own pairs come first, so they win in Find.
void CLogOption::Append(const CLogOption& other) {
  for (uint32_t i = 0; i < other.count_ && count_ < kMaxPairs; ++i) {
    pairs_[count_++] = other.pairs_[i];
  }
}

bool CLogOption::Remove(const char16_t* key) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const char16_t* k = pairs_[i].key;
    size_t j = 0;
    while (k[j] && k[j] == key[j]) ++j;
    // Equal only when both strings ended together, so "pa" does not remove "path". Kept pairs move
    // down over removed ones, and duplicates of the key all go.
    if (k[j] != key[j]) pairs_[kept++] = pairs_[i];
  }
  bool removed = kept != count_;
  count_ = kept;
  return removed;
}

const char16_t* CLogOption::Find(const char16_t* key) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (SameText(pairs_[i].key, key)) return pairs_[i].value;
  }
  return nullptr;
}

const char16_t* CLogOption::GetString(const char16_t* key, const char16_t* fallback) const {
  const char16_t* v = Find(key);
  return v ? v : fallback;
}

// The fallback is for a missing key only; a value that is present goes through ReadDecimalClamped
// whatever it holds.
int32_t CLogOption::GetInt(const char16_t* key, int32_t fallback) const {
  const char16_t* v = Find(key);
  return v ? ReadDecimalClamped(v) : fallback;
}

bool CLogOption::GetBool(const char16_t* key, bool fallback) const {
  const char16_t* v = Find(key);
  return v ? OptionValueIsTrue(v) : fallback;
}

CLevelFilter::CLevelFilter(int32_t op, int32_t value) : op_(op), value_(value) {
  if (op < 0) {
    // "Less than" has no lower bound, except that nothing lies below INT32_MIN.
    lowest_level_ = value == INT32_MIN ? kNoLevel : kAnyLevel;
  } else {
    // Widened before adding 1, so "greater than INT32_MAX" gives 2147483648, above every level,
    // instead of overflowing.
    lowest_level_ = op > 0 ? int64_t(value) + 1 : value;
  }
}

bool CLevelFilter::Match(const LogRecord* record) const {
  if (op_ < 0) return record->level < value_;
  if (op_ > 0) return record->level > value_;
  return record->level == value_;
}

CTagFilter::CTagFilter(const char16_t* tag, size_t n) {
  if (n > kTagCapacity - 1) n = kTagCapacity - 1;
  std::memcpy(tag_, tag, n * sizeof(char16_t));
  tag_[n] = 0;
}

// Looks for the whole tag among the record's ';'-separated items: "setup" matches "ui;setup;" but
// "set" does not. A null tag counts as empty.
bool CTagFilter::Match(const LogRecord* record) const {
  const char16_t* item = record->tag ? record->tag : u"";
  for (;;) {
    // The comparison stops at the item's end: a ';' in the filter's tag can
    // never run on into the next item.
    size_t i = 0;
    while (tag_[i] && item[i] == tag_[i] && item[i] != u';') ++i;
    if (tag_[i] == 0 && (item[i] == u';' || item[i] == 0)) return true;
    while (*item && *item != u';') ++item;
    if (*item == 0) return false;
    ++item;  // past the ';'
  }
}

namespace {

// An absent operand: accepts everything for "&&", nothing for "||".
int64_t Lowest(const CLogFilter* f, int64_t absent) { return f ? f->lowest_level() : absent; }

}  // namespace

CAndFilter::CAndFilter(CLogFilter* left, CLogFilter* right) : left_(left), right_(right) {
  int64_t l = Lowest(left, kAnyLevel), r = Lowest(right, kAnyLevel);
  // Both sides must match, so the higher bound holds: level>3 (4) with level=2 (2) gives 4.
  lowest_level_ = l > r ? l : r;
}

COrFilter::COrFilter(CLogFilter* left, CLogFilter* right) : left_(left), right_(right) {
  int64_t l = Lowest(left, kNoLevel), r = Lowest(right, kNoLevel);
  // One side is enough, so the lower bound holds: the same two filters give 2.
  lowest_level_ = l < r ? l : r;
}

CAndFilter::~CAndFilter() {
  delete left_;
  delete right_;
}

bool CAndFilter::Match(const LogRecord* record) const {
  if (left_ && !left_->Match(record)) return false;
  if (right_ && !right_->Match(record)) return false;
  return true;
}

COrFilter::~COrFilter() {
  delete left_;
  delete right_;
}

bool COrFilter::Match(const LogRecord* record) const {
  if (left_ && left_->Match(record)) return true;
  if (right_ && right_->Match(record)) return true;
  return false;
}

CNotFilter::~CNotFilter() { delete operand_; }

bool CNotFilter::Match(const LogRecord* record) const {
  // A missing operand matches nothing, rather than being negated into matching everything.
  return operand_ != nullptr && !operand_->Match(record);
}

// Returns a tree the caller owns, or null when the text is empty or not understood.
CLogFilter* ParseFilter(const char16_t* text, size_t n) {
  for (;;) {
    if (n == 0) return nullptr;
    // The rightmost top-level "&&" or "||" splits: equal precedence,
    // grouping from the left.
    int nesting = 0;
    // Going from the right, ')' opens a nested part and '(' closes it. "tag=a||level>1&&level<5"
    // splits at "&&", giving (tag=a||level>1)&&level<5.
    for (size_t k = n; k-- > 0;) {
      char16_t c = text[k];
      if (c == u')') --nesting;
      if (c == u'(') ++nesting;
      if (nesting != 0 || k + 1 >= n) continue;
      if ((c == u'&' || c == u'|') && text[k + 1] == c) {
        CLogFilter* left = ParseFilter(text, k);
        CLogFilter* right = ParseFilter(text + k + 2, n - k - 2);
        // A side that gave no filter is left out, so "level>3&&" is just level>3.
        if (!left) return right;
        if (!right) return left;
        if (c == u'&') return new CAndFilter(left, right);
        return new COrFilter(left, right);
      }
    }
    while (n && IsBlank(text[0])) ++text, --n;
    while (n && IsBlank(text[n - 1])) --n;
    if (n == 0) return nullptr;
    // No top-level operator is left here, so "(a)&&(b)" has already been split and does not lose
    // its outer parentheses. The inside may hold operators, hence another round.
    if (n >= 2 && text[0] == u'(' && text[n - 1] == u')') {
      ++text;
      n -= 2;
      continue;
    }
    break;
  }
  if (n >= 3 && text[0] == u'!' && text[1] == u'(' && text[n - 1] == u')') {
    return new CNotFilter(ParseFilter(text + 2, n - 3));
  }
  size_t op_at = 0;
  while (op_at < n && text[op_at] != u'<' && text[op_at] != u'>' && text[op_at] != u'=') ++op_at;
  if (op_at == n) return nullptr;
  int32_t op = text[op_at] == u'<' ? -1 : text[op_at] == u'>' ? 1 : 0;
  size_t operand = op_at + 1;
  while (operand < n && (text[operand] == u'=' || IsBlank(text[operand]))) ++operand;
  if (StartsWith(text, n, u"level")) {
    int32_t value = 0;
    for (size_t i = operand; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      // Unsigned steps let a long number wrap, 4294967297 to 1, where signed overflow would be
      // undefined.
      value = int32_t(uint32_t(value) * 10u + uint32_t(text[i] - u'0'));
    }
    return new CLevelFilter(op, value);
  }
  // The operand runs to the end of the term, inner blanks included.
  if (StartsWith(text, n, u"tag")) return new CTagFilter(text + operand, n - operand);
  return nullptr;
}

}  // namespace pvx::log
