// MARS: key expansion through a 15-word array with the multiplication-key
// fix-up, and the mixing / keyed-core / mixing structure of the cipher.
#include "config/mars_cipher.h"

#include "config/mars_tables.h"

namespace pvx::config {
namespace {

constexpr uint32_t Rotl(uint32_t x, unsigned n) {
  n &= 31;
  return n ? (x << n) | (x >> (32 - n)) : x;
}
constexpr uint32_t Rotr(uint32_t x, unsigned n) { return Rotl(x, 32 - (n & 31)); }

inline uint32_t S0(uint32_t byte) { return kMarsSBox[byte & 0xFF]; }
inline uint32_t S1(uint32_t byte) { return kMarsSBox[256 + (byte & 0xFF)]; }

inline uint32_t Load(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Store(uint32_t v, uint8_t* p) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Bits of w lying strictly inside a run of ten or more equal bits, limited
// to bits 2..30: the positions where a fix-up pattern may be applied.
uint32_t FixupMask(uint32_t w) {
  uint32_t mask = 0;
  int start = 0;
  while (start < 32) {
    uint32_t bit = (w >> start) & 1;
    int end = start;
    while (end + 1 < 32 && ((w >> (end + 1)) & 1) == bit) ++end;
    if (end - start + 1 >= 10) {
      for (int l = start + 1; l < end; ++l) mask |= 1u << l;
    }
    start = end + 1;
  }
  return mask & 0x7FFFFFFCu;
}

// The keyed core function: returns (L, M, R) for one core round.
inline void Core(uint32_t in, uint32_t k1, uint32_t k2, uint32_t* l, uint32_t* m, uint32_t* r) {
  uint32_t mid = in + k1;
  uint32_t right = Rotl(in, 13) * k2;
  uint32_t left = kMarsSBox[mid & 0x1FF];
  right = Rotl(right, 5);
  mid = Rotl(mid, right);
  left ^= right;
  right = Rotl(right, 5);
  left ^= right;
  left = Rotl(left, right);
  *l = left;
  *m = mid;
  *r = right;
}

}  // namespace

void CMarsCipher::SetKey(const uint8_t* key, size_t bits) {
  size_t n = bits / 32;
  if (n < 4 || n > 14) return;
  uint32_t t[15] = {};
  for (size_t i = 0; i < n; ++i) t[i] = Load(key + 4 * i);
  t[n] = uint32_t(n);
  for (unsigned j = 0; j < 4; ++j) {
    for (unsigned i = 0; i < 15; ++i)
      t[i] ^= Rotl(t[(i + 8) % 15] ^ t[(i + 13) % 15], 3) ^ (4 * i + j);
    for (int pass = 0; pass < 4; ++pass)
      for (unsigned i = 0; i < 15; ++i) t[i] = Rotl(t[i] + kMarsSBox[t[(i + 14) % 15] & 0x1FF], 9);
    for (unsigned i = 0; i < 10; ++i) k_[10 * j + i] = t[(4 * i) % 15];
  }
  for (unsigned i = 5; i <= 35; i += 2) {
    uint32_t w = k_[i] | 3;
    uint32_t pattern = Rotl(kMarsFixup[k_[i] & 3], k_[i - 1] & 31);
    k_[i] = w ^ (pattern & FixupMask(w));
  }
}

void CMarsCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  uint32_t a = Load(in) + k_[0], b = Load(in + 4) + k_[1];
  uint32_t c = Load(in + 8) + k_[2], d = Load(in + 12) + k_[3];
  uint32_t t;
  // Forward mixing: (a, b, c, d) is (D0, D1, D2, D3) of the round.
  for (int i = 0; i < 8; ++i) {
    b ^= S0(a);
    b += S1(a >> 8);
    c += S0(a >> 16);
    d ^= S1(a >> 24);
    a = Rotr(a, 24);
    if (i == 0 || i == 4) a += d;
    if (i == 1 || i == 5) a += b;
    t = a, a = b, b = c, c = d, d = t;
  }
  // Keyed core: eight rounds forward, eight backward.
  for (int i = 0; i < 16; ++i) {
    uint32_t l, m, r;
    Core(a, k_[2 * i + 4], k_[2 * i + 5], &l, &m, &r);
    a = Rotl(a, 13);
    c += m;
    if (i < 8) {
      b += l;
      d ^= r;
    } else {
      d += l;
      b ^= r;
    }
    t = a, a = b, b = c, c = d, d = t;
  }
  // Backward mixing.
  for (int i = 0; i < 8; ++i) {
    if (i == 2 || i == 6) a -= d;
    if (i == 3 || i == 7) a -= b;
    b ^= S1(a);
    c -= S0(a >> 24);
    d -= S1(a >> 16);
    d ^= S0(a >> 8);
    a = Rotl(a, 24);
    t = a, a = b, b = c, c = d, d = t;
  }
  Store(a - k_[36], out);
  Store(b - k_[37], out + 4);
  Store(c - k_[38], out + 8);
  Store(d - k_[39], out + 12);
}

void CMarsCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  uint32_t a = Load(in) + k_[36], b = Load(in + 4) + k_[37];
  uint32_t c = Load(in + 8) + k_[38], d = Load(in + 12) + k_[39];
  uint32_t t;
  // Each round undoes the matching encryption round, last round first.
  for (int i = 7; i >= 0; --i) {
    t = d, d = c, c = b, b = a, a = t;
    a = Rotr(a, 24);
    d ^= S0(a >> 8);
    d += S1(a >> 16);
    c += S0(a >> 24);
    b ^= S1(a);
    if (i == 3 || i == 7) a += b;
    if (i == 2 || i == 6) a += d;
  }
  for (int i = 15; i >= 0; --i) {
    t = d, d = c, c = b, b = a, a = t;
    a = Rotr(a, 13);
    uint32_t l, m, r;
    Core(a, k_[2 * i + 4], k_[2 * i + 5], &l, &m, &r);
    c -= m;
    if (i < 8) {
      b -= l;
      d ^= r;
    } else {
      d -= l;
      b ^= r;
    }
  }
  for (int i = 7; i >= 0; --i) {
    t = d, d = c, c = b, b = a, a = t;
    if (i == 1 || i == 5) a -= b;
    if (i == 0 || i == 4) a -= d;
    a = Rotl(a, 24);
    d ^= S1(a >> 24);
    c -= S0(a >> 16);
    b -= S1(a >> 8);
    b ^= S0(a);
  }
  Store(a - k_[0], out);
  Store(b - k_[1], out + 4);
  Store(c - k_[2], out + 8);
  Store(d - k_[3], out + 12);
}

}  // namespace pvx::config
