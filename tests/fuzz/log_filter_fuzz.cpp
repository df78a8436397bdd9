// Filter expressions against the reference reading: for any expression and
// any record level and tag, the parsed tree decides as the rules say (a
// tag filter accepts a record only when one whole ';'-separated item of
// its tag equals the filter's tag).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "log/options_filters.h"
#include "log_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  int32_t level;
  std::memcpy(&level, data, 4);
  // Small levels mostly, so that comparisons with written numbers matter.
  if (data[4] & 1) level = int32_t(level % 16);
  size_t split = size_t(data[5]) * (size - 6) / 255;
  std::u16string expression = pvx::fuzz::LogLanguageText(data + 6, split);
  std::u16string tag = pvx::fuzz::LogLanguageText(data + 6 + split, size - 6 - split);
  // Expressions arrive as option values, which end at a zero.
  for (char16_t& c : expression) {
    if (c == 0) c = u'x';
  }
  if (expression.size() > 1100) expression.resize(1100);

  // Exactly the expression's units, so that a read past them is seen.
  std::vector<char16_t> text(expression.begin(), expression.end());
  std::unique_ptr<pvx::log::CLogFilter> filter(
      pvx::log::ParseFilter(text.empty() ? nullptr : text.data(), text.size()));
  std::optional<bool> want = pvx::fuzz::ReferenceFilter(expression, level, tag);
  if (filter == nullptr) {
    if (want.has_value()) abort();
    return 0;
  }
  if (!want.has_value()) abort();
  pvx::log::LogRecord record{};
  record.level = level;
  record.tag = tag.c_str();
  if (filter->Match(&record) != *want) abort();
  // A record without a tag reads as the empty tag.
  record.tag = nullptr;
  if (filter->Match(&record) != *pvx::fuzz::ReferenceFilter(expression, level, u"")) abort();
  return 0;
}
