// RFC 1321 MD5. The 64 steps are written out, so that the compiler need
// not unroll anything, and ordered so that the fewest operations lie on
// the chain from one step to the next.
#include "identity/md5.h"

#include <cstring>

#include "base/number.h"

namespace pvx::guid {

namespace {

// Computes MD5 digests by two routes over one block routine. Md5Digest takes the whole input at
// once, while CMD5Checksum keeps a bit count and a partly filled block between updates. Both hand
// their leftover bytes to Md5Finish, which pads them and runs the last blocks, and then store the
// four state words as 16 bytes. Words are read and written low byte first whatever the processor's
// own order, so the digests agree across platforms.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The input may start at any address, so the word is copied rather than read through a cast
// pointer. Both branches turn the bytes 01 02 03 04 into 0x04030201.
inline uint32_t Load32(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
#else
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
#endif
}

inline void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// RFC 1321 3.4. Each step adds the message word and the constant first
// (they do not wait for the previous step), then the function of b, c, d,
// whose latest input is b. F and I need one operation after b arrives; G's
// two halves select disjoint bits, so they can be added one after the
// other, the half without b first; H is c ^ d ahead of b.
#define PVX_MD5_STEP_F(a, b, c, d, x, k, s) \
  a += (x) + (k);                           \
  a += (d) ^ ((b) & ((c) ^ (d)));           \
  a = Rotl(a, s) + (b)
#define PVX_MD5_STEP_G(a, b, c, d, x, k, s) \
  a += (x) + (k);                           \
  a += (c) & ~(d);                          \
  a += (b) & (d);                           \
  a = Rotl(a, s) + (b)
#define PVX_MD5_STEP_H(a, b, c, d, x, k, s) \
  a += (x) + (k);                           \
  a += (b) ^ ((c) ^ (d));                   \
  a = Rotl(a, s) + (b)
#define PVX_MD5_STEP_I(a, b, c, d, x, k, s) \
  a += (x) + (k);                           \
  a += (c) ^ ((b) | ~(d));                  \
  a = Rotl(a, s) + (b)

// Runs the compression function over `blocks` 64-byte blocks.
void Md5Blocks(uint32_t state[4], const uint8_t* p, size_t blocks) {
  // With zero blocks the loop is skipped, p is not read and the state goes back unchanged; inputs
  // shorter than 64 bytes rely on this.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, p += 64) {
    const uint32_t aa = a, bb = b, cc = c, dd = d;
    // Each word read where it is used: no copy of the block to keep.
#define X(i) Load32(p + 4 * (i))

    // The variables trade roles from step to step instead of being moved, and are back in place
    // after four. Each macro expands to several statements, so a step cannot be the unbraced body
    // of an if. The rotation counts run from 4 to 23, which keeps both shifts in Rotl below 32.
    PVX_MD5_STEP_F(a, b, c, d, X(0), 0xd76aa478, 7);
    PVX_MD5_STEP_F(d, a, b, c, X(1), 0xe8c7b756, 12);
    PVX_MD5_STEP_F(c, d, a, b, X(2), 0x242070db, 17);
    PVX_MD5_STEP_F(b, c, d, a, X(3), 0xc1bdceee, 22);
    PVX_MD5_STEP_F(a, b, c, d, X(4), 0xf57c0faf, 7);
    PVX_MD5_STEP_F(d, a, b, c, X(5), 0x4787c62a, 12);
    PVX_MD5_STEP_F(c, d, a, b, X(6), 0xa8304613, 17);
    PVX_MD5_STEP_F(b, c, d, a, X(7), 0xfd469501, 22);
    PVX_MD5_STEP_F(a, b, c, d, X(8), 0x698098d8, 7);
    PVX_MD5_STEP_F(d, a, b, c, X(9), 0x8b44f7af, 12);
    PVX_MD5_STEP_F(c, d, a, b, X(10), 0xffff5bb1, 17);
    PVX_MD5_STEP_F(b, c, d, a, X(11), 0x895cd7be, 22);
    PVX_MD5_STEP_F(a, b, c, d, X(12), 0x6b901122, 7);
    PVX_MD5_STEP_F(d, a, b, c, X(13), 0xfd987193, 12);
    PVX_MD5_STEP_F(c, d, a, b, X(14), 0xa679438e, 17);
    PVX_MD5_STEP_F(b, c, d, a, X(15), 0x49b40821, 22);

    // The word index now advances by 5 modulo 16, so 11 is followed by 0.
    PVX_MD5_STEP_G(a, b, c, d, X(1), 0xf61e2562, 5);
    PVX_MD5_STEP_G(d, a, b, c, X(6), 0xc040b340, 9);
    PVX_MD5_STEP_G(c, d, a, b, X(11), 0x265e5a51, 14);
    PVX_MD5_STEP_G(b, c, d, a, X(0), 0xe9b6c7aa, 20);
    PVX_MD5_STEP_G(a, b, c, d, X(5), 0xd62f105d, 5);
    PVX_MD5_STEP_G(d, a, b, c, X(10), 0x02441453, 9);
    PVX_MD5_STEP_G(c, d, a, b, X(15), 0xd8a1e681, 14);
    PVX_MD5_STEP_G(b, c, d, a, X(4), 0xe7d3fbc8, 20);
    PVX_MD5_STEP_G(a, b, c, d, X(9), 0x21e1cde6, 5);
    PVX_MD5_STEP_G(d, a, b, c, X(14), 0xc33707d6, 9);
    PVX_MD5_STEP_G(c, d, a, b, X(3), 0xf4d50d87, 14);
    PVX_MD5_STEP_G(b, c, d, a, X(8), 0x455a14ed, 20);
    PVX_MD5_STEP_G(a, b, c, d, X(13), 0xa9e3e905, 5);
    PVX_MD5_STEP_G(d, a, b, c, X(2), 0xfcefa3f8, 9);
    PVX_MD5_STEP_G(c, d, a, b, X(7), 0x676f02d9, 14);
    PVX_MD5_STEP_G(b, c, d, a, X(12), 0x8d2a4c8a, 20);

    // Here the index starts at 5 and advances by 3 modulo 16: 5, 8, 11, 14, 1.
    PVX_MD5_STEP_H(a, b, c, d, X(5), 0xfffa3942, 4);
    PVX_MD5_STEP_H(d, a, b, c, X(8), 0x8771f681, 11);
    PVX_MD5_STEP_H(c, d, a, b, X(11), 0x6d9d6122, 16);
    PVX_MD5_STEP_H(b, c, d, a, X(14), 0xfde5380c, 23);
    PVX_MD5_STEP_H(a, b, c, d, X(1), 0xa4beea44, 4);
    PVX_MD5_STEP_H(d, a, b, c, X(4), 0x4bdecfa9, 11);
    PVX_MD5_STEP_H(c, d, a, b, X(7), 0xf6bb4b60, 16);
    PVX_MD5_STEP_H(b, c, d, a, X(10), 0xbebfbc70, 23);
    PVX_MD5_STEP_H(a, b, c, d, X(13), 0x289b7ec6, 4);
    PVX_MD5_STEP_H(d, a, b, c, X(0), 0xeaa127fa, 11);
    PVX_MD5_STEP_H(c, d, a, b, X(3), 0xd4ef3085, 16);
    PVX_MD5_STEP_H(b, c, d, a, X(6), 0x04881d05, 23);
    PVX_MD5_STEP_H(a, b, c, d, X(9), 0xd9d4d039, 4);
    PVX_MD5_STEP_H(d, a, b, c, X(12), 0xe6db99e5, 11);
    PVX_MD5_STEP_H(c, d, a, b, X(15), 0x1fa27cf8, 16);
    PVX_MD5_STEP_H(b, c, d, a, X(2), 0xc4ac5665, 23);

    // Here the index advances by 7 modulo 16: 0, 7, 14, 5.
    PVX_MD5_STEP_I(a, b, c, d, X(0), 0xf4292244, 6);
    PVX_MD5_STEP_I(d, a, b, c, X(7), 0x432aff97, 10);
    PVX_MD5_STEP_I(c, d, a, b, X(14), 0xab9423a7, 15);
    PVX_MD5_STEP_I(b, c, d, a, X(5), 0xfc93a039, 21);
    PVX_MD5_STEP_I(a, b, c, d, X(12), 0x655b59c3, 6);
    PVX_MD5_STEP_I(d, a, b, c, X(3), 0x8f0ccc92, 10);
    PVX_MD5_STEP_I(c, d, a, b, X(10), 0xffeff47d, 15);
    PVX_MD5_STEP_I(b, c, d, a, X(1), 0x85845dd1, 21);
    PVX_MD5_STEP_I(a, b, c, d, X(8), 0x6fa87e4f, 6);
    PVX_MD5_STEP_I(d, a, b, c, X(15), 0xfe2ce6e0, 10);
    PVX_MD5_STEP_I(c, d, a, b, X(6), 0xa3014314, 15);
    PVX_MD5_STEP_I(b, c, d, a, X(13), 0x4e0811a1, 21);
    PVX_MD5_STEP_I(a, b, c, d, X(4), 0xf7537e82, 6);
    PVX_MD5_STEP_I(d, a, b, c, X(11), 0xbd3af235, 10);
    PVX_MD5_STEP_I(c, d, a, b, X(2), 0x2ad7d2bb, 15);
    PVX_MD5_STEP_I(b, c, d, a, X(9), 0xeb86d391, 21);

#undef X
    // The state from before the block is added back, modulo 2^32, and the sums are the input to
    // the next block.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef PVX_MD5_STEP_I
#undef PVX_MD5_STEP_H
#undef PVX_MD5_STEP_G
#undef PVX_MD5_STEP_F

// Shared by Md5Digest and Reset, so that both routes start from the same state.
constexpr uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The final one or two blocks: the `tail` bytes (fewer than 64) after the
// full blocks, 0x80, zeros to 56 modulo 64, the bit count little-endian.
void Md5Finish(uint32_t state[4], const uint8_t* tail, size_t tail_length, uint64_t total_bytes) {
  uint8_t last[128];
  // The 0x80 byte and the 8-byte count need 9 bytes. A tail of 55 just fits one block (55 + 9 =
  // 64); a tail of 56 takes a second.
  size_t size = tail_length < 56 ? 64 : 128;
  // An empty tail may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (tail_length != 0) std::memcpy(last, tail, tail_length);
  last[tail_length] = 0x80;
  std::memset(last + tail_length + 1, 0, size - tail_length - 1);
  // For a 3-byte message this is 24, stored as 0x18 in byte 56 of the block with zeros after it.
  uint64_t bits = total_bytes << 3;
  Store32(last + size - 8, uint32_t(bits));
  Store32(last + size - 4, uint32_t(bits >> 32));
  Md5Blocks(state, last, size / 64);
}

void StoreDigest(const uint32_t state[4], uint8_t digest[16]) {
  for (int i = 0; i < 4; ++i) Store32(digest + 4 * i, state[i]);
}

}  // namespace

void Md5Digest(const void* data, size_t length, uint8_t digest[16]) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t state[4] = {kInitial[0], kInitial[1], kInitial[2], kInitial[3]};
  // An input of 130 bytes gives two full blocks and a tail of 2 bytes starting at offset 128.
  size_t full = length / 64;
  Md5Blocks(state, p, full);
  Md5Finish(state, p + full * 64, length % 64, length);
  StoreDigest(state, digest);
}

void Md5HexDigits(const uint8_t digest[16], char hex[32]) {
  for (int i = 0; i < 16; ++i) PutHexPair(hex + 2 * i, digest[i], false);
}

// digest_ is left alone, since Final overwrites it before GetMD5 reads it.
void CMD5Checksum::Reset() {
  std::memcpy(state_, kInitial, sizeof state_);
  count_[0] = count_[1] = 0;
  std::memset(buffer_, 0, sizeof buffer_);
}

void CMD5Checksum::Update(const uint8_t* data, uint32_t length) {
  // Bytes already waiting in buffer_. This must be read before the count is advanced below.
  uint32_t index = (count_[0] >> 3) & 0x3F;
  uint32_t bits = length << 3;
  count_[0] += bits;
  // A sum smaller than what was added means the low word wrapped, so one is carried into the high
  // word.
  if (count_[0] < bits) ++count_[1];
  // These are the top three bits that the shift by 3 dropped. A length of 0x20000000 adds 0 to the
  // low word and 1 here.
  count_[1] += length >> 29;
  if (index != 0) {
    uint32_t part = 64 - index;
    // With 60 bytes waiting, 3 more are only stored, while 4 complete the block and have it
    // hashed.
    if (length < part) {
      if (length != 0) std::memcpy(buffer_ + index, data, length);
      return;
    }
    std::memcpy(buffer_ + index, data, part);
    Md5Blocks(state_, buffer_, 1);
    data += part;
    length -= part;
  }
  Md5Blocks(state_, data, length / 64);
  // The buffer is empty or just hashed by now, so the remainder goes to its start, where the next
  // index expects it.
  if (length % 64 != 0) std::memcpy(buffer_, data + (length & ~63u), length % 64);
}

// Padding is hashed into state_ itself, so Reset must run before the object takes another message.
void CMD5Checksum::Final() {
  uint64_t bits = uint64_t(count_[1]) << 32 | count_[0];
  Md5Finish(state_, buffer_, (count_[0] >> 3) & 0x3F, bits >> 3);
  StoreDigest(state_, digest_);
}

std::u16string CMD5Checksum::GetMD5(const void* data, uint32_t length) {
  Update(static_cast<const uint8_t*>(data), length);
  Final();
  char hex[32];
  Md5HexDigits(digest_, hex);
  // Clears the state and count, so that the next call does not continue this message.
  Reset();
  return std::u16string(hex, hex + 32);
}

std::string Md5Hex(std::string_view bytes) {
  uint8_t digest[16];
  Md5Digest(bytes.data(), bytes.size(), digest);
  char hex[32];
  Md5HexDigits(digest, hex);
  // The length is given because hex has no terminating zero.
  return std::string(hex, 32);
}

}  // namespace pvx::guid
