// The system facts the process exports rest on, behind one interface so
// that the matching, waiting and killing rules are tested natively with a
// fake system. The real system is process_platform_win.
//
// Error convention: every operation reports failure through its result
// (false, empty text, null) and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pvx::process {

// A process opened for waiting (synchronize and limited-query rights).
class WaitableProcess {
 public:
  virtual ~WaitableProcess() = default;
  // The image path in device form, read into 260 units; empty on failure.
  virtual std::u16string ImageFileName() = 0;
  // Waits up to `ms` (0xFFFFFFFF: no limit); true only when the time ran out.
  virtual bool WaitTimedOut(uint32_t ms) = 0;
};

class ProcessPlatform {
 public:
  struct SnapshotEntry {
    uint32_t pid;
    std::u16string exe_file;  // as the snapshot gives it
  };

  virtual ~ProcessPlatform() = default;

  // All entries of a fresh process snapshot in snapshot order; false when
  // no snapshot can be taken or it has no first entry.
  virtual bool Snapshot(std::vector<SnapshotEntry>* entries) = 0;

  // The main-module path of a process opened with query and read-memory
  // rights, read into 260 units: nullopt when it cannot be opened, empty
  // text when it opened but the path cannot be read.
  virtual std::optional<std::u16string> ModulePath(uint32_t pid) = 0;
  // The full image path through limited query rights (for processes whose
  // modules a 32-bit caller cannot read); empty on failure.
  virtual std::u16string ImagePath(uint32_t pid) = 0;
  // Opens with terminate and synchronize rights, ends the process with exit
  // code 0 and, when that was accepted, waits up to `wait_ms` for its end.
  virtual void TerminateAndWait(uint32_t pid, uint32_t wait_ms) = 0;

  // Fills at most `capacity` process ids in the system's order and returns
  // how many it filled (0 on failure).
  virtual size_t EnumProcessIds(uint32_t* ids, size_t capacity) = 0;
  // Null when the process cannot be opened for waiting.
  virtual std::unique_ptr<WaitableProcess> OpenForWait(uint32_t pid) = 0;

  // The millisecond tick counter and a sleep, for the polling waits.
  virtual uint32_t TickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

}  // namespace pvx::process
