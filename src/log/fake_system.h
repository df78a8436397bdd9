// A scripted ILogSystem for the native tests: files, pipes and sections in
// memory, a registry key as a map, a settable clock and ids.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log/system.h"

namespace pvx::log::testing {

struct FakeFileData {
  std::vector<uint8_t> bytes;
  bool share_read = false;
  bool async = false;
  int writes = 0;              // Write calls
  int pending = 0;             // async writes not yet completed
  int overlapped_refills = 0;  // a buffer changed while its write was pending
  bool fail_writes = false;
};

struct FakePipeData {
  std::vector<uint8_t> bytes;
  bool fail_writes = false;
  bool closed = false;
};

class FakeSystem : public ILogSystem {
 public:
  uint32_t pid = 0x1a2b;
  uint32_t tid = 0x10;
  bool elevated = false;
  int64_t wall = 1405062245;  // 2014-07-11 15:04:05 in UTC+8
  uint32_t microseconds = 5;
  std::map<std::u16string, std::shared_ptr<FakeFileData>> files;
  std::map<std::u16string, std::shared_ptr<FakePipeData>> listening;  // pipe servers
  std::vector<std::u16string> connect_attempts;
  std::map<std::u16string, std::vector<uint8_t>> sections;
  std::vector<std::u16string> debug_lines;
  std::map<std::u16string, std::vector<uint8_t>> values;  // the config key's values
  bool key_available = true;
  bool key_open = false;
  std::u16string key_path;
  int monitor_starts = 0;
  bool monitor_running = false;
  uint32_t depth = 0;
  int section_locks = 0;
  bool section_busy = false;  // another process keeps the ring's mutex
  int flush_requests = 0;
  CLogController* attached = nullptr;
  int flusher_stops = 0;

  // Stores a text value as the registry would (UTF-16LE with its zero).
  void SetValue(const std::u16string& name, const std::u16string& text);

  uint32_t ProcessId() override { return pid; }
  uint32_t ThreadId() override { return tid; }
  bool Elevated() override { return elevated; }
  int64_t WallSeconds() override { return wall; }
  void DebugOutput(const char16_t* text) override { debug_lines.push_back(text); }
  std::u16string ExpandEnvironment(const std::u16string& text, size_t capacity) override;
  ILogFile* OpenFile(const char16_t* path, bool share_read, bool async, uint32_t* error) override;
  ILogPipe* ConnectPipe(const char16_t* full_name, uint32_t* error) override;
  ILogSection* OpenSection(const char16_t* name, uint32_t size, Result* result) override;
  void SetupClock(LogClockBase* base) override {
    *base = LogClockBase{};
    base->valid = 1;
  }
  void ReadClock(const LogClockBase&, int64_t* s, uint32_t* us) override {
    *s = wall;
    *us = microseconds;
  }
  bool AllocDepth() override { return true; }
  void FreeDepth() override {}
  uint32_t GetDepth() override { return depth; }
  void SetDepth(uint32_t d) override { depth = d; }
  bool OpenConfigKey(const char16_t* path, uint32_t* error) override;
  void CloseConfigKey() override { key_open = false; }
  bool HasConfigKey() override { return key_open; }
  bool ReadConfigValue(const char16_t* name, uint8_t* buffer, uint32_t capacity,
                       uint32_t* bytes) override;
  bool StartMonitor(CLogController*) override {
    ++monitor_starts;
    monitor_running = true;
    return true;
  }
  void StopMonitor() override { monitor_running = false; }
  bool MonitorRunning() override { return monitor_running; }
  void AttachController(CLogController* c) override { attached = c; }
  void RequestFlush() override { ++flush_requests; }
  void StopFlusher() override { ++flusher_stops; }
};

// The file's text after its byte-order mark (which must be there).
std::u16string FileText(const FakeFileData& file);

}  // namespace pvx::log::testing
