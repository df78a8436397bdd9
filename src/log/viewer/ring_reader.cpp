// Ring reading for the log viewer.
#include "log/viewer/ring_reader.h"

#include "base/number.h"
#include "log/clock.h"
#include "log/devices_viewer.h"

namespace pvx::log::viewer {
namespace {

// Decodes a ring copy byte by byte as little-endian values, so alignment and struct layout don't
// matter, and turns entries into display lines. ReadRing checks the header, then walks the slots
// from the read index to the write index. FormatRingLine works on one entry alone.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ReadRing(const uint8_t* ring, size_t size, std::vector<RingEntry>* out) {
  out->clear();
  if (size < kRingBytes || U32(ring) != kRingBytes || U32(ring + 4) != kRingSlots ||
      U32(ring + 8) != kRingSlotBytes) {
    return false;
  }
  uint32_t read = U32(ring + 12), write = U32(ring + 16);
  // An index past the last slot could start the walk outside the copy or keep it from ever meeting
  // `write`.
  if (read >= kRingSlots || write >= kRingSlots) return false;
  // Equal indices mean an empty ring; read 998 and write 1 visit slots 998, 999 and 0.
  for (uint32_t i = read; i != write; i = (i + 1) % kRingSlots) {
    const uint8_t* slot = ring + kRingHeaderBytes + size_t(kRingSlotBytes) * i;
    RingEntry e;
    e.seconds = int64_t(uint64_t(U32(slot)) | uint64_t(U32(slot + 4)) << 32);
    e.milliseconds = U32(slot + 8);
    e.thread_id = U32(slot + 12);
    for (size_t k = 0; k < kRingTextUnits; ++k) {
      char16_t c = char16_t(slot[16 + 2 * k] | slot[17 + 2 * k] << 8);
      if (c == 0) break;
      e.text += c;
    }
    out->push_back(std::move(e));
  }
  return true;
}

std::u16string FormatRingLine(const RingEntry& entry) {
  char16_t time[20];
  FormatLogTime(entry.seconds, u"Y-m-d H:M:S", time, 20);
  std::u16string s = time;
  s += u'.';
  char16_t ms[3];
  PutFixedDecimal(ms, entry.milliseconds % 1000, 3);
  s.append(ms, 3);
  s += u" [";
  AppendHex(&s, entry.thread_id, 1, false);
  s += u"] ";
  s += entry.text;
  return s;
}

}  // namespace pvx::log::viewer
