// Reading numbers out of argument texts, and writing the fixed-width
// decimal and hexadecimal fields that identifiers and time stamps are made
// of (without the C library's formatter, which would ship with every
// caller). OS-free; no function here fails: a text without a number reads
// as 0.
#pragma once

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

// Appends `value` in hexadecimal, zero-padded to at least `digits` digits,
// upper-case or lower-case: what printf's "%0<digits>X" / "%0<digits>x"
// writes for an unsigned int.
void AppendHex(std::string* out, uint32_t value, int digits, bool upper = true);

// Appends `value` in decimal, zero-padded to at least `width` characters
// with the sign counted in the width: what printf's "%0<width>d" writes.
void AppendDecimal(std::string* out, int32_t value, int width = 1);

}  // namespace pvx
