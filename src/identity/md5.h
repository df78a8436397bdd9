// MD5 message digest (RFC 1321) rendered as 32 lower-case hexadecimal
// digits: the hash behind every hardware value, the machine GUID and the
// identity store's checksum. OS-free.
//
// Error convention: nothing here fails or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx::guid {

class CMD5Checksum {
 public:
  CMD5Checksum() { Reset(); }
  virtual ~CMD5Checksum() = default;

  // The digest of `length` bytes at `data` as 32 lower-case hexadecimal
  // digits; the state starts over afterwards, so the object can be reused.
  std::u16string GetMD5(const void* data, uint32_t length);

 private:
  void Reset();
  void Update(const uint8_t* data, uint32_t length);
  void Final();

  uint32_t state_[4];
  uint32_t count_[2];  // bits processed, low word first
  uint8_t buffer_[64];
  uint8_t digest_[16];
};

// The 16 digest bytes of `length` bytes at `data`, in one pass over the
// input (full blocks straight from it).
void Md5Digest(const void* data, size_t length, uint8_t digest[16]);

// The 32 lower-case hexadecimal digits of a digest (no terminating zero).
void Md5HexDigits(const uint8_t digest[16], char hex[32]);

// The digest of the bytes of a narrow text (inner zero bytes included), as
// narrow text: what every caller in this library wants.
std::string Md5Hex(std::string_view bytes);

}  // namespace pvx::guid
