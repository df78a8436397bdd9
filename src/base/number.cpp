// Decimal reading with the clamping rule of the C library's wcstol, and
// zero-padded decimal and hexadecimal writing as printf does it.
#include "base/number.h"

namespace pvx {

namespace {
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
}  // namespace

namespace {

// The number's magnitude after optional white space and a sign, held just
// past the signed 64-bit range once it gets there, so that the product
// never wraps; both widths clamp from it.
uint64_t ReadMagnitude(std::u16string_view text, bool* negative) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    *negative = text[i] == u'-';
    ++i;
  }
  const uint64_t limit = uint64_t(INT64_MAX) + 1;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value <= limit / 10 ? value * 10 + uint64_t(text[i] - u'0') : limit + 1;
  }
  return value;
}

}  // namespace

int32_t ReadDecimalClamped(std::u16string_view text) {
  bool negative = false;
  uint64_t value = ReadMagnitude(text, &negative);
  if (negative) return value > uint64_t(INT32_MAX) + 1 ? INT32_MIN : int32_t(-int64_t(value));
  return value > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(value);
}

int64_t ReadDecimalClamped64(std::u16string_view text) {
  bool negative = false;
  uint64_t value = ReadMagnitude(text, &negative);
  const uint64_t limit = uint64_t(INT64_MAX) + 1;
  if (negative) return value >= limit ? INT64_MIN : -int64_t(value);
  return value > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(value);
}

namespace {

template <typename Text>
void AppendHexTo(Text* out, uint32_t value, int digits, bool upper) {
  typename Text::value_type text[10];
  size_t n = PutDigits(text, value, 16, upper);
  if (size_t(digits) > n && digits > 0) out->append(size_t(digits) - n, '0');
  out->append(text, n);
}

// Magnitude is uint32_t or uint64_t: the narrow writer keeps to 32-bit
// arithmetic, which a 32-bit build does inline.
template <typename Magnitude, typename Text, typename Signed>
void AppendDecimalTo(Text* out, Signed value, int width) {
  using Char = typename Text::value_type;
  // The magnitude as unsigned, so that the most negative value has one.
  Magnitude magnitude = value < 0 ? 0 - Magnitude(value) : Magnitude(value);
  Char reversed[20];
  size_t n = 0;
  do {
    reversed[n++] = Char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) {
    out->push_back('-');
    --width;
  }
  if (width > 0 && size_t(width) > n) out->append(size_t(width) - n, '0');
  while (n) out->push_back(reversed[--n]);
}

}  // namespace

void AppendHex(std::string* out, uint32_t value, int digits, bool upper) {
  AppendHexTo(out, value, digits, upper);
}

void AppendHex(std::u16string* out, uint32_t value, int digits, bool upper) {
  AppendHexTo(out, value, digits, upper);
}

void AppendDecimal(std::string* out, int32_t value, int width) {
  AppendDecimalTo<uint32_t>(out, value, width);
}

void AppendDecimal(std::u16string* out, int64_t value, int width) {
  AppendDecimalTo<uint64_t>(out, value, width);
}

void AppendUnsigned(std::u16string* out, uint32_t value) {
  char16_t text[10];
  out->append(text, PutDigits(text, value));
}

}  // namespace pvx
