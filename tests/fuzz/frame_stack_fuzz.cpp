// The installer stack's reads against a model of the host's stack: pushes,
// bounded pops and integer pops in any order, host entries that fill their
// whole string size without a terminator, and MyAtoi against a reference
// built on the C library's strtoull.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/stack.h"

namespace {

using pvx::frame::EntryBytes;
using pvx::frame::Stack;
using pvx::frame::StackEntry;

// Blocks of exactly the size asked for, so that ASan sees a read past one.
void* AllocZeroed(size_t bytes) { return calloc(1, bytes); }
void FreeBlock(void* block) { free(block); }
const pvx::frame::HeapOps kHeap{AllocZeroed, FreeBlock};

// MyAtoi's reading, by the C library: hexadecimal and octal values modulo
// 2^32 are their last 8 and 11 digits; decimal through 128 bits.
int32_t ReferenceAtoi(const std::u16string& text) {
  std::string a;
  for (char16_t c : text) a.push_back(c < 0x80 ? char(c) : '?');
  auto digits = [&](size_t from, const char* set) {
    size_t to = from;
    while (to < a.size() && a[to] && strchr(set, a[to])) ++to;
    return a.substr(from, to - from);
  };
  if (a.size() >= 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X')) {
    std::string d = digits(2, "0123456789abcdefABCDEF");
    if (d.size() > 8) d = d.substr(d.size() - 8);
    return d.empty() ? 0 : int32_t(uint32_t(strtoull(d.c_str(), nullptr, 16)));
  }
  if (a.size() >= 2 && a[0] == '0' && a[1] >= '0' && a[1] <= '7') {
    std::string d = digits(1, "01234567");
    if (d.size() > 11) d = d.substr(d.size() - 11);
    return int32_t(uint32_t(strtoull(d.c_str(), nullptr, 8) & 0xFFFFFFFFu));
  }
  bool negative = !a.empty() && a[0] == '-';
  std::string d = digits(negative ? 1 : 0, "0123456789");
  using u128 = unsigned __int128;
  u128 v = 0;
  for (char c : d) v = (v * 10 + unsigned(c - '0')) % (u128(1) << 32);
  uint32_t u = uint32_t(v);
  return int32_t(negative ? 0u - u : u);
}

std::u16string TakeText(FuzzedDataProvider& in, size_t max_units) {
  size_t n = in.ConsumeIntegralInRange<size_t>(0, max_units);
  std::u16string s;
  for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    // Mostly digits, signs and prefixes, so that MyAtoi's paths are reached.
    uint8_t pick = in.ConsumeIntegral<uint8_t>();
    static const char16_t kCommon[] = u"0123456789abcdefxX-+ 8";
    if (pick < 200) {
      s.push_back(kCommon[pick % (sizeof kCommon / sizeof(char16_t) - 1)]);
    } else {
      s.push_back(in.ConsumeIntegral<char16_t>());
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const int kSizes[] = {1, 2, 3, 8, 128, 260, 1024, 2048, 4096};
  int string_size = in.PickValueInArray(kSizes);
  StackEntry* top = nullptr;
  Stack stack(&top, string_size, kHeap);
  // What each entry holds, up to string_size units (no terminator needed).
  std::vector<std::u16string> model;

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {  // pushstring
        std::u16string text = TakeText(in, 2 * size_t(string_size) + 2);
        stack.PushString(text);
        std::u16string kept = text.substr(0, std::min(text.size(), size_t(string_size) - 1));
        kept = kept.substr(0, kept.find(u'\0'));
        model.push_back(kept);
        break;
      }
      case 1: {  // an entry as the host fills it: every unit, no terminator
        auto* entry = static_cast<StackEntry*>(AllocZeroed(EntryBytes(string_size)));
        std::u16string units;
        for (int i = 0; i < string_size; ++i) {
          char16_t c = in.ConsumeBool() ? u'7' : in.ConsumeIntegral<char16_t>();
          entry->text[i] = c;
          units.push_back(c);
        }
        entry->next = top;
        top = entry;
        model.push_back(units);
        break;
      }
      case 2: {  // popstringn
        int capacity = in.ConsumeIntegralInRange<int>(0, 5000);
        std::vector<char16_t> dest(size_t(capacity) + 1, u'#');
        int r = stack.PopStringN(dest.data(), capacity);
        if (model.empty()) {
          if (r != 1 || dest[0] != u'#') abort();
          break;
        }
        if (r != 0) abort();
        std::u16string want = model.back();
        model.pop_back();
        if (capacity > 0) {
          want = want.substr(0, want.find(u'\0'));
          want = want.substr(
              0, std::min({want.size(), size_t(capacity) - 1, size_t(string_size) - 1}));
          if (std::u16string(dest.data()) != want) abort();
        } else if (dest[0] != u'#') {
          abort();
        }
        break;
      }
      case 3: {  // popint
        int32_t v = stack.PopInt();
        if (model.empty()) {
          if (v != 0) abort();
          break;
        }
        std::u16string text = model.back();
        model.pop_back();
        text = text.substr(0, text.find(u'\0'));
        text = text.substr(0, std::min({text.size(), size_t(127), size_t(string_size) - 1}));
        if (v != ReferenceAtoi(text)) abort();
        break;
      }
      case 4: {  // MyAtoi on its own, and its print/parse round trip
        std::u16string text = TakeText(in, 40);
        if (pvx::frame::MyAtoi(text.c_str()) != ReferenceAtoi(text.c_str())) abort();
        int32_t v = in.ConsumeIntegral<int32_t>();
        char buf[3][40];
        snprintf(buf[0], sizeof buf[0], "%d", v);
        snprintf(buf[1], sizeof buf[1], "0x%x", uint32_t(v));
        snprintf(buf[2], sizeof buf[2], "0%o", uint32_t(v));
        for (int form = 0; form < 3; ++form) {
          if (form == 2 && v == 0) continue;  // "00": octal, still 0 below
          std::u16string t(buf[form], buf[form] + strlen(buf[form]));
          if (pvx::frame::MyAtoi(t.c_str()) != v) abort();
        }
        break;
      }
    }
  }
  while (!stack.empty()) stack.PopStringN(nullptr, 0);
  return 0;
}
