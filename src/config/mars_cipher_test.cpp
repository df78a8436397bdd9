// The cipher against the published known answers and against an
// independent implementation on random 288-bit keys.
#include "config/mars_cipher.h"

#include <crypto++/mars.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace pvx::config {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes two digits at a time, so "0AFF" gives 0A FF; a last unpaired character is dropped.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

struct Answer {
  Bytes key, plain, cipher;
};

// The single-block "Encrypt" records of the vector file (the Monte Carlo
// records are left out).
std::vector<Answer> KnownAnswers() {
  std::ifstream in(PVX_MARS_VECTORS);
  std::vector<Answer> answers;
  Answer cur;
  std::string line;
  // Cuts the label off the current line. It captures `line` by reference and does not check the
  // label, so it is called only after the prefix test has matched.
  auto value = [&](const char* name) { return line.substr(std::strlen(name)); };
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file in place, and the whole-line comparison
    // with "Test: Encrypt" below would then not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Key: ", 0) == 0) cur.key = FromHex(value("Key: "));
    if (line.rfind("Plaintext: ", 0) == 0) cur.plain = FromHex(value("Plaintext: "));
    if (line.rfind("Ciphertext: ", 0) == 0) cur.cipher = FromHex(value("Ciphertext: "));
    // This line closes a record, so it has to come after the record's key and texts. `cur` is not
    // cleared afterwards: a field that a record omits keeps the value of the one before.
    if (line == "Test: Encrypt") answers.push_back(cur);
  }
  return answers;
}

TEST(MarsCipherTest, ReproducesThePublishedKnownAnswers) {
  std::vector<Answer> answers = KnownAnswers();
  // Without a minimum count, a missing or differently laid out vector file would give no answers
  // and the loop below would pass without testing anything.
  ASSERT_GE(answers.size(), 10u) << "vector file " << PVX_MARS_VECTORS;
  for (const Answer& a : answers) {
    ASSERT_EQ(a.plain.size(), 16u);
    CMarsCipher cipher;
    cipher.SetKey(a.key.data(), a.key.size() * 8);
    uint8_t out[16], back[16];
    cipher.EncryptBlock(a.plain.data(), out);
    EXPECT_EQ(Bytes(out, out + 16), a.cipher) << "key of " << a.key.size() << " bytes";
    cipher.DecryptBlock(out, back);
    EXPECT_EQ(Bytes(back, back + 16), a.plain);
  }
}

TEST(MarsCipherTest, AgreesWithAnIndependentImplementationOn288BitKeys) {
  // The fixed seed gives the same keys and blocks in each run, so a failure reported by key and
  // block number can be repeated.
  std::mt19937 rng(20260612);
  auto random_bytes = [&](size_t n) {
    Bytes b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
  };
  for (int k = 0; k < 200; ++k) {
    Bytes key = random_bytes(36);
    CMarsCipher ours;
    ours.SetKey(key.data(), 288);
    CryptoPP::MARS::Encryption enc;
    CryptoPP::MARS::Decryption dec;
    enc.UncheckedSetKey(key.data(), 36, CryptoPP::g_nullNameValuePairs);
    dec.UncheckedSetKey(key.data(), 36, CryptoPP::g_nullNameValuePairs);
    for (int b = 0; b < 8; ++b) {
      Bytes block = random_bytes(16);
      uint8_t mine[16], theirs[16], back[16];
      ours.EncryptBlock(block.data(), mine);
      enc.ProcessBlock(block.data(), theirs);
      ASSERT_EQ(Bytes(mine, mine + 16), Bytes(theirs, theirs + 16))
          << "key " << k << " block " << b;
      // The random block itself is deciphered, not the result of the encryption above. An error
      // that both directions share would cancel out in a round trip, but shows here.
      ours.DecryptBlock(block.data(), mine);
      dec.ProcessBlock(block.data(), theirs);
      ASSERT_EQ(Bytes(mine, mine + 16), Bytes(theirs, theirs + 16))
          << "key " << k << " block " << b;
      // The second call works in place, so this also covers equal input and output pointers.
      ours.EncryptBlock(block.data(), back);
      ours.DecryptBlock(back, back);
      ASSERT_EQ(Bytes(back, back + 16), block);
    }
  }
}

// Runs of blocks are worked on several at a time: every run length up to
// a few times the interleaving width (odd ones included) must give what
// block-by-block ciphering gives, apart or in place, and must not write
// past the run.
TEST(MarsCipherTest, RunsOfBlocksEqualTheIndependentImplementationBlockByBlock) {
  std::mt19937 rng(20261223);
  auto random_bytes = [&](size_t n) {
    Bytes b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
  };
  // Key lengths of 4, 9 and 14 words: both ends of the accepted range and the length of the
  // configuration key.
  for (size_t key_bytes : {16u, 36u, 56u}) {
    Bytes key = random_bytes(key_bytes);
    CMarsCipher ours;
    ours.SetKey(key.data(), key_bytes * 8);
    CryptoPP::MARS::Encryption enc;
    CryptoPP::MARS::Decryption dec;
    enc.UncheckedSetKey(key.data(), unsigned(key_bytes), CryptoPP::g_nullNameValuePairs);
    dec.UncheckedSetKey(key.data(), unsigned(key_bytes), CryptoPP::g_nullNameValuePairs);
    // With three lanes these counts leave remainders of 0, 1 and 2. A run of 2 uses only the
    // single-block path, 13 is four sets and one single block, and 33 is eleven full sets.
    for (size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 33u}) {
      Bytes plain = random_bytes(16 * count), enciphered = plain, deciphered = plain;
      for (size_t off = 0; off < plain.size(); off += 16) {
        enc.ProcessBlock(&plain[off], &enciphered[off]);
        dec.ProcessBlock(&plain[off], &deciphered[off]);
      }
      // One extra block behind the output; a set that ran past the end of the run would overwrite
      // these bytes.
      const Bytes guard(16, 0xEE);
      Bytes out = plain;
      out.insert(out.end(), guard.begin(), guard.end());
      ours.EncryptBlocks(plain.data(), out.data(), count);
      EXPECT_EQ(Bytes(out.begin(), out.end() - 16), enciphered) << key_bytes << "/" << count;
      EXPECT_EQ(Bytes(out.end() - 16, out.end()), guard) << key_bytes << "/" << count;
      // `out` still holds the enciphered run, so blocks that this call failed to write would not
      // match the deciphered bytes.
      ours.DecryptBlocks(plain.data(), out.data(), count);
      EXPECT_EQ(Bytes(out.begin(), out.end() - 16), deciphered) << key_bytes << "/" << count;
      EXPECT_EQ(Bytes(out.end() - 16, out.end()), guard) << key_bytes << "/" << count;
      Bytes inplace = plain;
      ours.EncryptBlocks(inplace.data(), inplace.data(), count);
      EXPECT_EQ(inplace, enciphered) << key_bytes << "/" << count;
      // Undoes the in-place encryption above, so the expected result is the plain text and not
      // `deciphered`.
      ours.DecryptBlocks(inplace.data(), inplace.data(), count);
      EXPECT_EQ(inplace, plain) << key_bytes << "/" << count;
    }
  }
}

TEST(MarsCipherTest, KeyLengthOutsideFourToFourteenWordsKeepsTheKey) {
  // 64 bytes, so that even the longest length tried below, 512 bits, is backed by a buffer of that
  // size.
  Bytes key(64, 0x5A);
  uint8_t block[16] = {1, 2, 3}, before[16], after[16];
  CMarsCipher cipher;
  cipher.SetKey(key.data(), 128);
  cipher.EncryptBlock(block, before);
  // Divided by 32 these give 0, 3, 15 and 16 words. 127 bits rounds down to 3, just below the
  // range, and 480 bits is the first length above it.
  for (size_t bits : {0u, 127u, 480u, 512u}) {
    Bytes other(64, 0xA5);
    cipher.SetKey(other.data(), bits);
    cipher.EncryptBlock(block, after);
    EXPECT_EQ(Bytes(after, after + 16), Bytes(before, before + 16)) << bits << " bits";
  }
  // In-place use gives the same result as separate buffers.
  uint8_t inplace[16];
  std::memcpy(inplace, block, 16);
  cipher.EncryptBlock(inplace, inplace);
  EXPECT_EQ(Bytes(inplace, inplace + 16), Bytes(before, before + 16));
}

}  // namespace
}  // namespace pvx::config
