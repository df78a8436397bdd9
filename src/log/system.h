// The system services the logging library uses, behind one interface so
// that the controller and the devices are OS-free: files, the viewer's pipe,
// named sections, the registry key, the clock, thread ids and the depth
// slot, and the configuration monitor's thread. system_win.h gives the
// real one; tests give fakes.
//
// Error convention: failures come back as false or null with a Win32 error
// number (or a result code where the text says so); nothing throws.
#pragma once

#include <cstdint>
#include <string>

#include "log/clock.h"
#include "log/record.h"

namespace pvx::log {

class CLogController;

// Nothing waits on another process without a bound: a peer that holds a
// mutex or stops reading costs one short wait, after which the clock takes
// a private base, the ring drops the record and the pipe write counts as
// failed (so the pipe closes and the 10-second reconnection rule applies).
inline constexpr uint32_t kClockMutexWaitMs = 500;
inline constexpr uint32_t kRingMutexWaitMs = 50;
inline constexpr uint32_t kPipeWriteWaitMs = 250;
// Buffered file lines reach the file at most this long after the first of
// them was buffered, even when no statement follows.
inline constexpr uint32_t kFlushDelayMs = 1000;

// An open log file.
class ILogFile {
 public:
  virtual ~ILogFile() = default;
  // Bytes in the file now.
  virtual uint64_t Size() = 0;
  // Appends n bytes. A synchronous file has written them on return; an
  // asynchronous one has started the write and reads `data` until WaitIdle
  // returns. False with the error when the write could not be made.
  virtual bool Write(const uint8_t* data, uint32_t n, uint32_t* error) = 0;
  // Returns once every started write has completed.
  virtual void WaitIdle() = 0;
};

// The client end of the viewer's pipe.
class ILogPipe {
 public:
  virtual ~ILogPipe() = default;
  // One write of the whole block, waiting at most kPipeWriteWaitMs for a
  // reader to make room; false when it failed or timed out.
  virtual bool Write(const uint8_t* data, uint32_t n) = 0;
};

// A mapped named section with its "locker_" mutex.
class ILogSection {
 public:
  virtual ~ILogSection() = default;
  virtual uint8_t* data() = 0;
  // Takes the mutex, waiting at most kRingMutexWaitMs; false when another
  // process holds it longer (or it is missing, when true is answered and
  // nothing is taken).
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
};

class ILogSystem {
 public:
  virtual ~ILogSystem() = default;

  virtual uint32_t ProcessId() = 0;
  virtual uint32_t ThreadId() = 0;
  // True when the process runs with more rights than the user's ordinary
  // programs (an administrator's or a service's): what the user's hive
  // holds is then input from someone with fewer rights.
  virtual bool Elevated() = 0;
  // Wall clock, whole seconds since 1970 (UTC).
  virtual int64_t WallSeconds() = 0;

  // Debugger output (the debugger device).
  virtual void DebugOutput(const char16_t* text) = 0;

  // Environment references (%NAME%) expanded; at most capacity - 1 units.
  virtual std::u16string ExpandEnvironment(const std::u16string& text, size_t capacity) = 0;
  // Opens (or creates) a file for appending; null with the error on
  // failure. Only a regular disk file with one link that is not a reparse
  // point is kept: anything else counts as a file that cannot be opened.
  virtual ILogFile* OpenFile(const char16_t* path, bool share_read, bool async,
                             uint32_t* error) = 0;
  // Connects to "\\.\pipe\" + name; null with the error on failure,
  // also when what opened is not a pipe.
  virtual ILogPipe* ConnectPipe(const char16_t* full_name, uint32_t* error) = 0;
  // Creates or opens a named section; null with the result code on failure.
  virtual ILogSection* OpenSection(const char16_t* name, uint32_t size, Result* result) = 0;

  // Sets up the clock base (shared with other processes where possible).
  virtual void SetupClock(LogClockBase* base) = 0;
  virtual void ReadClock(const LogClockBase& base, int64_t* seconds, uint32_t* microseconds) = 0;

  // The calling thread's nesting depth, in a slot allocated by AllocDepth.
  virtual bool AllocDepth() = 0;
  virtual void FreeDepth() = 0;
  virtual uint32_t GetDepth() = 0;
  virtual void SetDepth(uint32_t depth) = 0;

  // The configuration key under HKEY_CURRENT_USER, created when missing.
  virtual bool OpenConfigKey(const char16_t* path, uint32_t* error) = 0;
  virtual void CloseConfigKey() = 0;
  virtual bool HasConfigKey() = 0;
  // Reads a value of the key, whatever its type, into at most `capacity`
  // bytes; false when it is missing or cannot be read.
  virtual bool ReadConfigValue(const char16_t* name, uint8_t* buffer, uint32_t capacity,
                               uint32_t* bytes) = 0;

  // Starts the thread that re-applies overrides on key changes; false
  // (traced) when it cannot start. StopMonitor ends it within 5 s; the
  // thread never touches the controller after StopMonitor returned.
  virtual bool StartMonitor(CLogController* controller) = 0;
  virtual void StopMonitor() = 0;
  virtual bool MonitorRunning() = 0;

  // The controller that RequestFlush serves (set by Init).
  virtual void AttachController(CLogController* controller) { (void)controller; }
  // A device's buffer has just become non-empty: within kFlushDelayMs the
  // controller's FlushFromTimer is to run. Called once per filling of a
  // buffer, never per statement. StopFlusher (under the controller's lock)
  // ends that; afterwards nothing calls into the controller.
  virtual void RequestFlush() {}
  virtual void StopFlusher() {}
};

// Lets a waiting thread see a stop request while it waits for a lock.
class IStopSignal {
 public:
  // True once a stop was requested; waits at most `ms` for it.
  virtual bool WaitStopped(uint32_t ms) = 0;

 protected:
  ~IStopSignal() = default;
};

}  // namespace pvx::log
