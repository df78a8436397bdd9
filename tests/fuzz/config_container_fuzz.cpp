// The enciphered container and the text cipher under the build's key,
// against Crypto++'s MARS: any container bytes decode as the reference
// decoding says; a document encodes and decodes back; EncryptString and
// DecryptString match the reference and undo each other whenever the
// ciphertext holds no zero unit.
#include <cryptopp/mars.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/config_cipher.h"

namespace {

struct Reference {
  CryptoPP::MARS::Encryption enc;
  CryptoPP::MARS::Decryption dec;
  Reference() {
    std::string_view key = pvx::config::ConfigKey();
    // 36 bytes: Crypto++'s length check wants 8-byte steps, its schedule
    // takes 9 words.
    enc.UncheckedSetKey(reinterpret_cast<const uint8_t*>(key.data()), unsigned(key.size()),
                        CryptoPP::g_nullNameValuePairs);
    dec.UncheckedSetKey(reinterpret_cast<const uint8_t*>(key.data()), unsigned(key.size()),
                        CryptoPP::g_nullNameValuePairs);
  }
};

const Reference& Ref() {
  static const Reference* r = new Reference;
  return *r;
}

std::vector<uint8_t> Blocks(std::vector<uint8_t> bytes, bool encipher) {
  for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    if (encipher) {
      Ref().enc.ProcessBlock(&bytes[at]);
    } else {
      Ref().dec.ProcessBlock(&bytes[at]);
    }
  }
  return bytes;
}

std::u16string UnitsToZero(const std::vector<uint8_t>& b) {
  std::u16string s;
  for (size_t i = 0; i < b.size(); i += 2) {
    char16_t c = char16_t(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::vector<uint8_t> Bytes(const std::u16string& s) {
  std::vector<uint8_t> b;
  for (char16_t c : s) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
  return b;
}

std::optional<std::u16string> ReferenceDecode(const std::vector<uint8_t>& bytes,
                                              const std::u16string& end_tag) {
  std::u16string text = UnitsToZero(Blocks(bytes, false));
  size_t at = text.find(end_tag);
  if (at == std::u16string::npos) return std::nullopt;
  return text.substr(0, at + end_tag.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string kTags[] = {u"</TNConfig>", u"</BrowserConfig>"};
  const std::u16string& tag = kTags[size & 1];
  std::vector<uint8_t> bytes(data, data + size);

  // Any file's bytes.
  if (pvx::config::DecodeContainer(bytes, tag) != ReferenceDecode(bytes, tag)) abort();
  // The same bytes taken as the plain document: encoded, they decode back.
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  std::u16string document = text + tag + u"\r\ntail";
  std::vector<uint8_t> encoded = pvx::config::EncodeContainer(document);
  if (encoded.size() != 2 * document.size() || encoded != Blocks(Bytes(document), true)) abort();
  std::u16string plain = document.substr(0, document.find(u'\0'));
  size_t end = plain.find(tag);
  std::optional<std::u16string> want;
  if (end != std::u16string::npos) want = plain.substr(0, end + tag.size());
  if (pvx::config::DecodeContainer(encoded, tag) != want) abort();

  // The text cipher.
  std::u16string cipher = pvx::config::EncryptString(text);
  if (cipher != UnitsToZero(Blocks(Bytes(text), true))) abort();
  if (pvx::config::DecryptString(text) != UnitsToZero(Blocks(Bytes(text), false))) abort();
  if (text.find(u'\0') == std::u16string::npos && cipher.size() == text.size()) {
    if (pvx::config::DecryptString(cipher) != text) abort();
  }
  std::vector<uint8_t> in_place = bytes;
  pvx::config::EncipherBlocks(in_place.data(), in_place.size());
  if (in_place != Blocks(bytes, true)) abort();
  pvx::config::DecipherBlocks(in_place.data(), in_place.size());
  if (in_place != bytes) abort();
  return 0;
}
