// Reading numbers out of argument texts. OS-free; no function here fails:
// a text without a number reads as 0.
#pragma once

#include <cstdint>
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

}  // namespace pvx
