// The configuration cipher over texts and container bytes. The key comes
// from the build (PVX_CONFIG_CIPHER_KEY).
#include "config/config_cipher.h"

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

// Units of little-endian bytes up to the first zero unit; an odd last byte
// is the low byte of a unit whose high byte is zero.
std::u16string UnitsUpToZero(const std::vector<uint8_t>& bytes) {
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char16_t unit = char16_t(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string Transform(std::u16string_view text, bool encrypt) {
  std::vector<uint8_t> bytes = ToBytes(text);
  if (encrypt)
    EncipherBlocks(bytes.data(), bytes.size());
  else
    DecipherBlocks(bytes.data(), bytes.size());
  return UnitsUpToZero(bytes);
}

}  // namespace

std::string_view ConfigKey() { return std::string_view(kKey, sizeof(kKey) - 1); }

void EncipherBlocks(uint8_t* bytes, size_t size) {
  CMarsCipher cipher = KeyedCipher();
  for (size_t off = 0; off + 16 <= size; off += 16) cipher.EncryptBlock(bytes + off, bytes + off);
}

void DecipherBlocks(uint8_t* bytes, size_t size) {
  CMarsCipher cipher = KeyedCipher();
  for (size_t off = 0; off + 16 <= size; off += 16) cipher.DecryptBlock(bytes + off, bytes + off);
}

std::u16string EncryptString(std::u16string_view text) { return Transform(text, true); }

std::u16string DecryptString(std::u16string_view text) { return Transform(text, false); }

std::vector<uint8_t> EncodeContainer(std::u16string_view document) {
  std::vector<uint8_t> bytes = ToBytes(document);
  EncipherBlocks(bytes.data(), bytes.size());
  return bytes;
}

std::optional<std::u16string> DecodeContainer(std::vector<uint8_t> bytes,
                                              std::u16string_view end_tag) {
  DecipherBlocks(bytes.data(), bytes.size());
  std::u16string text = UnitsUpToZero(bytes);
  size_t at = text.find(end_tag);
  if (end_tag.empty() || at == std::u16string::npos) return std::nullopt;
  text.resize(at + end_tag.size());
  return text;
}

}  // namespace pvx::config
