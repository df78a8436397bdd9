// The system facilities the identity library reads hardware facts through:
// CPUID, disk devices, the registry, the adapter lists, volumes and random
// GUIDs. The probes and collectors are OS-free code over these interfaces;
// platform_win is the real system, the tests use canned replies.
//
// Error convention: every operation reports failure through its result
// and never throws (a fake may throw to stand for a hardware fault).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pvx::guid {

class Cpu {
 public:
  virtual ~Cpu() = default;
  // EAX, EBX, ECX, EDX of CPUID with the leaf and sub-leaf; false (and all
  // zero) when the instruction could not be executed.
  virtual bool Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) = 0;
};

// Open modes of a device.
inline constexpr uint32_t kAccessNone = 0;
inline constexpr uint32_t kAccessReadWrite = 0xC0000000;  // generic read and write
inline constexpr uint32_t kShareReadWrite = 0x3;
inline constexpr uint32_t kShareReadWriteDelete = 0x7;

class Device {
 public:
  virtual ~Device() = default;
  // DeviceIoControl: its BOOL result (1 on success), with the bytes
  // returned in *returned.
  virtual int Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                      uint32_t* returned) = 0;
};

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  // Opens an existing device without overlapped I/O; null when it cannot
  // be opened. The device is closed when the object goes.
  virtual std::unique_ptr<Device> Open(const std::u16string& path, uint32_t access,
                                       uint32_t share) = 0;
};

// One value of a registry key.
struct RegValue {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegDword = 4;

// Keys below HKEY_LOCAL_MACHINE.
class Registry {
 public:
  virtual ~Registry() = default;
  // Names of the subkeys (at most 260 characters each); false when the key
  // cannot be opened for enumeration.
  virtual bool SubKeys(const std::u16string& key, std::vector<std::u16string>* names) = 0;
  // Every value of the key in the system's order; false when it cannot be
  // opened for querying.
  virtual bool Values(const std::u16string& key, std::vector<RegValue>* values) = 0;
  // A text value (at most 260 bytes) or a 32-bit value; false when missing.
  virtual bool ReadText(const std::u16string& key, const std::u16string& name,
                        std::u16string* value) = 0;
  virtual bool ReadDword(const std::u16string& key, const std::u16string& name,
                         uint32_t* value) = 0;
};

// One network adapter as the system's adapter lists give it.
struct RawAdapter {
  std::u16string name;  // the system's adapter name (converted from the code page)
  std::vector<uint8_t> address;
  uint32_t type = 0;  // adapter type or interface type: 6 Ethernet, 71 IEEE 802.11
};

class Adapters {
 public:
  virtual ~Adapters() = default;
  // GetAdaptersInfo's list in order; false when the size query does not ask
  // for a buffer or the filled query fails.
  virtual bool InfoList(std::vector<RawAdapter>* adapters) = 0;
  // GetAdaptersAddresses' IPv4 list in order, with the same failure rules.
  virtual bool AddressList(std::vector<RawAdapter>* adapters) = 0;
};

class Volumes {
 public:
  virtual ~Volumes() = default;
  // GetVolumeInformationA's serial number for a narrow root path.
  virtual bool Serial(const std::string& root, uint32_t* serial) = 0;
};

// The 16 bytes of a GUID in the system's layout: Data1, Data2, Data3, Data4.
struct GuidFields {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
};

class RandomGuids {
 public:
  virtual ~RandomGuids() = default;
  // CoCreateGuid; false when it fails.
  virtual bool Create(GuidFields* guid) = 0;
};

}  // namespace pvx::guid
