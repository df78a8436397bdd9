// Formatting of the small system facts and the network-parameters query.
#include "env/system_facts.h"

#include "base/number.h"
#include "base/text.h"

namespace pvx::env {

std::u16string LocalTimeText(const LocalTimeFields& t) {
  // "%04d%02d%02d%02d%02d%02d%03d"
  std::string text;
  // The width is a minimum: the year 30827 keeps its five digits, and the text is then 18 long.
  AppendDecimal(&text, t.year, 4);
  AppendDecimal(&text, t.month, 2);
  AppendDecimal(&text, t.day, 2);
  AppendDecimal(&text, t.hour, 2);
  AppendDecimal(&text, t.minute, 2);
  AppendDecimal(&text, t.second, 2);
  AppendDecimal(&text, t.milliseconds, 3);
  return AsciiToUtf16(text);
}

std::u16string LanguageCode(uint16_t ui_language) {
  // The bits above the low ten are dropped: 0x0816 becomes 0x16, so European Portuguese also gets
  // "pt-br".
  switch (ui_language & 0x3FF) {
    case 0x09:
      return u"en-US";
    case 0x16:
      return u"pt-br";
    case 0x1E:
      return u"th";
    case 0x21:
      return u"id";
    default:
      return u"en-US";
  }
}

std::optional<std::vector<uint8_t>> QueryNetworkParams(
    const std::function<uint32_t(void* buffer, uint32_t* size)>& query) {
  uint32_t size = kNetworkParamsFirstBytes;
  std::vector<uint8_t> buffer(size);
  uint32_t result = query(buffer.data(), &size);
  if (result == kBufferOverflow) {
    if (size > kNetworkParamsMaxBytes) return std::nullopt;
    buffer.assign(size, 0);
    result = query(buffer.data(), &size);
  }
  // A second kBufferOverflow is nonzero too and ends here, so there is no third call.
  if (result != 0) return std::nullopt;
  return buffer;
}

}  // namespace pvx::env
