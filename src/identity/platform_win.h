// The real system under the identity library: CPUID, disk devices, the
// registry, the adapter lists, volumes, CoCreateGuid, the store file
// through the profile functions and its named mutex, and the program's
// path.
//
// Error convention: as the interfaces they implement; nothing throws.
#pragma once

#include <string>

#include "identity/config_store.h"
#include "identity/platform.h"

namespace pvx::guid {

class SystemCpu : public Cpu {
 public:
  bool Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) override;
};

class SystemDeviceIo : public DeviceIo {
 public:
  std::unique_ptr<Device> Open(const std::u16string& path, uint32_t access,
                               uint32_t share) override;
};

class SystemRegistry : public Registry {
 public:
  bool SubKeys(const std::u16string& key, std::vector<std::u16string>* names) override;
  bool Values(const std::u16string& key, std::vector<RegValue>* values) override;
  bool ReadText(const std::u16string& key, const std::u16string& name,
                std::u16string* value) override;
  bool ReadDword(const std::u16string& key, const std::u16string& name, uint32_t* value) override;
};

class SystemAdapters : public Adapters {
 public:
  bool InfoList(std::vector<RawAdapter>* adapters) override;
  bool AddressList(std::vector<RawAdapter>* adapters) override;
};

class SystemVolumes : public Volumes {
 public:
  bool Serial(const std::string& root, uint32_t* serial) override;
};

class SystemRandomGuids : public RandomGuids {
 public:
  bool Create(GuidFields* guid) override;
};

// The store file through GetPrivateProfileSection(Names)W and
// WritePrivateProfileStringW; the lock is the named mutex of StoreLockName;
// names are inspected through handles of their own.
class SystemStoreFiles : public StoreFiles {
 public:
  bool Elevated() override;
  std::string UserSid() override;
  std::unique_ptr<PathHold> Inspect(const std::u16string& path, PathFacts* facts) override;
  bool MakeDirectory(const std::u16string& path) override;
  PathKind Kind(const std::u16string& path) override;
  std::unique_ptr<StoreLockHold> Lock(const std::u16string& path) override;
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string& path) override;
  bool MakeParentDirectories(const std::u16string& path) override;
  bool Replace(const std::u16string& path, const StoreSections& sections) override;
};

// The main executable's path in the system code page, at most 1024 bytes.
std::string ProgramPath();

// The all-users documents folder (created if needed; empty when unknown)
// and the store's path below it.
StorePath SystemStorePath();

}  // namespace pvx::guid
