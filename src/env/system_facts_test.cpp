#include "env/system_facts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/time_units.h"

namespace pvx::env {
namespace {

TEST(SystemFactsTest, LocalTimeTextIsSeventeenDigits) {
  EXPECT_EQ(LocalTimeText({2014, 7, 11, 9, 5, 3, 7}), u"20140711090503007");
  EXPECT_EQ(LocalTimeText({1601, 1, 1, 0, 0, 0, 0}), u"16010101000000000");
  EXPECT_EQ(LocalTimeText({30827, 12, 31, 23, 59, 59, 999}), u"308271231235959999");
}

TEST(SystemFactsTest, LanguageCodeByPrimaryLanguage) {
  struct Case {
    uint16_t language;
    std::u16string code;
  };
  const Case cases[] = {
      {0x0409, u"en-US"}, {0x0809, u"en-US"},  // English, any region
      {0x0416, u"pt-br"}, {0x0816, u"pt-br"},  // Brazilian and European Portuguese
      {0x041E, u"th"},    {0x0421, u"id"},
      {0x0804, u"en-US"}, {0x0407, u"en-US"},  // not in the table
      {0x0000, u"en-US"}, {0xFC16, u"pt-br"},  // only the low 10 bits select
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageCode(c.language), c.code) << std::hex << c.language;
}

TEST(SystemFactsTest, UnixSecondsFromFileTime) {
  EXPECT_EQ(UnixSecondsFromFileTime(116444736000000000ull), 0);
  EXPECT_EQ(UnixSecondsFromFileTime(116444736000000000ull + 9999999), 0);  // same second
  EXPECT_EQ(UnixSecondsFromFileTime(116444736000000000ull + 10000000), 1);
  EXPECT_EQ(UnixSecondsFromFileTime(116444735990000000ull), -1);
  EXPECT_EQ(UnixSecondsFromFileTime(116444735999999999ull), -1);
  // 2014-07-11 01:05:03 UTC.
  EXPECT_EQ(UnixSecondsFromFileTime(116444736000000000ull + 1405040703ull * 10000000 + 42),
            1405040703);
  // 116444736000000000 units divided by 10000000 are 11644473600 seconds, the whole span from 1601
  // to 1970.
  EXPECT_EQ(UnixSecondsFromFileTime(0), -11644473600);
}

// A network-parameters query that asks for `needed` bytes and records the
// sizes it was given.
struct FakeQuery {
  uint32_t needed;
  uint32_t second_result = 0;
  std::vector<uint32_t> sizes;
  uint32_t operator()(void* buffer, uint32_t* size) {
    sizes.push_back(*size);
    if (*size < needed) {
      *size = needed;
      return kBufferOverflow;
    }
    std::memset(buffer, 0xAB, needed);
    // `second_result` counts only from the second call on; a first call that fits answers 0.
    return sizes.size() == 1 ? 0 : second_result;
  }
};

TEST(SystemFactsTest, QueryNetworkParamsGrowsOnce) {
  FakeQuery fits{500};
  // std::function copies what it is given, so without std::ref the sizes would be recorded in a
  // copy and `fits.sizes` would stay empty.
  auto result = QueryNetworkParams(std::ref(fits));
  ASSERT_TRUE(result);
  EXPECT_EQ(fits.sizes, std::vector<uint32_t>{584});
  // The buffer is not trimmed to the 500 bytes that were needed.
  EXPECT_EQ(result->size(), 584u);

  FakeQuery grows{2000};
  result = QueryNetworkParams(std::ref(grows));
  ASSERT_TRUE(result);
  EXPECT_EQ(grows.sizes, (std::vector<uint32_t>{584, 2000}));
  ASSERT_EQ(result->size(), 2000u);
  EXPECT_EQ((*result)[1999], 0xAB);

  // The retry fits, but answers 87, so its filled buffer is discarded.
  FakeQuery second_fails{2000, 87};
  EXPECT_FALSE(QueryNetworkParams(std::ref(second_fails)));

  int calls = 0;
  EXPECT_FALSE(QueryNetworkParams([&](void*, uint32_t*) { return ++calls, 232u; }));
  EXPECT_EQ(calls, 1) << "another error is not retried";

  // Still too small after growing: failure, not a third call.
  calls = 0;
  EXPECT_FALSE(QueryNetworkParams([&](void*, uint32_t* size) {
    // The request stays ahead of the buffer: 584 asks for 592, then 592 asks for 600.
    ++calls;
    *size += 8;
    return kBufferOverflow;
  }));
  EXPECT_EQ(calls, 2);

  // A size no record has is not allocated, nor asked again.
  calls = 0;
  EXPECT_FALSE(QueryNetworkParams([&](void*, uint32_t* size) {
    ++calls;
    *size = kNetworkParamsMaxBytes + 1;
    return kBufferOverflow;
  }));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pvx::env
