// Reference readings of the log's two small languages, written from their
// rules in the plainest form (strings, splitting, recursion) so that the
// fuzz targets can compare the library's parsers against them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pvx::fuzz {

using OptionPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The pairs of an option string (cut to 1023 units), at most 256.
OptionPairs ReferenceOptions(const std::u16string& text);

// The value of the first pair with this key, or none.
std::optional<std::u16string> ReferenceLookup(const OptionPairs& pairs, const std::u16string& key);

// GetInt's reading of a value: blanks, a sign, digits; clamped to 32 bits.
int32_t ReferenceOptionInt(const std::u16string& value);

// What a filter expression decides for a record's level and tag: none when
// the expression yields no filter.
std::optional<bool> ReferenceFilter(const std::u16string& expression, int32_t level,
                                    const std::u16string& tag);

// Text from fuzz bytes: printable ASCII as it is, other bytes as the
// characters the languages use, and two-byte units up to 0x1FFF.
std::u16string LogLanguageText(const uint8_t* data, size_t size);

}  // namespace pvx::fuzz
