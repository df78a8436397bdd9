// The machine GUID: GuidManager reconciles the three kinds of hardware
// values with the identity store and decides whether the stored GUID still
// stands; GuidPublisher computes it at most once per process and turns a
// fault into the fixed fallback. OS-free.
//
// Error convention: Compute may throw or fault (outside the guarded store
// and collector stages); GuidPublisher::Get runs it under the fault guard
// and never lets either out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "identity/collectors.h"
#include "identity/config_store.h"
#include "identity/platform.h"

namespace pvx::guid {

// What a faulted computation hands out.
inline constexpr char kFaultGuid[] = "30000000000000000000000000000001";

// "%08X%04X%04x" and eight "%02X": upper case but for the third field.
std::string FormatRandomGuid(const GuidFields& guid);

// The digest-form GUID of the chosen values: MD5 of P + D + M + "RST.FIN".
std::string DigestGuid(const std::string& cpu, const std::string& disk, const std::string& mac);

class GuidManager {
 public:
  GuidManager(StoreFiles& files, StorePath store_path,
              std::unique_ptr<HardwareManagerBase> cpu, std::unique_ptr<HardwareManagerBase> disk,
              std::unique_ptr<HardwareManagerBase> mac, RandomGuids& random);

  // Loads the store, resolves processor, disk and adapter, decides the
  // GUID, saves the store and returns the GUID.
  std::string Compute();

  const ConfigStore& store() const { return store_; }

 private:
  ConfigStore store_;
  StorePath path_;
  std::unique_ptr<HardwareManagerBase> cpu_, disk_, mac_;
  RandomGuids& random_;
};

// Once per process: the first successful computation is published and
// handed out from then on, for the life of the object.
class GuidPublisher {
 public:
  using Compute = std::function<std::string()>;
  using Sleep = std::function<void(uint32_t ms)>;

  GuidPublisher() = default;
  GuidPublisher(const GuidPublisher&) = delete;
  GuidPublisher& operator=(const GuidPublisher&) = delete;
  ~GuidPublisher();

  // The published GUID; or, if none, computes (after waiting up to 550 ms
  // when another thread is computing) and publishes; kFaultGuid when the
  // computation threw or met a hardware fault, leaving nothing published.
  const char* Get(const Compute& compute, const Sleep& sleep);

 private:
  std::atomic<const char*> published_{nullptr};
  std::atomic<int32_t> busy_{0};
};

}  // namespace pvx::guid
