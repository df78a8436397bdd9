// Text rules shared by every subsystem: the A-Z-only case folding that all
// name and path comparisons use, and UTF-16/UTF-8 conversion that behaves
// as the system's converter does. OS-free.
//
// Error convention: these functions do not fail; malformed input is
// converted the way the system converter would convert it.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

// Folds 'A'-'Z' to 'a'-'z' and leaves every other code unit as it is.
constexpr char16_t FoldAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// True for 'a'-'z', 'A'-'Z' and '0'-'9': the characters that identifiers
// and URL texts carry unescaped.
constexpr bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// True when two zero-terminated texts hold the same code units.
inline bool SameText(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// True when both texts have the same length and are equal after FoldAZ.
bool EqualsFoldAZ(std::u16string_view a, std::u16string_view b);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD, as the system's
// converter does without WC_ERR_INVALID_CHARS.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Returns false (and leaves *out empty) when the bytes are
// not well-formed UTF-8, as the system's converter with MB_ERR_INVALID_CHARS.
bool Utf8ToUtf16(std::string_view bytes, std::u16string* out);

// UTF-8 to UTF-16 with each ill-formed sequence replaced by U+FFFD, as the
// system's converter does without MB_ERR_INVALID_CHARS.
std::u16string Utf8ToUtf16Lenient(std::string_view bytes);

// Widens ASCII text code unit by code unit.
std::u16string AsciiToUtf16(std::string_view ascii);

// Narrows text that is known to be ASCII; other code units become '?'.
std::string Utf16ToAscii(std::u16string_view text);

// The text up to its first zero code unit (or all of it when there is none).
std::u16string_view UpToZero(const char16_t* text, size_t capacity);

}  // namespace pvx
