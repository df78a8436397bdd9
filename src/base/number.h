// Reading numbers out of argument texts, and writing the fixed-width
// decimal and hexadecimal fields that identifiers and time stamps are made
// of (without the C library's formatter, which would ship with every
// caller). OS-free; no function here fails: a text without a number reads
// as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// Decimal value as the C library's wcstol reads it in base 10: leading
// white space skipped, an optional '+' or '-', digits up to the first
// non-digit, 0 when there is no number, and a value outside the signed
// 32-bit range clamped to its nearest end.
int32_t ReadDecimalClamped(std::u16string_view text);

// The same rule over the signed 64-bit range, as _wcstoi64 reads it: the
// width of handles carried as text in a 64-bit process.
int64_t ReadDecimalClamped64(std::u16string_view text);

// The value of a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'), or -1 for
// any other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

// Writes `value` in base 10 or 16 (lower-case letters unless `upper`)
// without leading zeros and without a terminator; returns the units written
// (at most 10). Inline, for char or char16_t: the log's statement path
// writes its lines with it at its own optimisation level.
template <typename Char>
inline size_t PutDigits(Char* out, uint32_t value, uint32_t base = 10, bool upper = false) {
  Char reversed[10];
  size_t n = 0;
  do {
    uint32_t d = value % base;
    reversed[n++] = Char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    value /= base;
  } while (value);
  for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// Writes a byte as exactly two hexadecimal digits, high digit first.
// Inline: the digest and URL texts write them per byte in their loops, where
// a call per byte costs more than the digits.
template <typename Char>
inline void PutHexPair(Char* out, uint8_t byte, bool upper = true) {
  const unsigned letters = (upper ? 'A' : 'a') - 10;
  unsigned high = byte >> 4, low = byte & 0xFu;
  out[0] = Char(high < 10 ? '0' + high : letters + high);
  out[1] = Char(low < 10 ? '0' + low : letters + low);
}

// Writes exactly `width` decimal digits: the last `width` digits of
// `value`, zero-padded (the fields of time stamps).
template <typename Char>
inline void PutFixedDecimal(Char* out, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = Char('0' + value % 10);
    value /= 10;
  }
}

// Appends `value` in hexadecimal, zero-padded to at least `digits` digits,
// upper-case or lower-case: what printf's "%0<digits>X" / "%0<digits>x"
// writes for an unsigned int.
void AppendHex(std::string* out, uint32_t value, int digits, bool upper = true);

// Appends `value` in decimal, zero-padded to at least `width` characters
// with the sign counted in the width: what printf's "%0<width>d" writes.
void AppendDecimal(std::string* out, int32_t value, int width = 1);

// The same two writers for UTF-16 text; the decimal one over the signed
// 64-bit range ("%0<width>lld").
void AppendHex(std::u16string* out, uint32_t value, int digits, bool upper = true);
void AppendDecimal(std::u16string* out, int64_t value, int width = 1);

// Appends an unsigned value in decimal without leading zeros (process ids,
// error codes).
void AppendUnsigned(std::u16string* out, uint32_t value);

}  // namespace pvx
