// The log file's line layout against a reference composition, for records
// of any field values and text lengths, and the date cache: a builder that
// saw other seconds before gives the same line as a new one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "log/clock.h"
#include "log/devices_file.h"

namespace {

std::u16string Reference(const pvx::log::LogRecord& r) {
  char16_t date[20];
  pvx::log::FormatLogTime(r.seconds, u"Y-m-d H:M:S", date, 20);
  char head[64];
  int64_t level = r.level < 0 ? -int64_t(r.level) : int64_t(r.level);
  snprintf(head, sizeof head, ".%06u %02d [%x:%x] {", r.microseconds % 1000000, int(level % 100),
           r.process_id, r.thread_id);
  std::u16string line(date, 19);
  for (const char* p = head; *p; ++p) line.push_back(char16_t(*p));
  // 4095 units at most with the line feed; the tag leaves room for "} ".
  for (const char16_t* t = r.tag; t && *t && line.size() < 4092; ++t) line.push_back(*t);
  line += u"} ";
  for (const char16_t* t = r.text; t && *t && line.size() < 4094; ++t) line.push_back(*t);
  if (line.back() != u'\n') line.push_back(u'\n');
  return line;
}

std::u16string Text(FuzzedDataProvider& in, size_t max) {
  size_t n = in.ConsumeIntegralInRange<size_t>(0, max);
  std::u16string s(n, u'a');
  for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    char16_t c = in.ConsumeIntegral<char16_t>();
    s[i] = c ? c : u'\n';
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static auto* reused = new pvx::log::LineBuilder;  // keeps its date between inputs
  for (int k = 0; k < 3 && in.remaining_bytes() > 0; ++k) {
    pvx::log::LogRecord r{};
    r.seconds = in.ConsumeBool() ? in.ConsumeIntegral<int64_t>()
                                 : 1405062245 + in.ConsumeIntegralInRange<int64_t>(0, 3);
    r.microseconds = in.ConsumeIntegralInRange<uint32_t>(0, 999999);
    r.level = in.ConsumeIntegral<int32_t>();
    r.process_id = in.ConsumeIntegral<uint32_t>();
    r.thread_id = in.ConsumeIntegral<uint32_t>();
    bool long_text = in.ConsumeBool();
    std::u16string tag = Text(in, long_text ? 4200 : 20);
    std::u16string text = Text(in, long_text ? 4200 : 60);
    if (in.ConsumeBool() && tag.size() < 40) {
      // Long texts without spending the input on them.
      text.append(in.ConsumeIntegralInRange<size_t>(0, 4200), u'x');
    }
    r.tag = in.ConsumeBool() ? tag.c_str() : nullptr;
    r.text = text.c_str();
    std::u16string want = Reference(r);
    auto fresh = std::make_unique<pvx::log::LineBuilder>();
    size_t n1 = 0, n2 = 0;
    const char16_t* l1 = fresh->Build(r, &n1);
    if (std::u16string(l1, n1) != want) abort();
    const char16_t* l2 = reused->Build(r, &n2);
    if (std::u16string(l2, n2) != want) abort();
  }
  return 0;
}
