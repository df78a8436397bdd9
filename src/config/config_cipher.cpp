// The configuration cipher over texts and container bytes. The key comes
// from the build (PVX_CONFIG_CIPHER_KEY).
#include "config/config_cipher.h"

#include <algorithm>
#include <cstring>

#include "config/mars_cipher.h"

#ifndef PVX_CONFIG_CIPHER_KEY
#error "PVX_CONFIG_CIPHER_KEY must be defined by the build"
#endif

namespace pvx::config {
namespace {

constexpr char kKey[] = PVX_CONFIG_CIPHER_KEY;
static_assert(sizeof(kKey) - 1 == 36, "the configuration key is 36 characters");

CMarsCipher KeyedCipher() {
  CMarsCipher cipher;
  cipher.SetKey(reinterpret_cast<const uint8_t*>(kKey), (sizeof(kKey) - 1) * 8);
  return cipher;
}

std::vector<uint8_t> ToBytes(std::u16string_view text) {
  std::vector<uint8_t> bytes(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = uint8_t(text[i]);
    bytes[2 * i + 1] = uint8_t(text[i] >> 8);
  }
  return bytes;
}

// Appends the units of little-endian bytes to *text up to the first zero
// unit, and returns false when there was one. An odd last byte is the low
// byte of a unit whose high byte is zero.
bool AppendUpToZero(const uint8_t* bytes, size_t size, std::u16string* text) {
  const size_t start = text->size(), units = (size + 1) / 2;
  text->resize(start + units);
  char16_t* out = &(*text)[start];
  for (size_t i = 0; i < size / 2; ++i) out[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  if (size % 2) out[units - 1] = bytes[size - 1];
  size_t zero = text->find(u'\0', start);
  if (zero == std::u16string::npos) return true;
  text->resize(zero);
  return false;
}

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Index of the first `unit` among p[0..n), or n. Four units are tested at
// a time: a word minus one in every unit borrows into a unit's top bit
// only where some unit is zero.
size_t FindUnit(const char16_t* p, size_t n, char16_t unit) {
  constexpr uint64_t kOnes = 0x0001000100010001u, kTops = 0x8000800080008000u;
  const uint64_t pattern = kOnes * unit;
  size_t i = 0;
  for (uint64_t w; i + 4 <= n; i += 4) {
    std::memcpy(&w, p + i, sizeof w);
    w ^= pattern;
    if ((w - kOnes) & ~w & kTops) break;
  }
  for (; i < n; ++i)
    if (p[i] == unit) return i;
  return n;
}

// The first occurrence of a non-empty `what` in `text`, or npos.
size_t Find(std::u16string_view text, std::u16string_view what) {
  for (size_t from = 0;; ++from) {
    from += FindUnit(text.data() + from, text.size() - from, what[0]);
    if (text.size() - from < what.size()) return std::u16string_view::npos;
    if (text.compare(from, what.size(), what) == 0) return from;
  }
}

std::u16string Transform(std::u16string_view text, bool encrypt) {
  std::vector<uint8_t> bytes = ToBytes(text);
  if (encrypt)
    EncipherBlocks(bytes.data(), bytes.size());
  else
    DecipherBlocks(bytes.data(), bytes.size());
  std::u16string result;
  AppendUpToZero(bytes.data(), bytes.size(), &result);
  return result;
}

}  // namespace

std::string_view ConfigKey() { return std::string_view(kKey, sizeof(kKey) - 1); }

void EncipherBlocks(uint8_t* bytes, size_t size) {
  KeyedCipher().EncryptBlocks(bytes, bytes, size / 16);
}

void DecipherBlocks(uint8_t* bytes, size_t size) {
  KeyedCipher().DecryptBlocks(bytes, bytes, size / 16);
}

std::u16string EncryptString(std::u16string_view text) { return Transform(text, true); }

std::u16string DecryptString(std::u16string_view text) { return Transform(text, false); }

std::vector<uint8_t> EncodeContainer(std::u16string_view document) {
  std::vector<uint8_t> bytes = ToBytes(document);
  EncipherBlocks(bytes.data(), bytes.size());
  return bytes;
}

std::optional<std::u16string> DecodeContainer(const std::vector<uint8_t>& bytes,
                                              std::u16string_view end_tag) {
  if (end_tag.empty()) return std::nullopt;
  const CMarsCipher cipher = KeyedCipher();
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  // A slice at a time through a buffer that stays in the cache: the text is
  // written once, and nothing past a zero unit is deciphered.
  constexpr size_t kSlice = 4096;
  char16_t units[kSlice / 2];
  uint8_t* slice = reinterpret_cast<uint8_t*>(units);
  for (size_t off = 0; off < bytes.size(); off += kSlice) {
    const size_t size = std::min(kSlice, bytes.size() - off), whole = size / 16 * 16;
    const size_t count = (size + 1) / 2;
    cipher.DecryptBlocks(&bytes[off], slice, whole / 16);
    std::memcpy(slice + whole, &bytes[off + whole], size - whole);
    if (size % 2) slice[size] = 0;  // an odd last byte is a unit's low byte
    if (!kLittleEndian) {
      for (size_t i = 0; i < count; ++i) units[i] = char16_t(slice[2 * i] | slice[2 * i + 1] << 8);
    }
    const size_t zero = FindUnit(units, count, u'\0');
    text.append(units, zero);
    if (zero < count) break;
  }
  size_t at = Find(text, end_tag);
  if (at == std::u16string::npos) return std::nullopt;
  text.resize(at + end_tag.size());
  return text;
}

}  // namespace pvx::config
