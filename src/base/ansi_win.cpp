// System code page conversions through the system converter.
#include "base/ansi_win.h"

#include <windows.h>

#include "base/wide_win.h"

namespace pvx {

std::u16string AnsiToU16(std::string_view bytes) {
  if (bytes.empty()) return {};
  // With no output buffer this call only measures. The explicit length keeps a terminator out of
  // the count, so units is exactly the string's size.
  int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(size_t(units), u'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), AsWide(out.data()), units);
  return out;
}

std::string U16ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  // In a double-byte code page one unit can take two bytes, so n is measured rather than taken
  // from text.size().
  int n = ::WideCharToMultiByte(CP_ACP, 0, AsWide(text.data()), int(text.size()), nullptr, 0,
                                nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, AsWide(text.data()), int(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

}  // namespace pvx
