// The log viewer's reading of a process's shared-memory ring, from a copy
// taken while holding the ring's mutex (which the writer holds too). OS-free.
//
// Error convention: ReadRing returns false for a copy whose header does
// not describe the 1000-slot ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvx::log::viewer {

struct RingEntry {
  int64_t seconds = 0;
  uint32_t milliseconds = 0;
  uint32_t thread_id = 0;
  std::u16string text;
};

// The valid records of the ring, oldest first.
bool ReadRing(const uint8_t* ring, size_t size, std::vector<RingEntry>* out);

// "Y-m-d H:M:S.mmm [tid] text" (UTC+8).
std::u16string FormatRingLine(const RingEntry& entry);

}  // namespace pvx::log::viewer
