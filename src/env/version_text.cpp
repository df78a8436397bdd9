// The version scan, comparison and resource key.
#include "env/version_text.h"

#include <algorithm>

#include "base/number.h"

namespace pvx::env {

namespace {

// The code units the system C library's wide scan skips as white space.
bool IsScanSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One "%d": white space, an optional sign, at least one digit. The value
// accumulates in 64 unsigned bits and keeps its low 32, as the library's
// conversion does.
bool ScanOne(std::u16string_view text, size_t* pos, int32_t* out) {
  size_t i = *pos;
  while (i < text.size() && IsScanSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i >= text.size() || !IsDigit(text[i])) return false;
  uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + uint64_t(text[i] - u'0');
  if (negative) value = 0 - value;
  *out = int32_t(uint32_t(value));
  *pos = i;
  return true;
}

// The number at the start of a component, up to its first ".".
int32_t ComponentValue(std::u16string_view text) {
  return ReadDecimalClamped(text.substr(0, text.find(u'.')));
}

// The text after the first ".", empty when there is none.
std::u16string_view AfterFirstDot(std::u16string_view text) {
  size_t dot = text.find(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot + 1);
}

}  // namespace

ScannedVersion ScanFourNumbers(std::u16string_view text) {
  ScannedVersion scan;
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != u'.') break;
      ++pos;
    }
    if (!ScanOne(text, &pos, &scan.numbers[i])) break;
    scan.converted = i + 1;
  }
  return scan;
}

int CompareVersionStrings(std::u16string_view a, std::u16string_view b, int depth) {
  // One component per round; a loop rather than recursion so that a long
  // text read from a file cannot exhaust the stack.
  for (;; ++depth) {
    if (a.empty() && b.empty()) return 0;
    int32_t x = ComponentValue(a);
    int32_t y = ComponentValue(b);
    if (depth == 2 && x != y && (x == 0 || y == 0)) return -1;
    if (x < y) return -1;
    if (x > y) return 1;
    a = AfterFirstDot(a);
    b = AfterFirstDot(b);
  }
}

bool IsProductVersionNewer(std::u16string product_version, std::u16string version) {
  std::replace(product_version.begin(), product_version.end(), u',', u'.');
  std::replace(version.begin(), version.end(), u',', u'.');
  return CompareVersionStrings(product_version, version, 0) == 1;
}

}  // namespace pvx::env
