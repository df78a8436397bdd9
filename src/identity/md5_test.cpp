// MD5 against the RFC 1321 test suite and against OpenSSL's MD5 on random
// inputs of every length around the 64-byte block and its padding limit.
#include "identity/md5.h"

#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <cstdio>
#include <random>
#include <vector>

namespace pvx::guid {
namespace {

TEST(Md5Test, MatchesTheRfc1321TestSuite) {
  struct Case {
    const char* input;
    const char* digest;
  };
  const Case kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Md5Hex(c.input), c.digest) << c.input;
  }
}

std::string OpenSslHex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  // MD5() is deprecated in OpenSSL 3 in favour of EVP, but it is the
  // plainest independent reference.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  MD5(bytes.data(), bytes.size(), digest);
#pragma GCC diagnostic pop
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

TEST(Md5Test, AgreesWithOpenSslOnRandomInputsOfManyLengths) {
  std::mt19937 rng(20261222);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);  // 55/56/63/64/119/120/128 included
  for (size_t n : {255, 256, 257, 1000, 4095, 4096, 4097, 65536, 100003}) lengths.push_back(n);
  CMD5Checksum reused;  // one object for all: the state must start over after each digest
  for (size_t n : lengths) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    std::u16string got = reused.GetMD5(bytes.data(), uint32_t(n));
    std::string expected = OpenSslHex(bytes);
    ASSERT_EQ(std::string(got.begin(), got.end()), expected) << "length " << n;
    ASSERT_EQ(Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), n)), expected)
        << "one pass, length " << n;
  }
}

TEST(Md5Test, InnerZeroBytesAreHashedAndSmallBytesKeepTheirLeadingZero) {
  std::string with_zero("ab\0c", 4);
  EXPECT_NE(Md5Hex(with_zero), Md5Hex("ab"));
  EXPECT_EQ(Md5Hex(with_zero), OpenSslHex({'a', 'b', 0, 'c'}));
  // The digest of "a" begins with the byte 0x0c: rendered "0c", never "c".
  EXPECT_EQ(Md5Hex("a").substr(0, 2), "0c");
}

}  // namespace
}  // namespace pvx::guid
