// Percent-encoding and percent-decoding: the encoder's output against a
// reference decoder, the decoder against a reference, and the round trip
// of every text that UTF-8 can carry.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "config/url_encode.h"
#include "config/xml_config.h"

namespace {

// A stand-in for the system's ANSI decoding: Latin-1, marked so that its
// use can be told apart.
std::u16string Latin1(std::string_view bytes) {
  std::u16string s = u"[ansi]";
  for (char c : bytes) s.push_back(char16_t(uint8_t(c)));
  return s;
}

std::string ReferencePercentBytes(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() + 0 && isxdigit(uint8_t(in[i + 1])) &&
        isxdigit(uint8_t(in[i + 2]))) {
      out.push_back(char(strtol(in.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));

  // Encoding: letters and digits kept, every other byte as upper-case %XX.
  std::u16string encoded = pvx::config::UrlEncodeText(text);
  std::string narrow;
  for (char16_t c : encoded) {
    if (!(c < 0x80 && (isalnum(c) || c == '%'))) abort();
    narrow.push_back(char(c));
  }
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] != '%') continue;
    if (i + 2 >= narrow.size() + 0 || !isxdigit(uint8_t(narrow[i + 1])) ||
        !isxdigit(uint8_t(narrow[i + 2])) || islower(uint8_t(narrow[i + 1])) ||
        islower(uint8_t(narrow[i + 2])))
      abort();
    uint8_t b = uint8_t(strtol(narrow.substr(i + 1, 2).c_str(), nullptr, 16));
    if (isalnum(b)) abort();  // kept bytes are never encoded
  }
  std::string utf8 = pvx::Utf16ToUtf8(text);
  if (ReferencePercentBytes(narrow) != utf8) abort();

  // Decoding against the reference.
  std::u16string decoded = pvx::config::PercentDecode(text, Latin1);
  std::u16string expected;
  if (text.empty() || utf8.empty()) {
    expected = text;
  } else {
    std::string bytes = ReferencePercentBytes(utf8);
    bytes = bytes.substr(0, bytes.find('\0'));
    std::u16string wide;
    if (bytes.empty()) {
      expected = u"";
    } else if (pvx::Utf8ToUtf16(bytes, &wide) && !wide.empty()) {
      expected = wide;
    } else {
      expected = Latin1(bytes);
    }
  }
  if (decoded != expected) abort();

  // The round trip, for texts UTF-8 carries unchanged and without a zero.
  std::u16string back;
  if (!text.empty() && text.find(u'\0') == std::u16string::npos && pvx::Utf8ToUtf16(utf8, &back) &&
      back == text) {
    if (pvx::config::PercentDecode(encoded, Latin1) != text) abort();
  }
  return 0;
}
