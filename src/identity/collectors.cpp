// The three collectors and the reconciliation of their lists with the store.
#include "identity/collectors.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/number.h"
#include "base/text.h"
#include "identity/device_data.h"
#include "identity/fault_guard.h"
#include "identity/md5.h"
#include "identity/probes.h"

namespace pvx::guid {

namespace {

// Both keys end in the network adapter class id. Under the first, a subkey's own name identifies
// the adapter; under the second, a value inside the subkey does. MacImpl::Collect follows both
// routes.
const char16_t kNetworkKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char16_t kClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

constexpr size_t kDescriptorReply = 2048;
constexpr size_t kSerialBuffer = 256;

// A registry text value's characters up to its first zero.
std::u16string TextOf(const std::vector<uint8_t>& data) {
  std::u16string text;
  // Two bytes make one unit, low byte first: 0x41 0x00 is "A". An odd byte at the end is ignored.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = char16_t(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Sorts by byte order, as a heap sort: the same order and bound as
// std::sort, which is a hybrid of three sorts and much more code.
void SortValues(std::vector<std::string>* values) {
  std::make_heap(values->begin(), values->end());
  std::sort_heap(values->begin(), values->end());
}

}  // namespace

// The suffix is part of every hash, so changing it would make freshly collected values stop
// matching the ones already stored.
std::string SaltedHash(const std::string& raw) { return Md5Hex(raw + "FIN.RST"); }

// std::unique drops only neighbouring duplicates, so the sort has to come first.
void SortUnique(std::vector<std::string>* values) {
  SortValues(values);
  values->erase(std::unique(values->begin(), values->end()), values->end());
}

// Compares the values collected now with the stored list and picks the one that identifies the
// machine: kRecognized when the stored data still vouches for it, kFresh when it does not.
// Collect's fault code is ignored here; whatever values were gathered before a fault are used.
void HardwareManagerBase::Resolve(ProbeResult* out, ConfigStore& store,
                                  const std::string& list_section, const std::string& chosen_key,
                                  const std::string& key_section) {
  Collect();
  std::vector<std::string> current = values_;
  std::vector<std::string> stored = store.ReadList(list_section);
  // std::set_union below needs sorted input, and sorting also makes front() the lowest value
  // whatever order the store returned.
  SortValues(&stored);
  bool changed = false;
  std::vector<std::string> to_write;

  if (current.empty() && stored.empty()) {
    *out = ProbeResult{std::string(), ProbeResult::kFresh};
    return;
  }
  // Nothing could be collected this time, so the stored identity is kept. The store is written
  // only if the chosen value was missing and had to be taken from the list.
  if (current.empty()) {
    out->value = store.Read(key_section, chosen_key);
    if (out->value.empty()) {
      // Copied out before the move below empties the stored list.
      out->value = stored.front();
      changed = true;
      to_write = std::move(stored);
    }
    out->status = ProbeResult::kRecognized;
  } else if (stored.empty()) {
    out->value = current.front();
    to_write = std::move(current);
    changed = true;
    out->status = ProbeResult::kFresh;
  } else {
    std::vector<std::string> uni;
    std::set_union(current.begin(), current.end(), stored.begin(), stored.end(),
                   std::back_inserter(uni));
    // A value present on both sides appears once in the union, so a smaller size means an overlap:
    // {a, b} and {b, c} give 3, less than 4. One shared value is enough to recognise the machine
    // even if other parts were replaced.
    if (uni.size() < current.size() + stored.size()) {
      out->value = store.Read(key_section, chosen_key);
      if (out->value.empty()) {
        out->value = stored.front();
        changed = true;
      }
      out->status = ProbeResult::kRecognized;
    } else {
      // No value is shared, as with {d} against {b, c}, so a new value is chosen. The old ones
      // still stay in the list through the union.
      out->value = current.front();
      changed = true;
      out->status = ProbeResult::kFresh;
    }
    // Skips the write when nothing new was seen: {b} against a stored {b, c} gives the stored list
    // again.
    if (uni != stored) changed = true;
    to_write = std::move(uni);
  }
  if (changed) {
    store.WriteList(list_section, to_write);
    store.Write(key_section, chosen_key, out->value);
  }
}

std::string CpuBrand(Cpu& cpu) {
  uint32_t regs[4] = {};
  cpu.Cpuid(0x80000000u, 0, regs);
  // Leaf 0x80000000 answers with the highest extended leaf; the brand text needs the three up to
  // 0x80000004.
  if (regs[0] < 0x80000004u) return {};
  std::string brand;
  bool ended = false;
  for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    uint32_t r[4] = {};
    cpu.Cpuid(leaf, 0, r);
    for (uint32_t reg : r) {
      for (int i = 0; i < 4; ++i) {
        // Characters are packed low byte first: 0x65746E49 reads as "Inte". Three leaves of four
        // registers give at most 48 characters.
        char c = char(reg >> (8 * i));
        // Stays set across registers and leaves, so nothing after the first zero is taken.
        if (c == 0) ended = true;
        if (!ended) brand.push_back(c);
      }
    }
  }
  // Leading blanks go, but a brand made only of blanks is returned unchanged.
  size_t first = brand.find_first_not_of(' ');
  if (first != std::string::npos) brand.erase(0, first);
  return brand;
}

// Gathers up to two hashes, one from the brand and one from the serial number. A fault in the
// first step skips the second, and a fault in the second keeps the hash already gathered.
int CpuImpl::Collect() {
  bool brand_ok = Guarded([&] {
    std::string brand = CpuBrand(cpu_);
    if (!brand.empty()) values_.push_back(SaltedHash(brand));
  });
  if (!brand_ok) return kCpuBrandFault;
  bool serial_ok = Guarded([&] {
    uint32_t leaf1[4] = {};
    cpu_.Cpuid(1, 0, leaf1);
    // Bit 18 of leaf 1's EDX announces a processor serial number; only then is leaf 3 asked for
    // it.
    if (leaf1[3] & 0x40000) {
      uint32_t leaf3[4] = {};
      cpu_.Cpuid(3, 0, leaf3);
      std::string raw;
      AppendHex(&raw, leaf3[2], 8);
      AppendHex(&raw, leaf3[3], 8);
      AppendHex(&raw, leaf1[0], 8);
      values_.push_back(SaltedHash(raw));
    }
  });
  if (!serial_ok) return kCpuSerialFault;
  if (values_.size() > 1) SortUnique(&values_);
  return 0;
}

// The hash is taken after FilterSerial has had the text by pointer, so it covers what the filter
// leaves. A rejected serial adds nothing.
void DiskImpl::Add(std::string serial) {
  if (FilterSerial(&serial)) values_.push_back(SaltedHash(serial));
}

int DiskImpl::Collect() {
  bool smart_ok = Guarded([&] {  // SMART scan
    for (int i = 0; i < 16; ++i) {
      auto device = io_.Open(PhysicalDrivePath(i), kAccessReadWrite, kShareReadWrite);
      if (!device) continue;
      uint8_t version[kGetVersionBytes] = {};
      uint32_t returned = 0;
      device->Control(kSmartGetVersion, nullptr, 0, version, sizeof version, &returned);
      uint8_t map = version[kGetVersionDeviceMap];
      if (map == 0) continue;
      auto block = SmartCommand(SmartIdentifyCommandFor(map, i), uint8_t(i), true);
      std::vector<uint8_t> reply(kSmartReplyBytes, 0);
      if (device->Control(kSmartRcvDriveData, block.data(), 32, reply.data(),
                          uint32_t(reply.size()), &returned) != 1 ||
          ReadU32(reply.data(), reply.size(), 0) <= 46) {
        continue;
      }
      const uint8_t* identify = reply.data() + kSmartReplyIdentify;
      std::string serial = ReadIdentifyString(identify, 10, 19, IdentifyText::kKeepZerosTrimSpaces);
      Add(serial);
      return;  // the scan ends with the first answer, even one without a serial
    }
  });
  if (!smart_ok) return kDiskSmartFault;
  bool descriptor_ok = Guarded([&] {  // descriptor scan
    for (int i = 0; i < 16; ++i) {
      auto device = io_.Open(PhysicalDrivePath(i), kAccessNone, kShareReadWrite);
      if (!device) continue;
      uint8_t query[kPropertyQueryBytes] = {};
      std::vector<uint8_t> reply(kDescriptorReply, 0);
      uint32_t returned = 0;
      if (!device->Control(kIoctlStorageQueryProperty, query, sizeof query, reply.data(),
                           uint32_t(reply.size()), &returned)) {
        continue;
      }
      int offset = int(ReadU32(reply.data(), reply.size(), 24));
      std::string serial = DecodeDeviceSerial(
          std::string(reinterpret_cast<const char*>(reply.data()), reply.size()), offset, true);
      serial.resize(std::min(serial.size(), kSerialBuffer - 1));
      auto alnum = [](char c) { return IsAsciiLetterOrDigit(static_cast<unsigned char>(c)); };
      if ((!serial.empty() && alnum(serial[0])) || (serial.size() > 19 && alnum(serial[19]))) {
        Add(serial);
        return;
      }
    }
  });
  if (!descriptor_ok) return kDiskDescriptorFault;
  bool scsi_ok = Guarded([&] {  // SCSI miniport scan
    for (int n = 0; n < 16; ++n) {
      std::u16string port = u"\\\\.\\Scsi";
      AppendDecimal(&port, n);
      port += u':';
      auto device = io_.Open(port, kAccessReadWrite, kShareReadWrite);
      if (!device) continue;
      bool found = false;
      std::string serial;
      for (uint8_t drive = 0; drive < 2; ++drive) {
        std::vector<uint8_t> request = ScsiIdentifyRequest(drive);
        uint32_t returned = 0;
        if (!device->Control(kIoctlScsiMiniport, request.data(), uint32_t(kScsiRequestSent),
                             request.data(), uint32_t(request.size()), &returned)) {
          continue;
        }
        const uint8_t* identify = request.data() + kScsiReplyIdentify;
        if (identify[54] != 0) {
          serial = ReadIdentifyString(identify, 10, 19, IdentifyText::kKeepZerosTrimSpaces);
          found = true;
        }
      }
      if (found) {
        Add(serial);
        return;
      }
    }
  });
  if (!scsi_ok) return kDiskScsiFault;
  if (values_.size() > 1) SortUnique(&values_);
  return 0;
}

// Four bytes are the least that hold one character and its terminator, so shorter values are
// passed over. Among several matches the last wins, and no match gives empty text.
std::u16string LastTextValue(const std::vector<RegValue>& values, const std::u16string& name) {
  std::u16string text;
  for (const RegValue& v : values) {
    if (v.type != kRegSz || v.name.empty() || v.data.size() < 4) continue;
    if (EqualsFoldAZ(v.name, name)) text = TextOf(v.data);
  }
  return text;
}

// Accepts ids such as "PCI\VEN_..." and turns away "USB\..." or "ROOT\...", so removable and
// software adapters are left out. A missing value reads as empty text and is turned away too.
bool BeginsWithPci(const std::u16string& text) {
  return text.size() >= 3 && EqualsFoldAZ(text.substr(0, 3), u"PCI");
}

// Takes addresses from the system's adapter list and uses the registry only to decide which
// adapters sit on the PCI bus. If the list cannot be read nothing is added, and the result is
// still 0.
int MacImpl::Collect() {
  bool ok = Guarded([&] {
    std::vector<Adapter> list;
    std::vector<RawAdapter> raw;
    if (adapters_.AddressList(&raw)) {
      for (const RawAdapter& a : raw) {
        // Interface types 6 and 71 are Ethernet and IEEE 802.11 wireless.
        if (a.address.empty() || (a.type != 6 && a.type != 71)) continue;
        list.push_back(Adapter{a.type == 71, HexBytes(a.address), a.name});
      }
    }
    // Adds the address of the first adapter with exactly this name. A registry entry without a
    // listed adapter, such as one left by removed hardware, adds nothing.
    auto address_of = [&](const std::u16string& name, std::vector<std::string>* into) {
      for (const Adapter& a : list) {
        if (a.name == name) {
          into->push_back(a.address);
          return;
        }
      }
    };

    std::vector<std::string> a_list, b_list;
    std::vector<std::u16string> k1s;
    if (registry_.SubKeys(kNetworkKey, &k1s)) {
      for (const std::u16string& k1 : k1s) {
        std::u16string k1_key = std::u16string(kNetworkKey) + u"\\" + k1;
        std::vector<std::u16string> k2s;
        if (!registry_.SubKeys(k1_key, &k2s)) continue;
        for (const std::u16string& k2 : k2s) {
          std::vector<RegValue> values;
          if (!registry_.Values(k1_key + u"\\" + k2, &values)) continue;
          // The id sits one level below, in k2, but the adapter's name is the parent key k1.
          if (BeginsWithPci(LastTextValue(values, u"PnpInstanceID"))) address_of(k1, &a_list);
        }
      }
    }
    std::vector<std::u16string> ks;
    if (registry_.SubKeys(kClassKey, &ks)) {
      for (const std::u16string& k : ks) {
        std::vector<RegValue> values;
        if (!registry_.Values(std::u16string(kClassKey) + u"\\" + k, &values)) continue;
        std::u16string instance = LastTextValue(values, u"NetCfgInstanceId");
        if (BeginsWithPci(LastTextValue(values, u"DeviceInstanceID")))
          address_of(instance, &b_list);
      }
    }
    SortValues(&a_list);
    SortValues(&b_list);
    std::vector<std::string> addresses;
    std::set_union(a_list.begin(), a_list.end(), b_list.begin(), b_list.end(),
                   std::back_inserter(addresses));
    // The union merges an address found by both routes, but keeps repeats within one list: {x, x}
    // with {x} still gives x twice.
    SortUnique(&addresses);
    for (const std::string& address : addresses) values_.push_back(SaltedHash(address));
    // Hashes do not sort in the order of their addresses, so they are sorted again for the
    // set_union in Resolve.
    SortValues(&values_);
  });
  return ok ? 0 : kMacFault;
}

}  // namespace pvx::guid
