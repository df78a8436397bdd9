// The MARS block cipher (128-bit blocks, keys of 4 to 14 32-bit words) in
// its revised key schedule. Blocks and key bytes are little-endian words.
// OS-free; nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx::config {

class CMarsCipher final {
 public:
  // Expands `key` of `bits` bits (bits / 32 words are used). A length
  // outside 4 to 14 words leaves the expanded key as it was.
  virtual void SetKey(const uint8_t* key, size_t bits);
  // Enciphers one 16-byte block; `in` and `out` may be the same buffer.
  virtual void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  // Deciphers one 16-byte block; `in` and `out` may be the same buffer.
  virtual void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  // Enciphers (deciphers) `count` consecutive blocks one by one, as
  // EncryptBlock (DecryptBlock) on each; a 64-bit build works on several
  // blocks at once, which is what makes long runs fast. `in` and `out` may
  // be the same buffer but must not overlap otherwise.
  void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;
  void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;

 private:
  uint32_t k_[40] = {};
};

}  // namespace pvx::config
