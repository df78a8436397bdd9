// The identity collectors: each gathers every candidate fact of one kind
// of hardware (processor, disks, PCI network adapters), hashes it with the
// collectors' salt and keeps the sorted list; Resolve reconciles that list
// with the one in the identity store. OS-free over the platform interfaces.
//
// Error convention: Collect returns 0, or the code of the stage that a
// fault (an exception) ended; values found before the fault are kept.
#pragma once

#include <string>
#include <vector>

#include "identity/config_store.h"
#include "identity/platform.h"

namespace pvx::guid {

// A raw fact's hash: MD5 of the text followed by "FIN.RST".
std::string SaltedHash(const std::string& raw);

// Sorts byte-wise and removes duplicates.
void SortUnique(std::vector<std::string>* values);

struct ProbeResult {
  enum Status { kFresh = 1, kRecognized = 2 };
  std::string value;
  Status status = kFresh;
};

class HardwareManagerBase {
 public:
  virtual ~HardwareManagerBase() = default;
  // Appends the current values; the base gathers nothing.
  virtual int Collect() { return 0; }

  // Collects, then reconciles the current list with the stored list of
  // `list_section` and the chosen value under `chosen_key` of
  // `key_section`, writing back what changed.
  void Resolve(ProbeResult* out, ConfigStore& store, const std::string& list_section,
               const std::string& chosen_key, const std::string& key_section);

  const std::vector<std::string>& values() const { return values_; }

 protected:
  std::vector<std::string> values_;
};

// Fault codes of the collectors' stages.
inline constexpr int kCpuBrandFault = 5, kCpuSerialFault = 6;
inline constexpr int kDiskSmartFault = 1, kDiskDescriptorFault = 2, kDiskScsiFault = 3;
inline constexpr int kMacFault = 7;

class CpuImpl : public HardwareManagerBase {
 public:
  explicit CpuImpl(Cpu& cpu) : cpu_(cpu) {}
  int Collect() override;

 private:
  Cpu& cpu_;
};

class DiskImpl : public HardwareManagerBase {
 public:
  explicit DiskImpl(DeviceIo& io) : io_(io) {}
  int Collect() override;

 private:
  void Add(std::string serial);
  DeviceIo& io_;
};

class MacImpl : public HardwareManagerBase {
 public:
  struct Adapter {
    bool wireless = false;
    std::string address;  // two upper-case hexadecimal digits per byte
    std::u16string name;
  };

  MacImpl(Adapters& adapters, Registry& registry) : adapters_(adapters), registry_(registry) {}
  int Collect() override;

 private:
  Adapters& adapters_;
  Registry& registry_;
};

// The CPUID brand text: leaves 0x80000002-4, up to the first zero byte,
// leading spaces removed unless it is all spaces; empty when unsupported.
std::string CpuBrand(Cpu& cpu);

// The text of the last value named `name` (A-Z folded) that counts: a
// text value with a name and at least 4 bytes of data. Empty when none.
std::u16string LastTextValue(const std::vector<RegValue>& values, const std::u16string& name);
// Whether a device instance text names a PCI device ("PCI", A-Z folded).
bool BeginsWithPci(const std::u16string& text);

}  // namespace pvx::guid
