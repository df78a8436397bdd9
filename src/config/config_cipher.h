// The configuration cipher: MARS under the build's key, in electronic code
// book over whole 16-byte blocks of UTF-16LE text, the trailing part of a
// block left plain. Used for channel identifiers and for the container
// files that carry the configuration documents. OS-free.
//
// Error convention: the text operations never fail; DecodeContainer
// reports a document without its end tag through an empty optional.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx::config {

// Configuration documents are a few hundred bytes; a file far larger is
// not one and is refused before it is read.
inline constexpr uint64_t kMaxDocumentFile = 1u << 20;

// The key the build was configured with (36 ASCII characters, used as 288
// key bits); the browser holds the same key.
std::string_view ConfigKey();

// Enciphers (or deciphers) the floor(size / 16) whole blocks of `bytes` in
// place under the configuration key; the remaining bytes stay as they are.
void EncipherBlocks(uint8_t* bytes, size_t size);
void DecipherBlocks(uint8_t* bytes, size_t size);

// The text's UTF-16LE bytes with whole blocks enciphered, read back as a
// text up to its first zero unit (a zero the cipher produced ends it).
std::u16string EncryptString(std::u16string_view text);
// As EncryptString, deciphering.
std::u16string DecryptString(std::u16string_view text);

// A container file's bytes for `document`: exactly 2 bytes per unit.
std::vector<uint8_t> EncodeContainer(std::u16string_view document);
// The document in a container file's bytes: whole blocks deciphered, the
// tail as read (an odd last byte is a unit's low byte), the text up to its
// first zero unit and cut after the first `end_tag`. Empty when the text
// lacks the end tag.
std::optional<std::u16string> DecodeContainer(const std::vector<uint8_t>& bytes,
                                              std::u16string_view end_tag);

}  // namespace pvx::config
