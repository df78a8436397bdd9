// Path variables of the log file's name against a reference expansion:
// ${PID}, ${T}, ${DATE}, ${TIME} replaced, other groups removed, an
// unclosed "${" dropped, the result cut to the buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "log/clock.h"
#include "log/devices_file.h"

namespace {

std::u16string Time(int64_t now, const char16_t* pattern) {
  char16_t buf[32];
  size_t n = pvx::log::FormatLogTime(now, pattern, buf, 32);
  return std::u16string(buf, n);
}

// Copies plain text and replaces each group in one pass, so text that a group puts in is not
// scanned again.
std::u16string Reference(const std::u16string& src, uint32_t pid, int64_t now) {
  std::u16string out;
  size_t i = 0;
  while (i < src.size()) {
    if (src.compare(i, 2, u"${") == 0) {
      size_t close = src.find(u'}', i + 2);
      if (close == std::u16string::npos) {
        // Only the two units of "${" go and the scan resumes right after them, so "a${PID" gives
        // "aPID".
        i += 2;
        continue;
      }
      // The name runs to the first "}", even across another "${": "${${PID}" has the name "${PID",
      // which is unknown, so the whole group vanishes.
      std::u16string name = src.substr(i + 2, close - i - 2);
      if (name == u"PID") {
        std::string d = std::to_string(pid);
        out.append(d.begin(), d.end());
      } else if (name == u"T") {
        out += Time(now, u"YmdHMS");
      } else if (name == u"DATE") {
        out += Time(now, u"Ymd");
      } else if (name == u"TIME") {
        out += Time(now, u"HMS");
      }
      i = close + 1;
      continue;
    }
    out.push_back(src[i++]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint32_t pid = in.ConsumeIntegral<uint32_t>();
  int64_t now = in.ConsumeBool() ? in.ConsumeIntegral<int64_t>() : 1405062245;
  // At least 1, so that the terminator has a place and capacity - 1 below cannot wrap.
  size_t capacity = in.ConsumeIntegralInRange<size_t>(1, 300);
  static const char16_t* const kPieces[] = {u"${", u"}", u"PID",        u"T", u"DATE",   u"TIME",
                                            u"$",  u"{", u"C:\\logs\\", u"_", u"${PID}", u"${T}"};
  std::u16string src;
  while (in.remaining_bytes() > 0 && src.size() < 400) {
    uint8_t pick = in.ConsumeIntegral<uint8_t>();
    // Picks below 192 choose among the twelve pieces evenly (13 gives "}"); the other quarter
    // takes a raw unit.
    if (pick < 12 * 16) {
      src += kPieces[pick % 12];
    } else {
      char16_t c = in.ConsumeIntegral<char16_t>();
      // A zero would end the source early for the expander, while the reference would read on past
      // it.
      if (c) src.push_back(c);
    }
  }
  std::vector<char16_t> source(src.begin(), src.end());
  source.push_back(0);  // exactly the text and its terminator
  // The filler is not zero, so a terminator that was never written is noticed.
  std::vector<char16_t> out(capacity, u'#');
  size_t n = pvx::log::ExpandPathVariables(source.data(), pid, now, out.data(), capacity);
  std::u16string want = Reference(src, pid, now);
  if (want.size() > capacity - 1) want.resize(capacity - 1);
  // The length is compared first: once it equals want.size(), both the copy and out[n] lie inside
  // the buffer.
  if (n != want.size() || std::u16string(out.data(), n) != want || out[n] != 0) abort();
  return 0;
}
