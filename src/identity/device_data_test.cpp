// Decoding of canned device replies laid out as the system lays them out,
// and the byte layout of the requests.
#include "identity/device_data.h"

#include <gtest/gtest.h>

#include "identity/fake_platform_test.h"

namespace pvx::guid {
namespace {

using testing::Descriptor;
using testing::IdentifyData;

TEST(IdentifyStringTest, BothFormsReadHighByteFirstAndTrimDifferently) {
  struct Case {
    std::string words;  // what the 10 serial words hold
    std::string trimmed_white, kept_zeros;
  };
  const std::string z(1, '\0');
  const Case kCases[] = {
      {"  WD-WCC4E1234567   ", "  WD-WCC4E1234567", "  WD-WCC4E1234567"},
      // Only the probes' form trims every kind of white space.
      {"S1N2\t\r\n" + std::string(13, ' '), "S1N2", "S1N2\t\r\n"},
      // A zero ends the probes' text; the collectors' form keeps it.
      {"AB" + z + "CD" + std::string(15, ' '), "AB", "AB" + z + "CD"},
      {"XY  " + std::string(16, '\0'), "XY", "XY  " + std::string(16, '\0')},
      {std::string(20, ' '), " ", ""},  // the probes never remove the first character
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(c.words.size(), 20u);
    IdentifyData id;
    id.Text(10, 19, c.words);
    EXPECT_EQ(ReadIdentifyString(id.bytes().data(), 10, 19, IdentifyText::kTrimWhiteSpace),
              c.trimmed_white);
    EXPECT_EQ(ReadIdentifyString(id.bytes().data(), 10, 19, IdentifyText::kKeepZerosTrimSpaces),
              c.kept_zeros);
  }
  IdentifyData id;
  id.Text(27, 46, "Model X").Text(23, 26, "FW1.0");
  EXPECT_EQ(ReadIdentifyString(id.bytes().data(), 27, 46, IdentifyText::kTrimWhiteSpace),
            "Model X");
  EXPECT_EQ(ReadIdentifyString(id.bytes().data(), 23, 26, IdentifyText::kTrimWhiteSpace), "FW1.0");
}

TEST(SmartCommandTest, AddressedAndPlainBlocks) {
  auto block = SmartCommand(kIdentifyPacketDevice, 3, true);
  std::array<uint8_t, 33> want{};
  want[1] = 0x02;   // buffer size 512
  want[5] = 1;      // sector count
  want[9] = 0xB0;   // drive/head: 0xA0 + 0x10 for an odd drive
  want[10] = 0xA1;  // command
  want[12] = 3;     // drive number
  EXPECT_EQ(block, want);
  EXPECT_EQ(SmartCommand(kIdentifyDevice, 2, true)[9], 0xA0);

  std::array<uint8_t, 33> plain{};
  plain[10] = 0xEC;
  EXPECT_EQ(SmartCommand(kIdentifyDevice, 5, false), plain);

  EXPECT_EQ(SmartIdentifyCommandFor(0x10, 0), kIdentifyPacketDevice);
  EXPECT_EQ(SmartIdentifyCommandFor(0x20, 1), kIdentifyPacketDevice);
  EXPECT_EQ(SmartIdentifyCommandFor(0x11, 1), kIdentifyDevice);
  EXPECT_EQ(SmartIdentifyCommandFor(0x01, 0), kIdentifyDevice);
}

TEST(ScsiRequestTest, HeaderAndCommandAtTheirOffsets) {
  std::vector<uint8_t> r = ScsiIdentifyRequest(1);
  ASSERT_EQ(r.size(), 557u);
  std::vector<uint8_t> want(557, 0);
  testing::PutU32(&want, 0, 28);
  std::memcpy(&want[4], "SCSIDISK", 8);
  testing::PutU32(&want, 12, 10000);
  testing::PutU32(&want, 16, 0x1B0501);
  testing::PutU32(&want, 24, 529);
  want[38] = 0xEC;
  want[40] = 1;
  EXPECT_EQ(r, want);
}

TEST(StorageDescriptorTest, TextsAtTheirOffsetsWithinTheReply) {
  std::vector<uint8_t> d = Descriptor("VEND", "PRODUCT 1", "REV9", "SER 123", 17);
  DescriptorTexts t = DecodeStorageDescriptor(d.data(), d.size());
  EXPECT_EQ(t.vendor, "VEND");
  EXPECT_EQ(t.product, "PRODUCT 1");
  EXPECT_EQ(t.revision, "REV9");
  EXPECT_EQ(t.serial, "SER 123");
  EXPECT_EQ(t.bus_type, 17);

  // Offsets of zero or past the reply are ignored; a text without its zero
  // ends with the reply.
  std::vector<uint8_t> bad = Descriptor("", "", "", "");
  testing::PutU32(&bad, 16, 5000);
  bad.push_back('A');
  bad.push_back('B');
  testing::PutU32(&bad, 24, uint32_t(bad.size() - 2));
  t = DecodeStorageDescriptor(bad.data(), bad.size());
  EXPECT_EQ(t.product, "");
  EXPECT_EQ(t.vendor, "");
  EXPECT_EQ(t.serial, "AB");
}

TEST(MediaSerialAndGeometryTest, FieldsAtTheirOffsets) {
  std::vector<uint8_t> reply(16, 0xFF);
  testing::PutText(&reply, 16, "MEDIA-7");
  EXPECT_EQ(DecodeMediaSerial(reply.data(), reply.size()), "MEDIA-7");
  EXPECT_EQ(DecodeMediaSerial(reply.data(), 10), "");
  std::vector<uint8_t> geometry = testing::Geometry(kFixedMedia);
  EXPECT_EQ(DecodeGeometryMediaType(geometry.data(), geometry.size()), 12);
}

TEST(DecodeDeviceSerialTest, HexOrPlainSwappedAndTrimmed) {
  struct Case {
    std::string text;
    int offset;
    bool swap;
    std::string want;
  };
  const Case kCases[] = {
      {"_wxyz", 1, true, "xwzy"},
      {"_wxy", 1, true, "xw"},  // the odd character drops off
      {"_4142", 1, true, "BA"},
      {"_4142", 1, false, "AB"},
      {"_4142", 0, false, ""},                       // no offset
      {"_20202041424344452020", 1, true, "A CBED"},  // hex, swapped, then trimmed
      {"_4 41", 1, false, "@A"},                     // white space counts as a 0 digit
      {"_41a", 1, false, "A"},                       // a trailing single digit is dropped
      {"_41F1", 1, false, "41F1"},                   // 0xF1 is not printable: read as plain text
      {"_4G", 1, false, "4G"},
      {"_ab\x01", 1, false, ""},  // a non-printable character in plain text
      {"__  S3Z9 N0 ", 2, false, "S3Z9 N0"},
      {std::string("_41") + '\0' + "42", 1, false, "A"},  // the reply's zero ends the text
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DecodeDeviceSerial(c.text, c.offset, c.swap), c.want) << c.text;
  }
  std::string long_plain = "_" + std::string(300, 'k');
  EXPECT_EQ(DecodeDeviceSerial(long_plain, 1, false).size(), 255u);
  std::string long_hex = "_" + std::string(600, '6');
  EXPECT_EQ(DecodeDeviceSerial(long_hex, 1, false), std::string(255, 'f'));
}

TEST(DecodeSerialTextTest, HexOfByteSwappedCharactersIsReadBack) {
  struct Case {
    std::string in, want;
  };
  const Case kCases[] = {
      // "WD-WX1234   " with each pair swapped ("DWW-1X32 4  "), in hex.
      {"4457572d3158333220342020", "WD-WX1234   "},
      {"2020202057443132", "    WD12"},  // no space after the first visible one: no swap
      {"574432205832", "DW 22X"},        // a space after the first visible: swapped
      {"4142", "AB"},
      {"41420043", "AB"},  // ends at a zero
      {"4G42", "4G42"},    // not hexadecimal
      {"414", "414"},      // odd length
      {"41C2", "41C2"},    // a value above 127
      {"", ""},
      {"WD-123 456", "WD-123 456"},
  };
  for (const Case& c : kCases) EXPECT_EQ(DecodeSerialText(c.in), c.want) << c.in;
}

TEST(FilterSerialTest, TrailingHexSpacesAreStripped) {
  struct Case {
    std::string in;
    bool kept;
    std::string out;
  };
  const Case kCases[] = {
      {"XYZ2020", true, "XYZ"}, {"2020", false, ""},    {"", false, ""},
      {"X202", true, "X202"},   {"20X20", true, "20X"},
  };
  for (const Case& c : kCases) {
    std::string s = c.in;
    EXPECT_EQ(FilterSerial(&s), c.kept) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace
}  // namespace pvx::guid
