// Decimal reading with the clamping rule of the C library's wcstol, and
// zero-padded decimal and hexadecimal writing as printf does it.
#include "base/number.h"

namespace pvx {

namespace {
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
}  // namespace

int32_t ReadDecimalClamped(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulate in 64 bits and stop growing once past the 32-bit range.
  int64_t value = 0;
  const int64_t limit = int64_t(INT32_MAX) + 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (value <= limit) value = value * 10 + (text[i] - u'0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

int64_t ReadDecimalClamped64(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Magnitude in unsigned 64 bits, held just past the signed range once it
  // gets there, so that the product never wraps.
  const uint64_t limit = uint64_t(INT64_MAX) + 1;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value <= limit / 10 ? value * 10 + uint64_t(text[i] - u'0') : limit + 1;
  }
  if (negative) return value >= limit ? INT64_MIN : -int64_t(value);
  return value > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(value);
}

void AppendHex(std::string* out, uint32_t value, int digits, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char text[8];
  int n = 0;
  do {
    text[n++] = alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (digits > n) out->append(size_t(digits - n), '0');
  while (n > 0) out->push_back(text[--n]);
}

void AppendDecimal(std::string* out, int32_t value, int width) {
  // The magnitude in 64 bits, so that INT32_MIN has one.
  int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
  char text[10];
  int n = 0;
  do {
    text[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    out->push_back('-');
    --width;
  }
  if (width > n) out->append(size_t(width - n), '0');
  while (n > 0) out->push_back(text[--n]);
}

}  // namespace pvx
