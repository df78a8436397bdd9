// Screen test, progress receiver and folder results of the setup windows.
#include "process/setup_rules.h"

#include <algorithm>

#include "base/number.h"

namespace pvx::process {

// Cuts the window down to the screen area and measures what is left. A window from x = -600 to 101
// keeps 0 to 101, which is 101 wide and enough; one ending at 100 is not. A window wholly outside
// gives a negative difference and fails as well.
bool IsMostlyOnScreen(const ScreenRect& w, int32_t full_width, int32_t full_height) {
  // 64-bit differences: window rectangles may be anywhere in 32-bit space.
  int64_t left = std::max<int64_t>(w.left, 0), top = std::max<int64_t>(w.top, 0);
  int64_t right = std::min<int64_t>(w.right, full_width);
  int64_t bottom = std::min<int64_t>(w.bottom, full_height);
  return right - left > 100 && bottom - top > 100;
}

int NextVisibilityState(int state, bool qualifies) {
  if (state == 1) return 1;
  return qualifies ? 1 : 0;
}

std::optional<int64_t> ProgressReceiverHandle(std::u16string_view command_line, int handle_bits) {
  constexpr std::u16string_view kKey = u"handle=";
  size_t at = command_line.find(kKey);
  if (at == std::u16string_view::npos) return std::nullopt;
  size_t i = at + kKey.size();
  // The range from tab to carriage return covers the other blanks: line feed, vertical tab and
  // form feed.
  auto is_space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (i < command_line.size() && is_space(command_line[i])) ++i;
  bool negative = false;
  if (i < command_line.size() && (command_line[i] == u'-' || command_line[i] == u'+')) {
    negative = command_line[i] == u'-';
    ++i;
  }
  // Remembered to tell "handle=0" from "handle=-": if no digit moves the index past this point,
  // there is no number.
  size_t first_digit = i;
  // Unsigned arithmetic wraps; the low 32 bits of the 64-bit result are the
  // 32-bit result.
  uint64_t value = 0;
  for (; i < command_line.size() && command_line[i] >= u'0' && command_line[i] <= u'9'; ++i)
    value = value * 10u + uint64_t(command_line[i] - u'0');
  if (i == first_digit) return std::nullopt;
  if (negative) value = 0u - value;
  // 4294967297 is 2^32 + 1 and keeps only 1. Going through int32_t restores the sign, so
  // 4294967295 becomes -1.
  if (handle_bits == 32) return int64_t(int32_t(uint32_t(value)));
  return int64_t(value);
}

int64_t ControlHandleFromText(std::u16string_view text, int handle_bits) {
  // Unlike the receiver handle, a value out of range sticks at the limit: 4294967297 gives
  // 2147483647 at 32 bits, not 1.
  return handle_bits == 32 ? ReadDecimalClamped(text) : ReadDecimalClamped64(text);
}

std::array<uint8_t, 8> ProgressPayload(int32_t progress) {
  // Shifting an unsigned value gives the same bytes on any machine: -2 is 0xFFFFFFFE and becomes
  // FE FF FF FF.
  uint32_t v = uint32_t(progress);
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), 0, 0, 0, 0};
}

std::u16string ChosenFolderResult(std::u16string path) {
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

bool BeginsWithFolder(std::u16string_view path, std::u16string_view prefix) {
  // substr stops at the end of a shorter path, which then simply compares unequal.
  return !prefix.empty() && path.substr(0, prefix.size()) == prefix;
}

}  // namespace pvx::process
