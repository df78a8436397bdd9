// The real system services of the logging library: files (overlapped in
// async mode), the viewer's pipe, named sections, the configuration key
// under HKEY_CURRENT_USER, the clock, the depth slot and the monitor
// thread that re-applies overrides when the key changes.
//
// Error convention: as ILogSystem; the monitor's failures are traced.
#pragma once

#include <windows.h>

#include <string>

#include "base/elevation_win.h"
#include "base/unique_win.h"
#include "log/clock_win.h"
#include "log/system.h"

namespace pvx::log {

// True while the process is ending: its other threads are gone, so there
// is nothing left to wait for.
bool ProcessEnding();

class WinLogSystem final : public ILogSystem, private IStopSignal {
 public:
  WinLogSystem() = default;
  ~WinLogSystem() override;

  uint32_t ProcessId() override { return GetCurrentProcessId(); }
  uint32_t ThreadId() override { return GetCurrentThreadId(); }
  bool Elevated() override { return ProcessIsElevated(); }
  int64_t WallSeconds() override;
  void DebugOutput(const char16_t* text) override;
  std::u16string ExpandEnvironment(const std::u16string& text, size_t capacity) override;
  ILogFile* OpenFile(const char16_t* path, bool share_read, bool async, uint32_t* error) override;
  ILogPipe* ConnectPipe(const char16_t* full_name, uint32_t* error) override;
  ILogSection* OpenSection(const char16_t* name, uint32_t size, Result* result) override;
  void SetupClock(LogClockBase* base) override;
  void ReadClock(const LogClockBase& base, int64_t* seconds, uint32_t* microseconds) override;
  bool AllocDepth() override;
  void FreeDepth() override;
  uint32_t GetDepth() override;
  void SetDepth(uint32_t depth) override;
  bool OpenConfigKey(const char16_t* path, uint32_t* error) override;
  void CloseConfigKey() override;
  bool HasConfigKey() override { return key_.valid(); }
  bool ReadConfigValue(const char16_t* name, uint8_t* buffer, uint32_t capacity,
                       uint32_t* bytes) override;
  bool StartMonitor(CLogController* controller) override;
  void StopMonitor() override;
  bool MonitorRunning() override;
  void AttachController(CLogController* controller) override;
  void RequestFlush() override;
  void StopFlusher() override;

 private:
  // The flush timer's view of StopFlusher.
  bool WaitStopped(uint32_t ms) override;
  static void CALLBACK FlushCallback(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER);

  CLogController* flush_target_ = nullptr;
  PTP_TIMER flush_timer_ = nullptr;
  ScopedHandle flush_stop_;
  bool flush_failed_ = false;
  SharedSection clock_section_;
  ClockReader clock_reader_;
  DWORD depth_slot_ = TLS_OUT_OF_INDEXES;
  ScopedRegKey key_;
  std::wstring key_path_;
  ScopedHandle stop_event_;
  ScopedHandle monitor_thread_;
};

}  // namespace pvx::log
