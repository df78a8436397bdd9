// The disk replies and serial decodings. Replies of any bytes and any
// returned length reach the probes and the disk collector through a device
// that answers from the input, read in buffers of exactly the size asked
// for; the pure decoders are checked against references: the descriptor's
// texts at their offsets, IDENTIFY words, the serial filter, and the
// hexadecimal serial form that must decode back to the serial it encodes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "identity/collectors.h"
#include "identity/device_data.h"
#include "identity/probes.h"

namespace {

using namespace pvx::guid;

// A device whose every reply comes from the input.
class FakeInputDevice final : public Device {
 public:
  explicit FakeInputDevice(FuzzedDataProvider& in) : in_(in) {}
  int Control(uint32_t, const void*, uint32_t, void* out, uint32_t out_size,
              uint32_t* returned) override {
    // The system writes into the caller's buffer and never reports more
    // than it holds; the content and the count are anything else.
    std::vector<uint8_t> bytes =
        in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<uint32_t>(0, out_size));
    if (out && !bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    *returned = in_.ConsumeIntegralInRange<uint32_t>(0, out_size);
    return in_.ConsumeIntegralInRange<int>(0, 3) ? 1 : 0;
  }

 private:
  FuzzedDataProvider& in_;
};

class FakeInputDeviceIo final : public DeviceIo {
 public:
  explicit FakeInputDeviceIo(FuzzedDataProvider& in) : in_(in) {}
  std::unique_ptr<Device> Open(const std::u16string&, uint32_t, uint32_t) override {
    if (in_.remaining_bytes() == 0 || in_.ConsumeIntegralInRange<int>(0, 7) == 0) return nullptr;
    return std::make_unique<FakeInputDevice>(in_);
  }

 private:
  FuzzedDataProvider& in_;
};

bool Printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool White(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && White(s[b])) ++b;
  while (e > b && White(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string ReferenceText(const std::vector<uint8_t>& r, uint64_t offset) {
  if (offset == 0 || offset >= r.size()) return {};
  std::string s;
  for (size_t i = size_t(offset); i < r.size() && r[i]; ++i) s.push_back(char(r[i]));
  return s;
}

uint32_t Le32(const std::vector<uint8_t>& r, size_t at) {
  if (at + 4 > r.size()) return 0;
  uint32_t v;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

void PureDecoders(FuzzedDataProvider& in) {
  // The storage descriptor, in a buffer of exactly its size.
  std::vector<uint8_t> reply = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 600));
  // Offsets that land inside the reply most of the time.
  if (reply.size() >= 32 && in.ConsumeBool()) {
    for (size_t at = 12; at <= 24; at += 4) {
      uint32_t off = in.ConsumeIntegralInRange<uint32_t>(0, uint32_t(reply.size()));
      std::memcpy(reply.data() + at, &off, 4);
    }
  }
  auto exact = std::make_unique<uint8_t[]>(reply.size() + 0);
  if (!reply.empty()) std::memcpy(exact.get(), reply.data(), reply.size());
  DescriptorTexts t = DecodeStorageDescriptor(exact.get(), reply.size());
  if (t.vendor != ReferenceText(reply, Le32(reply, 12)) ||
      t.product != ReferenceText(reply, Le32(reply, 16)) ||
      t.revision != ReferenceText(reply, Le32(reply, 20)) || t.serial_offset != Le32(reply, 24) ||
      t.serial != ReferenceText(reply, Le32(reply, 24)) || t.bus_type != int32_t(Le32(reply, 28)))
    abort();
  if (DecodeMediaSerial(exact.get(), reply.size()) != ReferenceText(reply, 16)) abort();
  if (DecodeGeometryMediaType(exact.get(), reply.size()) != int32_t(Le32(reply, 8))) abort();

  // The descriptor's serial texts as the collectors decode them.
  std::string text = in.ConsumeRandomLengthString(600);
  int offset = in.ConsumeIntegralInRange<int>(-2, int(text.size()) + 1);
  bool swap = in.ConsumeBool();
  std::string serial = DecodeDeviceSerial(text, offset, swap);
  if (serial.size() > 255 || !Printable(serial) || Trim(serial) != serial) abort();
  // A printable serial written as hexadecimal decodes back to itself.
  std::string plain;
  for (char c : in.ConsumeRandomLengthString(140)) plain.push_back(char(0x20 + uint8_t(c) % 0x5F));
  static const char kHex[] = "0123456789abcdefABCDEF";
  std::string hex = "x";
  for (unsigned char c : plain) {
    bool upper = in.ConsumeBool();
    hex.push_back(kHex[(c >> 4) + (upper && (c >> 4) > 9 ? 6 : 0)]);
    hex.push_back(kHex[(c & 15) + (upper && (c & 15) > 9 ? 6 : 0)]);
  }
  std::string want = plain;
  if (swap) {
    for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    if (want.size() % 2) want.pop_back();
  }
  if (!plain.empty() && DecodeDeviceSerial(hex, 1, swap) != Trim(want)) abort();
  std::string decoded = DecodeSerialText(text);
  if ((text.size() % 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) &&
      decoded != text)
    abort();

  // The collectors' filter: only trailing "20" pairs go.
  std::string filtered = text;
  bool kept = FilterSerial(&filtered);
  if (kept != !filtered.empty()) abort();
  if (text.compare(0, filtered.size(), filtered) != 0 || (text.size() - filtered.size()) % 2)
    abort();
  for (size_t i = filtered.size(); i < text.size(); i += 2) {
    if (text.compare(i, 2, "20") != 0) abort();
  }
  if (filtered.size() >= 2 && filtered.compare(filtered.size() - 2, 2, "20") == 0) abort();

  // IDENTIFY words, high byte first.
  std::vector<uint8_t> identify = in.ConsumeBytes<uint8_t>(kIdentifyBytes);
  identify.resize(kIdentifyBytes);
  auto block = std::make_unique<uint8_t[]>(kIdentifyBytes);
  std::memcpy(block.get(), identify.data(), kIdentifyBytes);
  int first = in.ConsumeIntegralInRange<int>(0, 255);
  int last = in.ConsumeIntegralInRange<int>(first - 1, 255);
  std::string raw;
  for (int w = first; w <= last; ++w) raw += {char(identify[2 * w + 1]), char(identify[2 * w])};
  std::string kept_zeros =
      ReadIdentifyString(block.get(), first, last, IdentifyText::kKeepZerosTrimSpaces);
  std::string k = raw;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  if (kept_zeros != k) abort();
  std::string trimmed = ReadIdentifyString(block.get(), first, last, IdentifyText::kTrimWhiteSpace);
  std::string w = raw.substr(0, raw.find('\0'));
  while (w.size() > 1 && White(w.back())) w.pop_back();
  if (trimmed != w) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    PureDecoders(in);
    return 0;
  }
  FakeInputDeviceIo io(in);
  std::string serial;
  DiskInfo info;
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      (void)DiskSerial(io, u'C', &serial);
      break;
    case 1:
      (void)StorageQuery(io, u"\\\\.\\PhysicalDrive0", &info);
      break;
    case 2:
      (void)SmartQueryWithMap(io, in.ConsumeIntegralInRange<int>(0, 3), &info);
      break;
    case 3:
      (void)PlainSmartQuery(io, in.ConsumeIntegralInRange<int>(0, 3), &info);
      break;
    case 4: {
      DiskImpl disk(io);
      (void)disk.Collect();
      // Collected serials are hashed values, sorted and distinct.
      std::vector<std::string> v = disk.values();
      std::vector<std::string> sorted = v;
      SortUnique(&sorted);
      if (sorted != v) abort();
      break;
    }
  }
  return 0;
}
