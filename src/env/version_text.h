// Version texts: the four-number scan behind ParseVersion, the ordering of
// dotted versions behind IsOldVersion, and the key under which a file's
// version resource keeps its product version. OS-free.
//
// Error convention: nothing here fails; a text that is not a version reads
// as fewer converted numbers (scan) or as zeros (comparison).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pvx::env {

// What the C library's scan with the format "%d.%d.%d.%d" makes of a text.
struct ScannedVersion {
  int converted = 0;                               // 0 to 4
  std::array<int32_t, 4> numbers{-1, -1, -1, -1};  // unconverted ones stay -1
};

// Scans as the system C library does: each number may follow white space
// and one sign, each "." must follow its number at once, anything after
// the fourth number is ignored; a value beyond 32 bits wraps around.
ScannedVersion ScanFourNumbers(std::u16string_view text);

// Orders two dotted versions (commas are not separators here): -1, 0 or 1.
// Components are read as decimal numbers from their start, a missing one
// counts as 0; at the third component a 0 against a different number makes
// `a` the older whichever side the 0 is on. `depth` is the index of the
// first component (0 for whole texts).
int CompareVersionStrings(std::u16string_view a, std::u16string_view b, int depth = 0);

// True when the product version is newer than the given version, both read
// with "," as ".".
bool IsProductVersionNewer(std::u16string product_version, std::u16string version);

}  // namespace pvx::env
