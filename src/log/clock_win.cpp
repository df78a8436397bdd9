// Shared sections, the shared clock base and the debugger trace.
#include "log/clock_win.h"

#include "base/time_units.h"
#include "base/wide_win.h"
#include "log/system.h"

namespace pvx::log {

Result SharedSection::Open(const wchar_t* name, uint32_t size) {
  Release();
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (!section) return ErrorAsResult(GetLastError());
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  section_.reset(section);
  view_.reset(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
  if (!view_) {
    Result r = ErrorAsResult(GetLastError());
    section_.reset();
    return r;
  }
  std::wstring mutex_name = std::wstring(L"locker_") + name;
  if (mutex_name.size() > 1023) mutex_name.resize(1023);
  // Waiting and releasing is all the mutex is used for.
  mutex_.reset(CreateMutexExW(nullptr, mutex_name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
  mapped_ = true;
  return existed ? 1 : 0;
}

void SharedSection::Release() {
  view_.reset();
  section_.reset();
  mutex_.reset();
  mapped_ = false;
}

ScopedMutexHold TakeMutex(HANDLE mutex, DWORD ms) {
  DWORD w = WaitForSingleObject(mutex, ms);
  return ScopedMutexHold(w == WAIT_OBJECT_0 || w == WAIT_ABANDONED ? mutex : nullptr);
}

ClockSample SampleClock() {
  ClockSample s{};
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  s.wall_seconds = UnixSecondsFromFileTime(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
  LARGE_INTEGER f, c;
  s.has_counter = QueryPerformanceFrequency(&f) && QueryPerformanceCounter(&c);
  if (s.has_counter) {
    s.frequency = f.QuadPart;
    s.counter = c.QuadPart;
  }
  s.tick = GetTickCount();
  return s;
}

void SetupSharedClock(SharedSection* section, LogClockBase* base) {
  Result r = section->Open(L"zvlog_timing_info", sizeof(LogClockBase));
  if (r != 0 && r != 1) {
    *base = FreshClockBase(SampleClock());
    return;
  }
  LogClockBase shared;
  {
    HANDLE mutex = section->mutex();
    ScopedMutexHold held;
    if (mutex) {
      // A peer that keeps the mutex (stuck, or hostile) costs one short wait.
      held = TakeMutex(mutex, kClockMutexWaitMs);
      if (!held.held()) {
        *base = FreshClockBase(SampleClock());
        return;
      }
    }
    if (r == 0) {
      LogClockBase fresh = FreshClockBase(SampleClock());
      CopyMemory(section->data(), &fresh, sizeof fresh);
    }
    CopyMemory(&shared, section->data(), sizeof shared);
  }
  // Another process may have left the section zero-filled, stale or
  // hostile: only a sound base is shared, anything else gives way to a
  // private one.
  ClockSample now = SampleClock();
  *base = ClockBaseSound(shared, now) ? shared : FreshClockBase(now);
}

namespace {

bool ReadSwitch(std::u16string* value) {
  DWORD n = GetEnvironmentVariableW(L"ZVLOGENV", nullptr, 0);
  if (n == 0) return false;
  std::wstring buffer(n, L'\0');
  DWORD got = GetEnvironmentVariableW(L"ZVLOGENV", &buffer[0], n);
  // The first call counts the terminating zero, the second does not: for the value 3, n is 2 and
  // got is 1. If the value grew in between, got is at least n and the text is taken as empty.
  buffer.resize(got < n ? got : 0);
  *value = ToU16(buffer);
  return true;
}

void Output(const char16_t* text) { OutputDebugStringW(AsWide(text)); }

uint32_t LastError() { return GetLastError(); }

const TraceBackend kBackend = {ReadSwitch, Output, LastError};

}  // namespace

const TraceBackend* WindowsTraceBackend() { return &kBackend; }

}  // namespace pvx::log
