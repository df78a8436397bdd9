// MARS: key expansion through a 15-word array with the multiplication-key
// fix-up, and the mixing / keyed-core / mixing structure of the cipher.
//
// A block's rounds form one long dependency chain (S-box loads, a multiply,
// rotations by data), so one block leaves most of the processor idle. The
// round code therefore works on several independent blocks ("lanes") at
// once: each step is written once and expanded for every lane by a fold
// over the lane indices, so the interleaving does not depend on the
// compiler's loop unrolling. The mixing rounds are written four at a time
// with the words renamed; the keyed rounds turn the words instead, which
// keeps the code small.
#include "config/mars_cipher.h"

#include <utility>

#include "config/mars_tables.h"

#define PVX_MARS_INLINE inline __attribute__((always_inline))

namespace pvx::config {
namespace {

// Blocks worked on together. Three keep a 64-bit processor's sixteen
// registers busy (a fourth gains nothing there). A 32-bit processor has
// eight, too few for two blocks, and the plug-in's documents are a few
// hundred bytes: there one block at a time keeps the code small.
constexpr size_t kLanes = sizeof(void*) >= 8 ? 3 : 1;

PVX_MARS_INLINE uint32_t Rotl(uint32_t x, unsigned n) {
  n &= 31;
  return (x << n) | (x >> ((32 - n) & 31));
}
PVX_MARS_INLINE uint32_t Rotr(uint32_t x, unsigned n) { return Rotl(x, 32 - (n & 31)); }

PVX_MARS_INLINE uint32_t S0(uint32_t byte) { return kMarsSBox[byte & 0xFF]; }
PVX_MARS_INLINE uint32_t S1(uint32_t byte) { return kMarsSBox[256 + (byte & 0xFF)]; }

PVX_MARS_INLINE uint32_t Load(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
PVX_MARS_INLINE void Store(uint32_t v, uint8_t* p) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Bits of w lying strictly inside a run of ten or more equal bits, limited
// to bits 2..30: the positions where a fix-up pattern may be applied. A bit
// inside a run equals both neighbours; a run of ten equal bits has eight
// such bits in a row, which the three shifts find and the next three
// spread back over.
uint32_t FixupMask(uint32_t w) {
  uint32_t m = ~(w ^ (w >> 1)) & ~(w ^ (w << 1)) & 0x7FFFFFFEu;
  m &= m >> 1;
  m &= m >> 2;
  m &= m >> 4;
  m |= m << 1;
  m |= m << 2;
  m |= m << 4;
  return m & 0x7FFFFFFCu;
}

// Forward mixing round with w0 as the source word, and its inverse.
PVX_MARS_INLINE void Mix(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3) {
  w1 = (w1 ^ S0(w0)) + S1(w0 >> 8);
  w2 += S0(w0 >> 16);
  w3 ^= S1(w0 >> 24);
  w0 = Rotr(w0, 24);
}
PVX_MARS_INLINE void Unmix(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3) {
  w0 = Rotl(w0, 24);
  w3 ^= S1(w0 >> 24);
  w2 -= S0(w0 >> 16);
  w1 = (w1 - S1(w0 >> 8)) ^ S0(w0);
}

// Backward mixing round, and its inverse.
PVX_MARS_INLINE void BackMix(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3) {
  w1 ^= S1(w0);
  w2 -= S0(w0 >> 24);
  w3 = (w3 - S1(w0 >> 16)) ^ S0(w0 >> 8);
  w0 = Rotl(w0, 24);
}
PVX_MARS_INLINE void BackUnmix(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3) {
  w0 = Rotr(w0, 24);
  w3 = (w3 ^ S0(w0 >> 8)) + S1(w0 >> 16);
  w2 += S0(w0 >> 24);
  w1 ^= S1(w0);
}

// The keyed core function of `in` under key words k[0], k[1]: (L, M, R).
PVX_MARS_INLINE void Core(uint32_t in, const uint32_t* k, uint32_t& l, uint32_t& m, uint32_t& r) {
  m = in + k[0];
  r = Rotl(Rotl(in, 13) * k[1], 5);
  l = kMarsSBox[m & 0x1FF] ^ r;
  m = Rotl(m, r);
  r = Rotl(r, 5);
  l = Rotl(l ^ r, r);
}

// One keyed core round with w0 as the source (the first eight rounds; the
// last eight are the same with w1 and w3 exchanged), and its inverse.
PVX_MARS_INLINE void Keyed(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3,
                           const uint32_t* k) {
  uint32_t l, m, r;
  Core(w0, k, l, m, r);
  w0 = Rotl(w0, 13);
  w1 += l;
  w2 += m;
  w3 ^= r;
}
PVX_MARS_INLINE void Unkeyed(uint32_t& w0, uint32_t& w1, uint32_t& w2, uint32_t& w3,
                             const uint32_t* k) {
  uint32_t l, m, r;
  w0 = Rotr(w0, 13);
  Core(w0, k, l, m, r);
  w1 -= l;
  w2 -= m;
  w3 ^= r;
}

// The words of the blocks at in + 16 * lane, each plus its key word, and
// the words stored back each minus its key word.
template <size_t... L>
PVX_MARS_INLINE void LoadLanes(const uint8_t* in, const uint32_t* k, uint32_t* a, uint32_t* b,
                               uint32_t* c, uint32_t* d, std::index_sequence<L...>) {
  ((a[L] = Load(in + 16 * L) + k[0], b[L] = Load(in + 16 * L + 4) + k[1],
    c[L] = Load(in + 16 * L + 8) + k[2], d[L] = Load(in + 16 * L + 12) + k[3]),
   ...);
}
template <size_t... L>
PVX_MARS_INLINE void StoreLanes(uint8_t* out, const uint32_t* k, const uint32_t* a,
                                const uint32_t* b, const uint32_t* c, const uint32_t* d,
                                std::index_sequence<L...>) {
  (Store(a[L] - k[0], out + 16 * L), ...);
  (Store(b[L] - k[1], out + 16 * L + 4), ...);
  (Store(c[L] - k[2], out + 16 * L + 8), ...);
  (Store(d[L] - k[3], out + 16 * L + 12), ...);
}

// The next round's words: (D0, D1, D2, D3) become (D1, D2, D3, D0).
template <size_t... L>
PVX_MARS_INLINE void Turn(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d,
                          std::index_sequence<L...>) {
  ((std::swap(a[L], b[L]), std::swap(b[L], c[L]), std::swap(c[L], d[L])), ...);
}
template <size_t... L>
PVX_MARS_INLINE void Unturn(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d,
                            std::index_sequence<L...>) {
  ((std::swap(c[L], d[L]), std::swap(b[L], c[L]), std::swap(a[L], b[L])), ...);
}

template <size_t... L>
PVX_MARS_INLINE void Encrypt(const uint32_t* k, const uint8_t* in, uint8_t* out,
                             std::index_sequence<L...> lanes) {
  uint32_t a[sizeof...(L)], b[sizeof...(L)], c[sizeof...(L)], d[sizeof...(L)];
  LoadLanes(in, k, a, b, c, d, lanes);
  // Forward mixing, four rounds with the words renamed: rounds 0 and 4
  // add D3 to the source, 1 and 5 add D1.
  for (int i = 0; i < 2; ++i) {
    (Mix(a[L], b[L], c[L], d[L]), ...);
    ((a[L] += d[L]), ...);
    (Mix(b[L], c[L], d[L], a[L]), ...);
    ((b[L] += c[L]), ...);
    (Mix(c[L], d[L], a[L], b[L]), ...);
    (Mix(d[L], a[L], b[L], c[L]), ...);
  }
  // Keyed core: the last eight rounds exchange the roles of D1 and D3.
  for (int i = 0; i < 8; ++i, k += 2) {
    (Keyed(a[L], b[L], c[L], d[L], k + 4), ...);
    Turn(a, b, c, d, lanes);
  }
  for (int i = 0; i < 8; ++i, k += 2) {
    (Keyed(a[L], d[L], c[L], b[L], k + 4), ...);
    Turn(a, b, c, d, lanes);
  }
  // Backward mixing: rounds 2 and 6 subtract D3 first, 3 and 7 D1.
  for (int i = 0; i < 2; ++i) {
    (BackMix(a[L], b[L], c[L], d[L]), ...);
    (BackMix(b[L], c[L], d[L], a[L]), ...);
    ((c[L] -= b[L]), ...);
    (BackMix(c[L], d[L], a[L], b[L]), ...);
    ((d[L] -= a[L]), ...);
    (BackMix(d[L], a[L], b[L], c[L]), ...);
  }
  StoreLanes(out, k + 4, a, b, c, d, lanes);
}

// Each step of Encrypt undone, last step first.
template <size_t... L>
PVX_MARS_INLINE void Decrypt(const uint32_t* k, const uint8_t* in, uint8_t* out,
                             std::index_sequence<L...> lanes) {
  uint32_t a[sizeof...(L)], b[sizeof...(L)], c[sizeof...(L)], d[sizeof...(L)];
  LoadLanes(in, k + 36, a, b, c, d, lanes);
  for (int i = 0; i < 2; ++i) {
    (BackUnmix(d[L], a[L], b[L], c[L]), ...);
    ((d[L] += a[L]), ...);
    (BackUnmix(c[L], d[L], a[L], b[L]), ...);
    ((c[L] += b[L]), ...);
    (BackUnmix(b[L], c[L], d[L], a[L]), ...);
    (BackUnmix(a[L], b[L], c[L], d[L]), ...);
  }
  const uint32_t* key = k + 34;
  for (int i = 0; i < 8; ++i, key -= 2) {
    Unturn(a, b, c, d, lanes);
    (Unkeyed(a[L], d[L], c[L], b[L], key), ...);
  }
  for (int i = 0; i < 8; ++i, key -= 2) {
    Unturn(a, b, c, d, lanes);
    (Unkeyed(a[L], b[L], c[L], d[L], key), ...);
  }
  for (int i = 0; i < 2; ++i) {
    (Unmix(d[L], a[L], b[L], c[L]), ...);
    (Unmix(c[L], d[L], a[L], b[L]), ...);
    ((b[L] -= c[L]), ...);
    (Unmix(b[L], c[L], d[L], a[L]), ...);
    ((a[L] -= d[L]), ...);
    (Unmix(a[L], b[L], c[L], d[L]), ...);
  }
  StoreLanes(out, k, a, b, c, d, lanes);
}

// N blocks at in (out). Kept out of line so that each lane count has one
// copy of the round code, whatever calls it.
template <size_t N>
__attribute__((noinline)) void EncryptSet(const uint32_t* k, const uint8_t* in, uint8_t* out) {
  Encrypt(k, in, out, std::make_index_sequence<N>());
}
template <size_t N>
__attribute__((noinline)) void DecryptSet(const uint32_t* k, const uint8_t* in, uint8_t* out) {
  Decrypt(k, in, out, std::make_index_sequence<N>());
}

// `count` blocks, kLanes at a time through `set`, the last few one by one.
PVX_MARS_INLINE void EachSet(void (*set)(const uint32_t*, const uint8_t*, uint8_t*),
                             void (*single)(const uint32_t*, const uint8_t*, uint8_t*),
                             const uint32_t* k, const uint8_t* in, uint8_t* out, size_t count) {
  for (; count >= kLanes; count -= kLanes, in += 16 * kLanes, out += 16 * kLanes) set(k, in, out);
  for (; count > 0; --count, in += 16, out += 16) single(k, in, out);
}

}  // namespace

void CMarsCipher::SetKey(const uint8_t* key, size_t bits) {
  size_t n = bits / 32;
  if (n < 4 || n > 14) return;
  uint32_t t[15] = {};
  for (size_t i = 0; i < n; ++i) t[i] = Load(key + 4 * i);
  t[n] = uint32_t(n);
  for (unsigned j = 0; j < 4; ++j) {
    // T[i] ^= rotl(T[i-7] ^ T[i-2], 3) ^ (4i + j), indices mod 15, in order;
    // T[i-2] and T[i-1] are carried in registers, not read back.
    uint32_t back2 = t[13], back1 = t[14];
    for (unsigned i = 0; i < 15; ++i) {
      uint32_t v = t[i] ^ Rotl(t[i < 7 ? i + 8 : i - 7] ^ back2, 3) ^ (4 * i + j);
      t[i] = v;
      back2 = back1;
      back1 = v;
    }
    // T[i] = rotl(T[i] + S[low 9 bits of T[i-1]], 9). Each step feeds the
    // next; the low 9 bits of the rotated sum are its top 9 bits, taken
    // before rotating, which keeps the rotation off that chain.
    uint32_t index = back1 & 0x1FF;
    for (int pass = 0; pass < 4; ++pass) {
      for (unsigned i = 0; i < 15; ++i) {
        uint32_t sum = t[i] + kMarsSBox[index];
        t[i] = Rotl(sum, 9);
        index = sum >> 23;
      }
    }
    for (unsigned i = 0, at = 0; i < 10; ++i, at = at >= 11 ? at - 11 : at + 4)
      k_[10 * j + i] = t[at];
  }
  for (unsigned i = 5; i <= 35; i += 2) {
    uint32_t w = k_[i] | 3;
    uint32_t pattern = Rotl(kMarsFixup[k_[i] & 3], k_[i - 1] & 31);
    k_[i] = w ^ (pattern & FixupMask(w));
  }
}

void CMarsCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  EncryptSet<1>(k_, in, out);
}

void CMarsCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  DecryptSet<1>(k_, in, out);
}

void CMarsCipher::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
  EachSet(&EncryptSet<kLanes>, &EncryptSet<1>, k_, in, out, count);
}

void CMarsCipher::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
  EachSet(&DecryptSet<kLanes>, &DecryptSet<1>, k_, in, out, count);
}

}  // namespace pvx::config
