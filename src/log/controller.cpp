// The log controller.
#include "log/controller.h"

#include <cstring>

#include "base/text.h"
#include "log/clock.h"
#include "log/devices_file.h"
#include "log/devices_viewer.h"

namespace pvx::log {
namespace {

// Null input gives an empty string. The capacity must be at least 1, since capacity - 1 is
// unsigned; with capacity 4, abcdef is stored as abc.
void CopyCut(char16_t* out, size_t capacity, const char16_t* in) {
  size_t n = 0;
  while (in && in[n] && n < capacity - 1) out[n] = in[n], ++n;
  out[n] = 0;
}

size_t Units(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

CLogController::CLogController(ILogSystem* system) : system_(system) {
  LogTrace(u"CLogController::CLogController");
  constructed_ = true;
}

CLogController::~CLogController() {
  LogTrace(u"CLogController::~CLogController");
  UnInit();
  destroying_ = true;
}

Result CLogController::Init(const char16_t* program_name) {
  LogTrace(u"CLogController::Init");
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(false)) return r;
  process_id_ = system_->ProcessId();
  system_->AttachController(this);
  system_->AllocDepth();
  system_->SetupClock(&clock_);
  if (program_name && program_name[0]) {
    char16_t path[kKeyPathCapacity * 2];
    const char16_t kRoot[] = u"Software\\Zorvi\\ZVLOG\\";
    size_t n = 0;
    for (const char16_t* p = kRoot; *p; ++p) path[n++] = *p;
    for (const char16_t* p = program_name; *p && n < kKeyPathCapacity - 1; ++p) path[n++] = *p;
    path[n] = 0;
    CopyCut(key_path_, kKeyPathCapacity, path);
    uint32_t error = 0;
    if (!system_->OpenConfigKey(key_path_, &error)) LogTraceNumber(u"打开配置键值", error);
  }
  initialized_ = true;
  UpdateLowestLevel();
  return kOk;
}

// Gives back the reference taken in AddCustomOutputDevice and frees the filter and the entry, so
// the caller must drop its pointer. Close is called for disabled entries too.
void CLogController::CloseEntry(Entry* entry) {
  LogTrace(u"关闭日志设备: ", entry->name);
  entry->device->Close();
  entry->device->Release();
  delete entry->filter;
  delete entry;
}

Result CLogController::UnInit() {
  LogTrace(u"CLogController::UnInit");
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  // Cleared before UpdateLowestLevel runs below, which then falls back to kNoLevel.
  initialized_ = false;
  // The flush timer sees the stop even while it waits for this lock; the
  // devices' Close below writes what they still buffer.
  system_->StopFlusher();
  for (size_t i = 0; i < count_; ++i) {
    CloseEntry(entries_[i]);
    entries_[i] = nullptr;
  }
  count_ = 0;
  UpdateLowestLevel();
  // The monitor sees the stop request even while it waits for this lock.
  system_->StopMonitor();
  system_->FreeDepth();
  system_->CloseConfigKey();
  key_path_[0] = 0;
  return kOk;
}

// Must run after a change to an entry's position, enabled state or filter. Bit i stands for
// entries_[i]: with all three enabled, 0 and 2 unfiltered and 1 filtered, the masks are 5 and 2.
// They are 32 bits wide, so an index has to stay below 32.
void CLogController::UpdateLowestLevel() {
  int64_t lowest = kNoLevel;
  uint32_t unfiltered = 0, filtered = 0;
  for (size_t i = 0; i < count_; ++i) {
    const Entry* e = entries_[i];
    if (!e->enabled) continue;
    (e->filter ? filtered : unfiltered) |= 1u << i;
    int64_t l = e->filter ? e->filter->lowest_level() : kAnyLevel;
    if (l < lowest) lowest = l;
  }
  unfiltered_ = unfiltered;
  filtered_ = filtered;
  if (!initialized_) lowest = kNoLevel;
  // A bound above INT32_MAX is stored as INT32_MAX, so a statement of exactly that level passes
  // the first test in IsLogEnabled and is decided under the lock. Relaxed order is enough for a
  // value that only serves as a quick hint.
  lowest_level_.store(int32_t(lowest > INT32_MAX ? INT32_MAX : lowest), std::memory_order_relaxed);
}

bool CLogController::IsLogEnabled(int32_t level, const char16_t* tag) {
  // Rejects without taking the lock. A level that passes still needs the exact answer below,
  // because the bound is the lowest over the enabled devices and ignores the tag.
  if (level < lowest_level_.load(std::memory_order_relaxed)) return false;
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Check(true)) return false;
  LogRecord probe = Record(level, tag);
  return Wanting(probe) != 0;
}

Result CLogController::Log(int32_t level, const char16_t* tag, const char16_t* text) {
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  LogRecord record = Record(level, tag);
  if (text) {
    record.text = text;
    record.text_length = LogRecord::kUnknownLength;
  }
  // Filters read only the level and the tag, so the probe decides as the
  // record itself would.
  Dispatch(&record, Wanting(record));
  return kOk;
}

Result CLogController::AddOutputDevice(const char16_t* name, int32_t type,
                                       const char16_t* options) {
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  ILogOutputDevice* device = nullptr;
  switch (type) {
    case kDeviceNull:
    case kDeviceNull2:
      device = new CLOD_Null;
      break;
    case kDeviceDebugOutput:
      device = new CLOD_DebugOutput(system_);
      break;
    case kDeviceFile:
      device = new CLOD_File(system_);
      break;
    case kDevicePipe:
      device = new CLOD_Pipe(system_);
      break;
    case kDeviceShareMemory:
      device = new CLOD_ShareMemory(system_);
      break;
    default:
      return kNoSuchDevice;
  }
  Result r = AddEntry(name, device, options, type == kDeviceFile);
  if (r != kOk) delete device;
  return r;
}

int CLogController::Find(const char16_t* name) const {
  // Names are stored cut to 31 units; a longer name is looked up by the
  // same cut, so that it finds (and cannot duplicate) its own entry.
  char16_t cut[kNameCapacity];
  CopyCut(cut, kNameCapacity, name);
  for (size_t i = 0; i < count_; ++i) {
    if (SameText(entries_[i]->name, cut)) return int(i);
  }
  return -1;
}

Result CLogController::AddCustomOutputDevice(const char16_t* name, ILogOutputDevice* device,
                                             const char16_t* options) {
  return AddEntry(name, device, options, false);
}

Result CLogController::AddEntry(const char16_t* name, ILogOutputDevice* device,
                                const char16_t* options, bool program_path) {
  LogTrace(u"CLogController::AddCustomOutputDevice");
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  if (!name) name = u"";
  if (Find(name) >= 0) return kDuplicateName;
  if (count_ == kMaxDevices) return kTableFull;
  Entry* entry = new Entry;
  CopyCut(entry->name, kNameCapacity, name);
  entry->device = device;
  entry->base.Parse(options);
  entry->program_path = program_path;
  device->AddRef();
  char16_t override_text[kOverrideCapacity];
  ReadOverride(*entry, override_text);
  ApplyOverride(entry, override_text, true);
  entries_[count_++] = entry;
  UpdateLowestLevel();
  return kOk;
}

void CLogController::ReadOverride(const Entry& entry, char16_t* out) {
  out[0] = 0;
  if (!system_->HasConfigKey()) return;
  char16_t value_name[3 + kNameCapacity];
  const char16_t kPrefix[] = u"ld_";
  std::memcpy(value_name, kPrefix, 3 * sizeof(char16_t));
  CopyCut(value_name + 3, kNameCapacity, entry.name);
  // 2046 bytes at most, whatever the value's type; the text ends at the
  // byte count read (or at an earlier zero).
  uint8_t buffer[2046];
  uint32_t bytes = 0;
  if (!system_->ReadConfigValue(value_name, buffer, sizeof buffer, &bytes)) return;
  // An odd last byte is dropped: 5 bytes give 2 units. Units are put together low byte first, so
  // the bytes 41 00 become the letter A.
  size_t units = bytes / 2;
  if (units > kOverrideCapacity - 1) units = kOverrideCapacity - 1;
  for (size_t i = 0; i < units; ++i) {
    out[i] = char16_t(buffer[2 * i] | (buffer[2 * i + 1] << 8));
  }
  out[units] = 0;
}

void CLogController::ApplyOverride(Entry* entry, const char16_t* override_text, bool from_user) {
  CopyCut(entry->override_text, kOverrideCapacity, override_text);
  CLogOption merged(entry->override_text);
  // Any program of the user can write the user's key: an elevated process
  // lets it set levels, filters and the rest, but not which file it
  // writes to.
  if (from_user && entry->program_path && system_->Elevated() && merged.Remove(u"path")) {
    LogTrace(u"提升权限运行，忽略用户配置的日志路径: ", entry->name);
  }
  merged.Append(entry->base);
  bool was = entry->enabled;
  if (const char16_t* enable = merged.GetString(u"enable", nullptr)) {
    entry->enabled = OptionValueIsTrue(enable);
  }
  // A statement from the device's own Open or Close (re-entering the lock)
  // already sees it enabled or not.
  if (entry->enabled != was) UpdateLowestLevel();
  if (!was && entry->enabled) {
    entry->device->Open(&merged);
  } else if (was && !entry->enabled) {
    entry->device->Close();
  } else if (was) {
    entry->device->Reconfigure(&merged);
  }
  if (const char16_t* filter = merged.GetString(u"filter", nullptr)) {
    delete entry->filter;
    entry->filter = ParseFilter(filter, Units(filter));
  }
  UpdateLowestLevel();
}

Result CLogController::RemoveOutputDevice(const char16_t* name) {
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  char16_t cut[kNameCapacity];
  CopyCut(cut, kNameCapacity, name);
  size_t kept = 0;
  bool removed = false;
  for (size_t i = 0; i < count_; ++i) {
    Entry* e = entries_[i];
    if (!name || SameText(e->name, cut)) {
      CloseEntry(e);
      removed = true;
    } else {
      entries_[kept++] = e;
    }
  }
  for (size_t i = kept; i < count_; ++i) entries_[i] = nullptr;
  count_ = kept;
  UpdateLowestLevel();
  return removed ? kOk : kNoSuchDevice;
}

Result CLogController::ConfigOutputDevice(const char16_t* name, const char16_t* override_options) {
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  int i = Find(name ? name : u"");
  if (i < 0) return kNoSuchDevice;
  ApplyOverride(entries_[i], override_options ? override_options : u"", false);
  return kOk;
}

Result CLogController::IncreaseDepth() {
  if (Result r = Check(true)) return r;
  system_->SetDepth(system_->GetDepth() + 1);
  return kOk;
}

Result CLogController::DecreaseDepth() {
  if (Result r = Check(true)) return r;
  system_->SetDepth(system_->GetDepth() - 1);
  return kOk;
}

Result CLogController::SetSourceName(const char16_t* name) {
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  CopyCut(source_, kNameCapacity, name);
  return kOk;
}

Result CLogController::MonitorConfigChange() {
  LogTrace(u"CLogController::MonitorConfigChange");
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  if (key_path_[0] == 0 || !system_->HasConfigKey()) return kNoConfigKey;
  uint8_t value[4] = {};
  uint32_t bytes = 0;
  // Only four bytes that are all zero decline monitoring, with the result 1. A missing, shorter or
  // non-zero value goes on to start it.
  if (system_->ReadConfigValue(u"monitor_config_change", value, 4, &bytes) && bytes >= 4 &&
      (value[0] | value[1] | value[2] | value[3]) == 0) {
    return 1;
  }
  if (system_->MonitorRunning()) return kOk;
  system_->StartMonitor(this);
  return kOk;
}

Result CLogController::ReapplyChanged() {
  if (Result r = Check(true)) return r;
  char16_t text[kOverrideCapacity];
  for (size_t i = 0; i < count_; ++i) {
    ReadOverride(*entries_[i], text);
    if (!SameText(text, entries_[i]->override_text)) ApplyOverride(entries_[i], text, true);
  }
  return kOk;
}

Result CLogController::OnConfigFileChange() {
  LogTrace(u"CLogController::OnConfigFileChange");
  std::lock_guard<ReentrantLock> hold(lock_);
  return ReapplyChanged();
}

// UnInit stops the monitor while holding the lock, so a plain lock here could leave each waiting
// for the other. Polling lets the stop through.
Result CLogController::OnConfigFileChange(IStopSignal* stop) {
  LogTrace(u"CLogController::OnConfigFileChange");
  while (!lock_.try_lock()) {
    if (stop->WaitStopped(5)) return kDestroying;
  }
  std::lock_guard<ReentrantLock> hold(lock_, std::adopt_lock);
  // The stop may have arrived between the last poll and the moment the lock was won.
  if (stop->WaitStopped(0)) return kDestroying;
  return ReapplyChanged();
}

// Polls for the lock as the monitor does, because UnInit calls StopFlusher with the lock held.
Result CLogController::FlushFromTimer(IStopSignal* stop) {
  while (!lock_.try_lock()) {
    if (stop->WaitStopped(5)) return kDestroying;
  }
  std::lock_guard<ReentrantLock> hold(lock_, std::adopt_lock);
  if (stop->WaitStopped(0)) return kDestroying;
  if (Result r = Check(true)) return r;
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i]->enabled) entries_[i]->device->Flush();
  }
  return kOk;
}

size_t CLogController::device_count() {
  std::lock_guard<ReentrantLock> hold(lock_);
  return count_;
}

uint64_t CLogController::next_sequence() {
  std::lock_guard<ReentrantLock> hold(lock_);
  return sequence_;
}

// The search and the use of its index share one hold of the lock, so no removal can move the entry
// in between.
bool CLogController::device_enabled(const char16_t* name) {
  std::lock_guard<ReentrantLock> hold(lock_);
  int i = Find(name);
  return i >= 0 && entries_[i]->enabled;
}

}  // namespace pvx::log
