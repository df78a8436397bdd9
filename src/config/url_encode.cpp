// Nothing but letters and digits stays unencoded: blank, '-', '_', '.' and
// '~' are encoded too, which is what the pages reading these texts expect.
#include "config/url_encode.h"

#include "base/number.h"
#include "base/text.h"

namespace pvx::config {

std::u16string UrlEncodeText(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  std::u16string out;
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (IsAsciiLetterOrDigit(b)) {
      out.push_back(char16_t(b));
    } else {
      char16_t escape[3] = {u'%'};
      PutHexPair(escape + 1, b);
      out.append(escape, 3);
    }
  }
  return out;
}

}  // namespace pvx::config
