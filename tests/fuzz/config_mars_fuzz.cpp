// The MARS block cipher against Crypto++'s, for every key length from 4 to
// 14 words: the same ciphertext, and deciphering gives the block back.
#include <cryptopp/mars.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/mars_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  size_t words = in.ConsumeIntegralInRange<size_t>(4, 14);
  std::vector<uint8_t> key = in.ConsumeBytes<uint8_t>(words * 4);
  key.resize(words * 4);
  pvx::config::CMarsCipher ours;
  ours.SetKey(key.data(), words * 32);
  // Crypto++ checks for whole 8-byte steps; its schedule itself takes any
  // word count from 4 to 14, as the configuration key's 9 words need.
  CryptoPP::MARS::Encryption their_enc;
  CryptoPP::MARS::Decryption their_dec;
  their_enc.UncheckedSetKey(key.data(), unsigned(key.size()), CryptoPP::g_nullNameValuePairs);
  their_dec.UncheckedSetKey(key.data(), unsigned(key.size()), CryptoPP::g_nullNameValuePairs);

  // A key of the wrong length leaves the schedule as it was.
  if (in.ConsumeBool()) {
    std::vector<uint8_t> other = in.ConsumeBytes<uint8_t>(60);
    other.resize(60);
    size_t bits = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 127)
                                   : in.ConsumeIntegralInRange<size_t>(15 * 32, 16 * 32);
    ours.SetKey(other.data(), bits);
  }

  do {
    uint8_t block[16] = {};
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(16);
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    uint8_t mine[16], theirs[16], back[16];
    ours.EncryptBlock(block, mine);
    their_enc.ProcessBlock(block, theirs);
    if (std::memcmp(mine, theirs, 16) != 0) abort();
    ours.DecryptBlock(mine, back);
    if (std::memcmp(back, block, 16) != 0) abort();
    their_dec.ProcessBlock(block, theirs);
    ours.DecryptBlock(block, mine);
    if (std::memcmp(mine, theirs, 16) != 0) abort();
    // In place, as the container code uses it.
    std::memcpy(back, block, 16);
    ours.EncryptBlock(back, back);
    ours.DecryptBlock(back, back);
    if (std::memcmp(back, block, 16) != 0) abort();
  } while (in.remaining_bytes() > 0);
  return 0;
}
