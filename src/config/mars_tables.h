// The constant tables of the MARS block cipher. OS-free data.
#pragma once

#include <cstdint>

namespace pvx::config {

// S-box: S0 = kMarsSBox[0..255], S1 = kMarsSBox[256..511].
extern const uint32_t kMarsSBox[512];
// The table of the multiplication-key fix-up (equal to kMarsSBox[265..268]).
extern const uint32_t kMarsFixup[4];

}  // namespace pvx::config
