// The Windows side of the clock and the trace: SharedSection (a named,
// page-file-backed section with its "locker_" mutex), the clock base
// shared through "zvlog_timing_info", real counter readings, and the trace
// backend that reads ZVLOGENV and writes to the debugger.
//
// Error convention: SharedSection::Open returns 0 (created), 1 (existed)
// or the failure as an HRESULT; the clock falls back to a private base.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/unique_win.h"
#include "log/clock.h"
#include "log/record.h"

namespace pvx::log {

class SharedSection {
 public:
  SharedSection() = default;
  ~SharedSection() { Release(); }
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  // Creates or opens the section `name` of `size` bytes and maps it.
  Result Open(const wchar_t* name, uint32_t size);
  void Release();

  bool mapped() const { return mapped_; }
  uint8_t* data() const { return static_cast<uint8_t*>(view_.get()); }
  HANDLE mutex() const { return mutex_.get(); }

 private:
  ScopedHandle section_;
  ScopedHandle mutex_;
  ScopedMapView view_;
  bool mapped_ = false;
};

// Waits at most `ms` for `mutex`; the holding is empty when another
// process kept it longer. An abandoned mutex is held as well: its owner
// is gone, and the data it guards is checked by whoever reads it.
ScopedMutexHold TakeMutex(HANDLE mutex, DWORD ms);

// The clock of this machine now: wall seconds, counter and tick count.
ClockSample SampleClock();

// Sets up `base` from the shared "zvlog_timing_info" section, which stays
// open in `section` so that later processes find the same base.
void SetupSharedClock(SharedSection* section, LogClockBase* base);

// The trace backend of the DLL: ZVLOGENV and OutputDebugStringW.
const TraceBackend* WindowsTraceBackend();

}  // namespace pvx::log
