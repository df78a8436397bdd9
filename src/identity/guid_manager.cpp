// The machine GUID's decision and its once-per-process publication.
#include "identity/guid_manager.h"

#include <cstring>

#include "base/number.h"
#include "identity/fault_guard.h"
#include "identity/md5.h"

namespace pvx::guid {

namespace {
// Compute turns one store and three collectors into a GUID: it opens the store, lets each
// collector resolve its value against it, keeps or replaces the stored text, then saves. Order
// matters, since the old GUID and the collectors' results are read from the store before the new
// text is written. GuidPublisher knows nothing of this; it runs a callable it is given under the
// fault guard and shares the text between threads through one atomic pointer.
const char kKeySection[] = "config4";
const char kGuidKey[] = "config11";
}  // namespace

std::string FormatRandomGuid(const GuidFields& g) {
  // "%08X%04X%04x" and eight "%02X": the third field is lower-case.
  std::string text;
  AppendHex(&text, g.data1, 8);
  AppendHex(&text, g.data2, 4);
  AppendHex(&text, g.data3, 4, false);
  for (int i = 0; i < 8; ++i) AppendHex(&text, g.data4[i], 2);
  return text;
}

std::string DigestGuid(const std::string& cpu, const std::string& disk, const std::string& mac) {
  // The parts are joined without separators, so their order and the suffix are part of the
  // identity: changing either changes the resulting GUIDs.
  return Md5Hex(cpu + disk + mac + "RST.FIN");
}

GuidManager::GuidManager(StoreFiles& files, StorePath store_path,
                         std::unique_ptr<HardwareManagerBase> cpu,
                         std::unique_ptr<HardwareManagerBase> disk,
                         std::unique_ptr<HardwareManagerBase> mac, RandomGuids& random)
    : store_(files),
      path_(std::move(store_path)),
      cpu_(std::move(cpu)),
      disk_(std::move(disk)),
      mac_(std::move(mac)),
      random_(random) {}

std::string GuidManager::Compute() {
  store_.Open(path_);
  std::string guid = store_.Read(kKeySection, kGuidKey);
  ProbeResult p, d, m;
  cpu_->Resolve(&p, store_, "config1", "config13", kKeySection);
  disk_->Resolve(&d, store_, "config2", "config14", kKeySection);
  mac_->Resolve(&m, store_, "config3", "config12", kKeySection);

  std::string result = guid;
  // A fresh disk value alone forces a new GUID, while processor and adapter must both be fresh.
  // With a stored GUID, a fresh adapter beside an unchanged processor and disk keeps it.
  bool recompute = d.status == ProbeResult::kFresh ||
                   (p.status == ProbeResult::kFresh && m.status == ProbeResult::kFresh) ||
                   guid.empty();
  if (recompute) {
    // The processor value alone is not hashed: without disk and adapter a stored GUID is kept, and
    // a random one is made only when there is none.
    if (d.value.empty() && m.value.empty()) {
      if (guid.empty()) {
        GuidFields fields;
        result = random_.Create(&fields) ? FormatRandomGuid(fields) : std::string();
      }
    } else {
      result = DigestGuid(p.value, d.value, m.value);
    }
    store_.Write(kKeySection, kGuidKey, result);
  }
  // The GUID stands even when the store could not be written.
  Guarded([this] { store_.Save(); });
  return result;
}

GuidPublisher::~GuidPublisher() { delete[] published_.load(); }

const char* GuidPublisher::Get(const Compute& compute, const Sleep& sleep) {
  if (const char* done = published_.load()) return done;
  // The exchange returns the old flag, so the first caller computes at once. The flag is never
  // cleared; later callers that find nothing published wait first, then compute themselves.
  if (busy_.exchange(1) != 0) {
    for (int i = 0; i < 10 && published_.load() == nullptr; ++i) sleep(55);
    if (const char* done = published_.load()) return done;
  }
  bool ok = Guarded([&] {
    std::string guid = compute();
    char* block = new char[guid.size() + 1];
    std::memcpy(block, guid.c_str(), guid.size() + 1);
    // The exchange succeeds only while the pointer is still null, so pointers already handed out
    // stay valid until the publisher is destroyed.
    const char* expected = nullptr;
    // A thread that computed after its wait keeps the first published text.
    if (!published_.compare_exchange_strong(expected, block)) delete[] block;
  });
  return ok ? published_.load() : kFaultGuid;
}

}  // namespace pvx::guid
