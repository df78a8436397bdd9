// Stack operations with the host's exact bounds. popstring's unbounded
// copy is bounded here to the 1024-unit buffers the library gives it.
#include "frame/stack.h"

#include <algorithm>
#include <cstring>

#include "base/number.h"

namespace pvx::frame {

int Stack::PopStringN(char16_t* dest, int capacity) {
  if (empty()) return 1;
  StackEntry* entry = *top_;
  if (capacity > 0) {
    // The host's entries hold at most string size units; never read past.
    size_t limit = size_t(capacity) - 1;
    if (string_size_ > 0) limit = std::min(limit, size_t(string_size_) - 1);
    size_t n = 0;
    while (n < limit && entry->text[n] != 0) ++n;
    std::memcpy(dest, entry->text, n * sizeof(char16_t));
    dest[n] = 0;
  }
  *top_ = entry->next;
  heap_.free(entry);
  return 0;
}

void Stack::PushString(std::u16string_view text) {
  if (top_ == nullptr || string_size_ <= 0) return;
  auto* entry = static_cast<StackEntry*>(heap_.alloc_zeroed(EntryBytes(string_size_)));
  if (entry == nullptr) return;  // out of memory: the result is lost, the stack stays sound
  size_t n = std::min(text.size(), size_t(string_size_) - 1);
  // A zero inside the text ends it, as it would for the host's copy.
  size_t zero = text.find(u'\0');
  if (zero != std::u16string_view::npos) n = std::min(n, zero);
  std::memcpy(entry->text, text.data(), n * sizeof(char16_t));
  entry->next = *top_;
  *top_ = entry;
}

int32_t Stack::PopInt() {
  char16_t scratch[kIntScratchCapacity] = {};
  if (PopStringN(scratch, kIntScratchCapacity) != 0) return 0;
  return MyAtoi(scratch);
}

std::u16string Stack::Pop(int capacity) {
  std::u16string buffer(size_t(capacity), u'\0');
  PopStringN(buffer.data(), capacity);
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

int32_t MyAtoi(const char16_t* s) {
  uint32_t value = 0;  // unsigned so that overflow wraps without UB
  if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    for (s += 2;; ++s) {
      int digit = HexDigitValue(*s);
      if (digit < 0) break;
      value = value * 16 + uint32_t(digit);
    }
  } else if (s[0] == u'0' && s[1] >= u'0' && s[1] <= u'7') {
    for (++s; *s >= u'0' && *s <= u'7'; ++s) value = value * 8 + uint32_t(*s - u'0');
  } else {
    bool negative = false;
    if (*s == u'-') {
      negative = true;
      ++s;
    }
    for (; *s >= u'0' && *s <= u'9'; ++s) value = value * 10 + uint32_t(*s - u'0');
    if (negative) value = 0u - value;
  }
  return int32_t(value);
}

}  // namespace pvx::frame
