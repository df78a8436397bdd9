// A-Z folding and UTF conversions without the system converter, so that the
// rules are the same natively and on Windows.
#include "base/text.h"

#include <cstdint>

namespace pvx {

bool EqualsFoldAZ(std::u16string_view a, std::u16string_view b) {
  // Equal sizes are also what keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  }
  return true;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; both are settled by Utf16ToUtf8.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (cp >> 18)));
    out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      AppendUtf8(cp, &out);
      // Skips the low half, which would otherwise be read again as unpaired.
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      // Only this unit is consumed, so whatever follows a lone high surrogate is still converted
      // by itself.
      AppendUtf8(0xFFFD, &out);
    } else {
      AppendUtf8(c, &out);
    }
  }
  return out;
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string* out) {
  out->clear();
  // Built aside, so that a failure halfway leaves *out empty rather than partly filled.
  std::u16string result;
  result.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    char32_t cp;
    size_t extra;
    // The smallest code point that needs this length. It exposes overlong forms: E0 80 80 decodes
    // to 0, below 0x800. C0 and C1 could only start such forms, so no branch accepts them.
    char32_t min;
    if (b < 0x80) {
      cp = b;
      extra = 0;
      min = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      extra = 1;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      extra = 2;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    // Guards the reads of bytes[i + k]; i is below the size here, so the subtraction cannot wrap.
    if (bytes.size() - i <= extra) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // The lead byte alone does not rule these out: ED A0 80 decodes to the surrogate D800, and F4
    // 90 80 80 to 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // The reverse of the pairing in Utf16ToUtf8: U+1F600 leaves 0xF600, which splits into 0x3D
      // and 0x200, giving D83D DE00.
      cp -= 0x10000;
      result.push_back(char16_t(0xD800 + (cp >> 10)));
      result.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(char16_t(cp));
    }
    i += extra + 1;
  }
  *out = std::move(result);
  return true;
}

std::u16string Utf8ToUtf16Lenient(std::string_view bytes) {
  std::u16string out;
  // Well-formed input ends here; the loop below runs only when something has to be replaced.
  if (Utf8ToUtf16(bytes, &out)) return out;
  out.clear();
  size_t i = 0;
  const size_t n = bytes.size();
  auto at = [&](size_t k) { return uint8_t(bytes[k]); };
  while (i < n) {
    uint8_t b = at(i);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    uint32_t cp = 0;
    // Narrowing this range for E0, ED, F0 and F4 excludes overlong forms, surrogates and values
    // past 0x10FFFF before decoding, so cp needs no check afterwards.
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
      need = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    size_t j = i + 1;  // just past the valid part of the sequence
    // A stray continuation byte or an impossible lead leaves need at 0 and is replaced alone, as j
    // is already one past it.
    bool ok = need > 0;
    for (int k = 0; ok && k < need; ++k) {
      uint8_t lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
      // A byte that does not fit is not consumed: E2 82 41 gives one U+FFFD, then 'A'; E0 80 gives
      // two, since 80 is then read as a stray byte.
      if (j >= n || at(j) < lower || at(j) > upper) {
        ok = false;
      } else {
        cp = cp << 6 | (at(j) & 0x3F);
        ++j;
      }
    }
    if (!ok) {
      // The lead byte and the continuation bytes that fitted are one
      // ill-formed sequence.
      out.push_back(u'\uFFFD');
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i = j;
  }
  return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  // Through unsigned char, a byte from 0x80 up becomes U+0080 to U+00FF instead of being
  // sign-extended where char is signed.
  for (char c : ascii) out.push_back(char16_t(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf16ToAscii(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works per code unit, so a surrogate pair becomes two question marks.
  for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

std::u16string_view UpToZero(const char16_t* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  // The view points into the caller's buffer and must not outlive it.
  return std::u16string_view(text, n);
}

}  // namespace pvx
