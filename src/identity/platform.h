// The system facilities the identity library reads hardware facts through:
// CPUID, disk devices, the registry, the adapter lists, volumes, random
// GUIDs and the identity store's file and folders. The probes and collectors are OS-free code over these interfaces;
// platform_win is the real system, the tests use canned replies.
//
// Error convention: every operation reports failure through its result
// and never throws (a fake may throw to stand for a hardware fault).
#pragma once

#include <cstdint>
#include <map>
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

// Section name -> key -> value, narrow texts in byte-wise order.
using StoreSections = std::map<std::string, std::map<std::string, std::string>>;

// Where the identity store lives: a root folder (the all-users documents
// folder; empty when unknown) and the file's path below it.
struct StorePath {
  std::u16string root;
  std::u16string relative;
  std::u16string full() const { return root + relative; }
};

enum class PathKind { kAbsent, kFile, kDirectory };

// Held while the store's named mutex is owned; released when dropped.
class StoreLockHold {
 public:
  virtual ~StoreLockHold() = default;
};

// What the file system says of one name, read through a handle that does
// not follow a reparse point.
struct PathFacts {
  PathKind kind = PathKind::kAbsent;
  bool known = false;  // opened and read; false when absent or not inspectable
  bool reparse_point = false;
  uint32_t links = 1;
  std::string owner;  // the owner's SID as text ("S-1-5-32-544"); empty when unknown
};

// Keeps an inspected name in place (not renamed, removed or replaced by
// another process) while it lives.
class PathHold {
 public:
  virtual ~PathHold() = default;
};

class StoreFiles {
 public:
  virtual ~StoreFiles() = default;
  // Whether the process runs elevated: only then are the store's folders
  // and file checked before use (other programs can write where it lives).
  virtual bool Elevated() = 0;
  // The process's user as a SID text.
  virtual std::string UserSid() = 0;
  // Opens an existing name with the rights to read its attributes and
  // owner, not following a reparse point, and holds it; null when it is
  // absent (facts->kind kAbsent) or cannot be inspected (facts->known false).
  virtual std::unique_ptr<PathHold> Inspect(const std::u16string& path, PathFacts* facts) = 0;
  // Makes one folder; true when made or already there.
  virtual bool MakeDirectory(const std::u16string& path) = 0;
  virtual PathKind Kind(const std::u16string& path) = 0;
  // The StoreLock protocol: up to 5 attempts, 100 ms apart; null when every
  // attempt found the mutex taken.
  virtual std::unique_ptr<StoreLockHold> Lock(const std::u16string& path) = 0;
  // Every section with its raw "key=value" entries, in file order, converted
  // to narrow text.
  virtual std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string& path) = 0;
  // Creates every missing directory level above the file.
  virtual bool MakeParentDirectories(const std::u16string& path) = 0;
  // Writes the sections to a new file of a unique name beside `path` and
  // puts it in place in one step, so that no reader ever sees a cut file
  // and nothing left in the folder can block it; the old file stays as it
  // was when anything fails. No sections: the file is deleted.
  virtual bool Replace(const std::u16string& path, const StoreSections& sections) = 0;
};

}  // namespace pvx::guid
