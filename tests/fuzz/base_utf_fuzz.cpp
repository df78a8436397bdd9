// The UTF-8/UTF-16 conversions against a plain reference codec: bytes as
// UTF-8 (strict and lenient reading) and as UTF-16 units (writing), with
// the round trip of every well-formed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"

namespace {

// Code points of well-formed UTF-8 (Unicode's table of well-formed byte
// sequences), or false.
bool ReferenceDecode(const uint8_t* b, size_t n, std::vector<char32_t>* out) {
  // At the top of the loop, i stands on the first byte of a sequence. On false, out may already
  // hold the code points decoded before the fault.
  size_t i = 0;
  while (i < n) {
    uint8_t c = b[i];
    size_t len;
    char32_t cp;
    // Allowed range of the second byte, narrowed below for four lead bytes; later bytes take the
    // full 0x80 to 0xBF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      out->push_back(c);
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 are not accepted as leads because they could only spell values below 0x80. C3 A9
      // starts with cp = 3 and ends as (3 << 6) | 0x29 = 0xE9.
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
      // After E0, a smaller second byte would spell a value below 0x800, an overlong form.
      if (c == 0xE0) lo = 0xA0;
      // After ED, a larger second byte would reach the surrogates from U+D800.
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
      // F0 90 begins at U+10000 and F4 8F ends at U+10FFFF, so these bounds shut out overlong
      // forms and values past Unicode's end.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of input is malformed; checking first keeps the loop below
    // inside the buffer.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t t = b[i + k];
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    out->push_back(cp);
    i += len;
  }
  return true;
}

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(char16_t(cp));
  } else {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    cp -= 0x10000;
    out->push_back(char16_t(0xD800 + (cp >> 10)));
    out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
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

// Code points of UTF-16 units, an unpaired surrogate read as U+FFFD.
std::vector<char32_t> ReferenceUnits(const std::u16string& u) {
  std::vector<char32_t> cps;
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
        u[i + 1] <= 0xDFFF) {
      cps.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      // The low half is already used; without this step it would be read again as unpaired.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cps.push_back(0xFFFD);
    } else {
      cps.push_back(c);
    }
  }
  return cps;
}

bool HasUnpairedSurrogate(const std::u16string& u) {
  for (size_t i = 0; i < u.size(); ++i) {
    if (u[i] >= 0xD800 && u[i] <= 0xDBFF) {
      if (i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    // Paired low halves were skipped above, so one met here has no partner.
    if (u[i] >= 0xDC00 && u[i] <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as UTF-8.
  std::vector<char32_t> cps;
  bool well_formed = ReferenceDecode(data, size, &cps);
  // A non-empty start value shows whether the strict reading really replaces the output on success
  // and empties it on failure.
  std::u16string strict = u"sentinel";
  bool ok = pvx::Utf8ToUtf16(bytes, &strict);
  std::u16string lenient = pvx::Utf8ToUtf16Lenient(bytes);
  if (ok != well_formed) abort();
  if (well_formed) {
    std::u16string expected;
    for (char32_t cp : cps) AppendUtf16(cp, &expected);
    if (strict != expected || lenient != expected) abort();
    // Each code point has just one well-formed encoding, so writing must restore the exact input
    // bytes.
    if (pvx::Utf16ToUtf8(strict) != bytes) abort();
  } else {
    if (!strict.empty()) abort();
    // Replacement leaves no half pair and nothing that does not convert back.
    if (HasUnpairedSurrogate(lenient)) abort();
    std::u16string again;
    if (!pvx::Utf8ToUtf16(pvx::Utf16ToUtf8(lenient), &again) || again != lenient) abort();
  }

  // The bytes as UTF-16LE units.
  std::u16string units;
  // Low byte first, so 41 00 becomes U+0041; an odd last byte is dropped.
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  std::string utf8 = pvx::Utf16ToUtf8(units);
  std::string expected8;
  std::u16string expected16;
  for (char32_t cp : ReferenceUnits(units)) {
    AppendUtf8(cp, &expected8);
    AppendUtf16(cp, &expected16);
  }
  if (utf8 != expected8) abort();
  std::u16string back;
  // Compared with expected16 rather than units, since an unpaired D800 is written as EF BF BD and
  // comes back as U+FFFD.
  if (!pvx::Utf8ToUtf16(utf8, &back) || back != expected16) abort();
  return 0;
}
