// The log controller: up to 32 named output devices, each with the
// program's options, an override from the registry, an enabled flag and a
// filter; every statement becomes one LogRecord offered to each enabled
// device whose filter accepts it. One lock (re-entrant, lock.h) guards
// every operation, device calls included. OS-free over ILogSystem; the process-
// wide instance and LogFormat live in controller_instance_win.h.
//
// Error convention: every operation returns a result code (record.h);
// nothing throws. Device results are not examined.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "log/lock.h"
#include "log/options_filters.h"
#include "log/record.h"
#include "log/system.h"

namespace pvx::log {

// Device types of AddOutputDevice.
enum DeviceType : int32_t {
  kDeviceNull = 0,
  kDeviceNull2 = 1,
  kDeviceDebugOutput = 2,
  kDeviceFile = 3,
  kDevicePipe = 4,
  kDeviceShareMemory = 5,
};

// The controller's operations; the slot order is fixed.
class ILogController {
 public:
  virtual Result Init(const char16_t* program_name) = 0;
  virtual Result UnInit() = 0;
  virtual bool IsLogEnabled(int32_t level, const char16_t* tag) = 0;
  virtual Result Log(int32_t level, const char16_t* tag, const char16_t* text) = 0;
  virtual Result AddOutputDevice(const char16_t* name, int32_t type, const char16_t* options) = 0;
  virtual Result AddCustomOutputDevice(const char16_t* name, ILogOutputDevice* device,
                                       const char16_t* options) = 0;
  virtual Result RemoveOutputDevice(const char16_t* name) = 0;
  virtual Result ConfigOutputDevice(const char16_t* name, const char16_t* override_options) = 0;
  virtual Result IncreaseDepth() = 0;
  virtual Result DecreaseDepth() = 0;
  virtual Result SetSourceName(const char16_t* name) = 0;
  virtual Result MonitorConfigChange() = 0;

 protected:
  ~ILogController() = default;
};

class CLogController : public ILogController {
 public:
  static constexpr size_t kMaxDevices = 32;
  static constexpr size_t kNameCapacity = 32;
  static constexpr size_t kKeyPathCapacity = 64;
  static constexpr size_t kOverrideCapacity = 1024;

  explicit CLogController(ILogSystem* system);
  virtual ~CLogController();
  CLogController(const CLogController&) = delete;
  CLogController& operator=(const CLogController&) = delete;

  Result Init(const char16_t* program_name) override;
  Result UnInit() override;
  bool IsLogEnabled(int32_t level, const char16_t* tag) override;
  Result Log(int32_t level, const char16_t* tag, const char16_t* text) override;
  // Types outside 0-5 register nothing and return kNoSuchDevice.
  Result AddOutputDevice(const char16_t* name, int32_t type, const char16_t* options) override;
  Result AddCustomOutputDevice(const char16_t* name, ILogOutputDevice* device,
                               const char16_t* options) override;
  Result RemoveOutputDevice(const char16_t* name) override;
  Result ConfigOutputDevice(const char16_t* name, const char16_t* override_options) override;
  Result IncreaseDepth() override;
  Result DecreaseDepth() override;
  Result SetSourceName(const char16_t* name) override;
  // Starts the monitor once; a second call while it runs starts no other.
  Result MonitorConfigChange() override;

  // Where LogIfWanted gets the text from: called at most once, under the
  // lock, only when some device wants the record. Sets `*length` to the
  // units before the text's zero (a formatter's count), which spares the
  // devices a scan of the text.
  using TextSource = const char16_t* (*)(void* context, size_t* length);
  // IsLogEnabled and Log in one holding of the lock: the text is made (by
  // `text`) and logged only when a device wants (level, tag); otherwise
  // nothing happens and the sequence does not advance, as when a caller
  // asks IsLogEnabled first (and kOk is answered, also before Init).
  // LogFormat's path.
  Result LogIfWanted(int32_t level, const char16_t* tag, TextSource text, void* context);

  // Re-applies every override whose registry text changed.
  Result OnConfigFileChange();
  // The monitor thread's form: waits for the lock only while no stop is
  // requested, and gives up (touching nothing) once one is.
  Result OnConfigFileChange(IStopSignal* stop);

  // Flushes every enabled device: run by the system's flush timer, which
  // the file device arms when its buffer starts to fill, so that buffered
  // lines reach the file within about a second. Gives up, touching
  // nothing, once `stop` is signalled.
  Result FlushFromTimer(IStopSignal* stop);

  // For tests and the viewer tools.
  size_t device_count();
  uint64_t next_sequence();
  bool device_enabled(const char16_t* name);

 private:
  struct Entry {
    ILogOutputDevice* device = nullptr;
    char16_t name[kNameCapacity] = {};
    CLogOption base;
    char16_t override_text[kOverrideCapacity] = {};
    bool enabled = false;
    CLogFilter* filter = nullptr;
    // A file device of the controller's own: while the process is
    // elevated, its file is the program's to choose, not the user's.
    bool program_path = false;
  };

  // A record of (level, tag) with its text empty and its other fields still
  // to be set. Each field is set by itself: filling the whole record with
  // zeros first would cost a string store on every statement.
  static LogRecord Record(int32_t level, const char16_t* tag) {
    LogRecord r;
    r.sequence = 0;
    r.seconds = 0;
    r.microseconds = 0;
    r.level = level;
    r.tag = tag ? tag : u"";
    r.text = u"";
    r.thread_id = 0;
    r.process_id = 0;
    r.depth = 0;
    r.source = u"";
    r.text_length = 0;
    return r;
  }

  Result Check(bool want_initialized) const;
  int Find(const char16_t* name) const;
  void ReadOverride(const Entry& entry, char16_t* out);
  Result AddEntry(const char16_t* name, ILogOutputDevice* device, const char16_t* options,
                  bool program_path);
  // `from_user`: the text comes from the user's registry key rather than
  // from the program (ConfigOutputDevice).
  void ApplyOverride(Entry* entry, const char16_t* override_text, bool from_user);
  void CloseEntry(Entry* entry);
  Result ReapplyChanged();
  // After any change of the entries, their enabled flags or filters: the
  // lowest level and the masks of the enabled entries.
  void UpdateLowestLevel();
  // Offers the record to the entries whose bit is set in `wanted`.
  void Dispatch(LogRecord* record, uint32_t wanted);
  // Bits of the enabled entries whose filter accepts the record (filters
  // read only its level and tag, so a record without its text will do).
  uint32_t Wanting(const LogRecord& record) const;

  bool constructed_ = false;
  bool destroying_ = false;
  bool initialized_ = false;
  ILogSystem* system_;
  ReentrantLock lock_;
  // The lowest level any enabled device could accept (INT32_MAX when none
  // may), read without the lock: a statement below it is turned away with
  // one relaxed read. Written under the lock; a reader that races a change
  // acts as if it came just before or after it.
  std::atomic<int32_t> lowest_level_{INT32_MAX};
  // The enabled entries without a filter (they want every record) and with
  // one, as bits of their index; written with lowest_level_.
  uint32_t unfiltered_ = 0;
  uint32_t filtered_ = 0;
  Entry* entries_[kMaxDevices] = {};
  size_t count_ = 0;
  char16_t key_path_[kKeyPathCapacity] = {};
  uint64_t sequence_ = 1;
  uint32_t process_id_ = 0;
  LogClockBase clock_{};
  char16_t source_[kNameCapacity] = {};
};

}  // namespace pvx::log
