// The viewer's ring reader. A section of any header and slot bytes (as
// another process may leave it) reads without a stray access, giving the
// records from the read to the write index, each text at most 119 units
// and without a zero. Records written with the device's RingWrite read
// back in order: the latest 999, times, threads and texts as kept.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log/devices_viewer.h"
#include "log/viewer/ring_reader.h"

namespace {

using pvx::log::kRingBytes;
using pvx::log::kRingSlots;

struct Written {
  int64_t seconds;
  uint32_t milliseconds, thread_id;
  std::u16string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the section's size, on the heap, so that a read past it shows.
  static std::vector<uint8_t>* ring = new std::vector<uint8_t>(kRingBytes);
  FuzzedDataProvider in(data, size);
  // The section is all zeros between inputs; each input clears what it
  // wrote (clearing all of it every time would cost most of the run).
  struct Clear {
    std::vector<uint8_t>* ring;
    std::vector<std::pair<size_t, size_t>> ranges{{0, 20}};
    ~Clear() {
      for (auto [at, n] : ranges) std::memset(ring->data() + at, 0, n);
    }
  } clear{ring};
  std::vector<pvx::log::viewer::RingEntry> entries;

  if (in.ConsumeBool()) {
    // A hostile section: a header that is mostly right, indices and slot
    // bytes from the input.
    pvx::log::InitRing(ring->data());
    std::vector<uint8_t> header = in.ConsumeBytes<uint8_t>(20);
    uint8_t mask = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < header.size(); ++i) {
      if (mask & (1u << (i / 4))) (*ring)[i] = header[i];
    }
    if (in.ConsumeIntegral<uint8_t>() != 0) {
      // Mostly short spans: a long one costs a thousand records per run
      // and reaches nothing new.
      uint32_t read = in.ConsumeIntegralInRange<uint32_t>(0, kRingSlots - 1);
      uint32_t write = (read + in.ConsumeIntegralInRange<uint32_t>(0, 12)) % kRingSlots;
      std::memcpy(ring->data() + 12, &read, 4);
      std::memcpy(ring->data() + 16, &write, 4);
    }
    while (in.remaining_bytes() > 2) {
      uint32_t at = in.ConsumeIntegralInRange<uint32_t>(20, kRingBytes - 1);
      std::vector<uint8_t> bytes =
          in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 300));
      size_t n = std::min(bytes.size(), size_t(kRingBytes - at));
      if (n) std::memcpy(ring->data() + at, bytes.data(), n);
      clear.ranges.emplace_back(at, n);
    }
    size_t size_given = kRingBytes - (mask & 0x80 ? 1 : 0);
    bool ok = pvx::log::viewer::ReadRing(ring->data(), size_given, &entries);
    uint32_t read, write;
    std::memcpy(&read, ring->data() + 12, 4);
    std::memcpy(&write, ring->data() + 16, 4);
    if (ok) {
      if (read >= kRingSlots || write >= kRingSlots) abort();
      if (entries.size() != (write + kRingSlots - read) % kRingSlots) abort();
    } else if (!entries.empty()) {
      abort();
    }
    for (const auto& e : entries) {
      if (e.text.size() > pvx::log::kRingTextUnits || e.text.find(u'\0') != std::u16string::npos)
        abort();
      (void)pvx::log::viewer::FormatRingLine(e);
    }
    return 0;
  }

  // Records through the writer, then read back. The writer may have been
  // running for a while: the indices start anywhere, with a span of
  // earlier (here zero) records between them, sometimes a full ring.
  pvx::log::InitRing(ring->data());
  uint32_t read0 = in.ConsumeIntegralInRange<uint32_t>(0, kRingSlots - 1);
  uint32_t span = in.ConsumeIntegral<uint8_t>() == 0
                      ? in.ConsumeIntegralInRange<uint32_t>(980, kRingSlots - 1)
                      : in.ConsumeIntegralInRange<uint32_t>(0, 12);
  uint32_t write0 = (read0 + span) % kRingSlots;
  std::memcpy(ring->data() + 12, &read0, 4);
  std::memcpy(ring->data() + 16, &write0, 4);
  std::vector<Written> written(span, Written{0, 0, 0, u""});
  size_t count = in.ConsumeIntegralInRange<size_t>(0, 40);
  std::u16string base = u"record";
  while (in.remaining_bytes() > 0 && base.size() < 200) {
    char16_t c = in.ConsumeIntegral<char16_t>();
    base.push_back(c);
  }
  for (size_t k = 0; k < count; ++k) {
    pvx::log::LogRecord r{};
    r.seconds = int64_t(k * 7919u) - 5000 + (int64_t(k & 1) << 40);
    r.microseconds = uint32_t(k * 104729u % 1000000);
    r.thread_id = uint32_t(k * 2654435761u);
    size_t cut = (k * 37) % (base.size() + 1);
    std::u16string text = base.substr(0, cut);
    r.text = text.c_str();
    pvx::log::RingWrite(ring->data(), r);
    clear.ranges.emplace_back(20 + pvx::log::kRingSlotBytes * ((write0 + k) % kRingSlots),
                              pvx::log::kRingSlotBytes);
    written.push_back(
        {r.seconds, r.microseconds / 1000, r.thread_id,
         text.substr(0, std::min(text.find(u'\0'), size_t(pvx::log::kRingTextUnits)))});
  }
  if (!pvx::log::viewer::ReadRing(ring->data(), kRingBytes, &entries)) abort();
  size_t kept = std::min(written.size(), size_t(kRingSlots - 1));
  if (entries.size() != kept) abort();
  for (size_t i = 0; i < kept; ++i) {
    const Written& w = written[written.size() - kept + i];
    const auto& e = entries[i];
    if (e.seconds != w.seconds || e.milliseconds != w.milliseconds || e.thread_id != w.thread_id ||
        e.text != w.text)
      abort();
  }
  return 0;
}
