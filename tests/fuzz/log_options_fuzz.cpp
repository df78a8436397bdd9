// Option strings against the reference reading: the pairs of each string,
// GetString/GetInt/GetBool, and the merge of an override with the
// program's options (override first, then the base, 256 pairs at most).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "log/options_filters.h"
#include "log_reference.h"

namespace {

using pvx::fuzz::OptionPairs;

// The counts are compared first, so indexing want by the set's own count stays in range.
void CheckPairs(const pvx::log::CLogOption& set, const OptionPairs& want) {
  if (set.count() != want.size()) abort();
  for (uint32_t i = 0; i < set.count(); ++i) {
    if (set.key(i) != want[i].first || set.value(i) != want[i].second) abort();
  }
}

// Every lookup is made with the key present or missing as the pairs say, and the default must show
// through only when it is missing. A key held with an empty value counts as present.
void CheckLookups(const pvx::log::CLogOption& set, const OptionPairs& want,
                  const std::u16string& key) {
  std::optional<std::u16string> v = pvx::fuzz::ReferenceLookup(want, key);
  // The literal is in two parts because a hex escape takes every hex digit after it, and the "fa"
  // of "fallback" would be read into it.
  const char16_t* got = set.GetString(key.c_str(),
                                      u"\x1F"
                                      u"fallback");
  if (v ? (got != *v)
        : (std::u16string(got) != u"\x1F"
                                  u"fallback"))
    abort();
  // A value that is present but holds no number, such as "abc", must give 0 and not -77.
  if (set.GetInt(key.c_str(), -77) != (v ? pvx::fuzz::ReferenceOptionInt(*v) : -77)) abort();
  bool truth = v && ((!v->empty() && (*v)[0] == u'1') || *v == u"true");
  // Both defaults are tried, since one alone could not tell a value that was read from a default
  // that was returned.
  if (set.GetBool(key.c_str(), false) != truth) abort();
  if (set.GetBool(key.c_str(), true) != (v ? truth : true)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte shares out the rest: 0 gives it all to the base, 255 all to the override, and
  // 128 of 100 bytes gives 50 to each.
  size_t split = size_t(data[0]) * (size - 1) / 255;
  std::u16string over = pvx::fuzz::LogLanguageText(data + 1, split);
  std::u16string base = pvx::fuzz::LogLanguageText(data + 1 + split, size - 1 - split);

  auto override_set = std::make_unique<pvx::log::CLogOption>(over.c_str());
  auto base_set = std::make_unique<pvx::log::CLogOption>(base.c_str());
  OptionPairs want_over = pvx::fuzz::ReferenceOptions(over);
  OptionPairs want_base = pvx::fuzz::ReferenceOptions(base);
  CheckPairs(*override_set, want_over);
  CheckPairs(*base_set, want_base);

  override_set->Append(*base_set);
  OptionPairs merged = want_over;
  for (const auto& p : want_base) {
    // Duplicates stay in the list, and the override's come first, so they win lookups. With 200
    // override pairs only the first 56 of the base fit.
    if (merged.size() < 256) merged.push_back(p);
  }
  CheckPairs(*override_set, merged);
  // Every key either side holds, and a few that neither may.
  for (const auto& p : merged) CheckLookups(*override_set, merged, p.first);
  for (const char16_t* key : {u"enable", u"filter", u"a", u"", u" a"}) {
    CheckLookups(*override_set, merged, key);
  }

  // Parse replaces what the set held.
  base_set->Parse(over.c_str());
  CheckPairs(*base_set, want_over);
  base_set->Parse(nullptr);
  if (base_set->count() != 0) abort();
  return 0;
}
