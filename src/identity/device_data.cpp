// Decoding of the disk device replies and the layout of the requests.
#include "identity/device_data.h"

#include <cstring>

#include "base/number.h"

namespace pvx::guid {

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// The zero-terminated text at `offset` of a reply, bounded by the reply.
std::string TextAt(const uint8_t* reply, size_t size, size_t offset) {
  // Offset 0 means the field is absent. The second test also keeps size - offset from wrapping
  // around below.
  if (offset == 0 || offset >= size) return {};
  const uint8_t* start = reply + offset;
  const void* zero = std::memchr(start, 0, size - offset);
  size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - start) : size - offset;
  return std::string(reinterpret_cast<const char*>(start), n);
}

}  // namespace

uint32_t ReadU32(const uint8_t* data, size_t size, size_t offset) {
  // The 0 returned for a short buffer doubles as the absent offset in TextAt, so a truncated
  // descriptor yields empty texts.
  if (offset + 4 > size) return 0;
  return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
         uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24;
}

// No size is passed, so the caller must supply a buffer that covers the word: word 10 is read from
// bytes 20 and 21.
uint16_t IdentifyWord(const uint8_t* identify, int word) {
  return uint16_t(identify[word * 2] | identify[word * 2 + 1] << 8);
}

std::string ReadIdentifyString(const uint8_t* identify, int first_word, int last_word,
                               IdentifyText form) {
  std::string text;
  for (int w = first_word; w <= last_word; ++w) {
    uint16_t word = IdentifyWord(identify, w);
    // The first character of each pair sits in the high byte, so the buffer bytes 'B', 'A' come
    // out as "AB".
    text.push_back(char(word >> 8));
    text.push_back(char(word & 0xFF));
  }
  if (form == IdentifyText::kTrimWhiteSpace) {
    // Cutting at the first zero before trimming exposes the spaces in front of it: "XY  " followed
    // by zeros becomes "XY". The other form keeps that text whole, since its last byte is a zero
    // and not a space.
    text.resize(std::strlen(text.c_str()));
    while (text.size() > 1 && IsWhite(static_cast<unsigned char>(text.back()))) text.pop_back();
  } else {
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text;
}

std::array<uint8_t, kSmartCommandBytes> SmartCommand(uint8_t command, uint8_t drive,
                                                     bool addressed) {
  std::array<uint8_t, kSmartCommandBytes> block{};
  if (addressed) {
    block[0] = 0x00;  // buffer size 512, little-endian
    block[1] = 0x02;
    block[4 + 1] = 1;                                   // sector count register
    // Only the lowest bit of the drive selects here: drive 3 gives 0xB0 and drive 2 gives 0xA0.
    // The full number goes into byte 12.
    block[4 + 5] = uint8_t(0xA0 | ((drive & 1) << 4));  // drive/head register
    block[12] = drive;                                  // drive number
  }
  block[4 + 6] = command;  // command register
  return block;
}

uint8_t SmartIdentifyCommandFor(uint8_t device_map, int drive) {
  // The shift brings bit 4 + drive down to 0x10. Map 0x20 with drive 1 gives 0x10 and the packet
  // command, while 0x11 with drive 1 gives 0x08 and the plain one.
  return ((device_map >> drive) & 0x10) ? kIdentifyPacketDevice : kIdentifyDevice;
}

std::vector<uint8_t> ScsiIdentifyRequest(uint8_t drive) {
  std::vector<uint8_t> request(kScsiRequestBytes, 0);
  auto put32 = [&](size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) request[offset + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 28);  // header length
  std::memcpy(&request[4], "SCSIDISK", 8);
  put32(12, 10000);  // time-out in seconds
  put32(16, kIoctlScsiMiniportIdentify);
  put32(20, 0);    // return code
  // 557 bytes in total less the 28 of the header.
  put32(24, 529);  // length of what follows the header
  // The command block starts right after the header and has the layout SmartCommand uses, so the
  // command lands at byte 38 and the drive at byte 40.
  request[kScsiSmartBlock + 4 + 6] = kIdentifyDevice;
  request[kScsiSmartBlock + 12] = drive;
  return request;
}

DescriptorTexts DecodeStorageDescriptor(const uint8_t* reply, size_t size) {
  DescriptorTexts t;
  t.vendor = TextAt(reply, size, ReadU32(reply, size, 12));
  t.product = TextAt(reply, size, ReadU32(reply, size, 16));
  t.revision = TextAt(reply, size, ReadU32(reply, size, 20));
  // Kept as read, so it can be nonzero while the serial is empty because the offset lies outside
  // the reply.
  t.serial_offset = ReadU32(reply, size, 24);
  t.serial = TextAt(reply, size, t.serial_offset);
  t.bus_type = int32_t(ReadU32(reply, size, 28));
  return t;
}

std::string DecodeMediaSerial(const uint8_t* reply, size_t size) {
  return TextAt(reply, size, kMediaSerialData);
}

int32_t DecodeGeometryMediaType(const uint8_t* reply, size_t size) {
  return int32_t(ReadU32(reply, size, kGeometryMediaType));
}

std::string DecodeDeviceSerial(const std::string& text, int offset, bool swap) {
  constexpr size_t kMax = 255;
  if (offset < 1 || size_t(offset) >= text.size()) return {};
  std::string source = text.substr(size_t(offset));
  source.resize(std::strlen(source.c_str()));

  std::string result;
  bool hex_done = true;
  int high = -1;
  for (unsigned char c : source) {
    if (result.size() >= kMax) break;
    // Blanks read as zero digits; either case of letter is a digit.
    int v = HexDigitValue(IsWhite(c) ? '0' : c);
    if (v < 0) {
      hex_done = false;
      break;
    }
    if (high < 0) {
      high = v;
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(high << 4 | v);
    high = -1;
    if (byte != 0 && !IsPrintable(byte)) {
      hex_done = false;
      break;
    }
    result.push_back(char(byte));
  }
  if (hex_done) {
    result.resize(std::strlen(result.c_str()));
  } else {
    result.clear();
    for (unsigned char c : source) {
      if (result.size() >= kMax) break;
      if (!IsPrintable(c)) return {};
      result.push_back(char(c));
    }
  }
  if (swap) {
    for (size_t i = 0; i + 1 < result.size(); i += 2) std::swap(result[i], result[i + 1]);
    if (result.size() % 2 == 1) result.pop_back();  // its partner is the terminator
  }
  size_t begin = 0;
  while (begin < result.size() && IsWhite(static_cast<unsigned char>(result[begin]))) ++begin;
  size_t end = result.size();
  while (end > begin && IsWhite(static_cast<unsigned char>(result[end - 1]))) --end;
  return result.substr(begin, end - begin);
}

std::string DecodeSerialText(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return text;
  std::string decoded;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigitValue(static_cast<unsigned char>(text[i]));
    int lo = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
    if (hi < 0 || lo < 0) return text;
    int value = hi << 4 | lo;
    if (value > 127) return text;
    decoded.push_back(char(value));
  }
  size_t first_visible = decoded.find_first_not_of(' ');
  if (first_visible != std::string::npos &&
      decoded.find(' ', first_visible + 1) != std::string::npos) {
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) std::swap(decoded[i], decoded[i + 1]);
  }
  decoded.resize(std::strlen(decoded.c_str()));
  return decoded;
}

bool FilterSerial(std::string* serial) {
  if (serial->empty()) return false;
  // Works on the still encoded text, where "20" is a space. The string is changed even when the
  // result is false: "2020" ends up empty.
  while (serial->size() >= 2 && serial->compare(serial->size() - 2, 2, "20") == 0) {
    serial->resize(serial->size() - 2);
  }
  return !serial->empty();
}

}  // namespace pvx::guid
