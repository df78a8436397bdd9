// The real system services of the logging library.
#include "log/system_win.h"

#include <memory>
#include <vector>

#include "base/number.h"
#include "base/time_units.h"
#include "base/wide_win.h"
#include "log/controller.h"

namespace pvx::log {
namespace {

// An unnamed event this process waits on and sets; nobody else can open it.
HANDLE NewEvent(bool manual_reset) {
  return CreateEventExW(nullptr, nullptr, manual_reset ? CREATE_EVENT_MANUAL_RESET : 0,
                        SYNCHRONIZE | EVENT_MODIFY_STATE);
}

class SyncFile final : public ILogFile {
 public:
  explicit SyncFile(HANDLE h) : file_(h) {
    // An existing file is opened with its pointer at the start; without this move new lines would
    // overwrite the old ones.
    LARGE_INTEGER zero{};
    SetFilePointerEx(h, zero, nullptr, FILE_END);
  }
  uint64_t Size() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file_.get(), &size) ? uint64_t(size.QuadPart) : 0;
  }
  // A write that stores fewer than n bytes counts as failed, even when WriteFile itself succeeds.
  bool Write(const uint8_t* data, uint32_t n, uint32_t* error) override {
    DWORD written = 0;
    if (WriteFile(file_.get(), data, n, &written, nullptr) && written == n) return true;
    *error = GetLastError();
    return false;
  }
  // Nothing is ever pending: the handle is opened without the overlapped flag, so WriteFile
  // returns only when the write is over.
  void WaitIdle() override {}

 private:
  ScopedFile file_;
};

// The error of a finished write as the trace's message.
void TraceCompletion(DWORD error) {
  char16_t number[12];
  number[PutDigits(number, error)] = 0;
  LogTrace(number);
}

// One overlapped write at a time per file; its state lives with the file.
// The write's end is collected with GetOverlappedResult rather than by a
// completion routine, so that whichever thread flushes next (the logging
// thread, the monitor thread, the unload) finishes it, and nothing runs
// later on behalf of a file that is gone.
class AsyncFile final : public ILogFile {
 public:
  explicit AsyncFile(HANDLE h) : file_(h), done_(NewEvent(true)) {}
  ~AsyncFile() override { WaitIdle(); }
  uint64_t Size() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file_.get(), &size) ? uint64_t(size.QuadPart) : 0;
  }
  bool Write(const uint8_t* data, uint32_t n, uint32_t* error) override {
    WaitIdle();
    if (!done_) {
      *error = ERROR_INVALID_HANDLE;
      return false;
    }
    overlapped_ = OVERLAPPED{};
    // Both offsets all ones: the write goes to the end of the file.
    overlapped_.Offset = 0xFFFFFFFF;
    overlapped_.OffsetHigh = 0xFFFFFFFF;
    overlapped_.hEvent = done_.get();
    if (!WriteFile(file_.get(), data, n, nullptr, &overlapped_) &&
        GetLastError() != ERROR_IO_PENDING) {
      *error = GetLastError();
      return false;
    }
    pending_ = true;
    return true;
  }
  void WaitIdle() override {
    if (!pending_) return;
    DWORD written = 0;
    BOOL ok = GetOverlappedResult(file_.get(), &overlapped_, &written, TRUE);
    pending_ = false;
    TraceCompletion(ok ? ERROR_SUCCESS : GetLastError());
  }

 private:
  ScopedFile file_;
  ScopedHandle done_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// The pipe is opened for overlapped writes so that a viewer that stops
// reading costs one bounded wait: the write is then cancelled and reported
// as failed, and the device closes the pipe.
class PipeClient final : public ILogPipe {
 public:
  explicit PipeClient(HANDLE h) : pipe_(h), done_(NewEvent(true)) {}
  bool Write(const uint8_t* data, uint32_t n) override {
    if (!done_) return false;
    OVERLAPPED o{};
    o.hEvent = done_.get();
    DWORD written = 0;
    if (!WriteFile(pipe_.get(), data, n, nullptr, &o)) {
      if (GetLastError() != ERROR_IO_PENDING) return false;
      if (WaitForSingleObject(done_.get(), kPipeWriteWaitMs) != WAIT_OBJECT_0) {
        CancelIoEx(pipe_.get(), &o);
        // The bytes and `o` are ours: the cancelled write must be over
        // before they go.
        GetOverlappedResult(pipe_.get(), &o, &written, TRUE);
        return false;
      }
    }
    return GetOverlappedResult(pipe_.get(), &o, &written, FALSE) && written == n;
  }

 private:
  ScopedFile pipe_;
  ScopedHandle done_;
};

class Section final : public ILogSection {
 public:
  uint8_t* data() override { return section.data(); }
  bool Lock() override {
    if (!section.mutex()) return true;
    held_ = TakeMutex(section.mutex(), kRingMutexWaitMs);
    return held_.held();
  }
  void Unlock() override { held_.reset(); }
  // Declared first: the holding ends before the mutex is closed.
  ScopedMutexHold held_;
  SharedSection section;
};

// What the monitor thread owns: its own handles to the stop event and the
// key, so that nothing it touches is closed under it by UnInit.
struct MonitorContext final : IStopSignal {
  CLogController* controller = nullptr;
  ScopedHandle stop;
  ScopedRegKey key;
  // Remembers a stop that was seen. The stop event is auto-reset, so the wait that sees the signal
  // also consumes it; without this flag the monitor thread would go back to waiting for a signal
  // that is already spent.
  bool stopped = false;

  bool WaitStopped(uint32_t ms) override {
    if (!stopped && WaitForSingleObject(stop.get(), ms) == WAIT_OBJECT_0) stopped = true;
    return stopped;
  }
};

// One registration reports one change, so it must be renewed after each. It covers value changes
// of the key itself, not of its subkeys, and returns at once because the event does the reporting.
void ArmNotification(HKEY key, HANDLE event) {
  RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE);
}

DWORD WINAPI MonitorThread(void* parameter) {
  LogTrace(u"监视线程已启动");
  std::unique_ptr<MonitorContext> context(static_cast<MonitorContext*>(parameter));
  if (!context || !context->controller) {
    LogTrace(u"参数不正确，监视线程异常退出");
    return 1;
  }
  ScopedHandle notified(NewEvent(false));
  ArmNotification(context->key.get(), notified.get());
  HANDLE events[2] = {notified.get(), context->stop.get()};
  for (;;) {
    DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) {
      LogTrace(u"监视目录内容变化");
      context->controller->OnConfigFileChange(context.get());
      if (context->stopped) {
        LogTrace(u"收到退出信号，监视线程退出");
        return 0;
      }
      ArmNotification(context->key.get(), notified.get());
    } else if (r == WAIT_OBJECT_0 + 1 || r == WAIT_ABANDONED_0 + 1) {
      LogTrace(u"收到退出信号，监视线程退出");
      return 0;
    } else if (r == WAIT_FAILED) {
      LogTrace(u"等待事件失败，监视线程退出");
      return 0;
    }
  }
}

}  // namespace

WinLogSystem::~WinLogSystem() {
  // The timer and the monitor thread both call into the controller, so they are ended before the
  // rest is torn down.
  StopFlusher();
  StopMonitor();
  FreeDepth();
}

bool ProcessEnding() {
  using Fn = BOOLEAN(WINAPI*)();
  // Looked up once; when ntdll does not export the function, the answer is false.
  static Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
  return fn && fn();
}

void WinLogSystem::AttachController(CLogController* controller) { flush_target_ = controller; }

bool WinLogSystem::WaitStopped(uint32_t ms) {
  // A failed wait also reads as stopped, so a missing event ends the waiting instead of prolonging
  // it. The event is manual-reset and stays set, so no flag is needed to remember it.
  return WaitForSingleObject(flush_stop_.get(), ms) != WAIT_TIMEOUT;
}

void CALLBACK WinLogSystem::FlushCallback(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER) {
  auto* self = static_cast<WinLogSystem*>(context);
  // The system passes itself as the stop signal, so that a flush waiting for the controller's lock
  // can give up when StopFlusher runs.
  if (self->flush_target_) self->flush_target_->FlushFromTimer(self);
}

// A one-shot thread-pool timer, armed when a buffer starts to fill. Pool
// callbacks are waited for without waiting for a thread's end, which the
// unload of the DLL (holding the loader lock) could not do.
void WinLogSystem::RequestFlush() {
  if (!flush_timer_) {
    if (flush_failed_ || !flush_target_) return;
    flush_stop_.reset(NewEvent(true));
    flush_timer_ = flush_stop_ ? CreateThreadpoolTimer(FlushCallback, this, nullptr) : nullptr;
    if (!flush_timer_) {
      flush_failed_ = true;
      return;
    }
  }
  // Relative, in 100-nanosecond units.
  ULARGE_INTEGER due;
  due.QuadPart = uint64_t(-int64_t(kFlushDelayMs) * 10000);
  FILETIME when{due.LowPart, due.HighPart};
  SetThreadpoolTimer(flush_timer_, &when, 0, 0);
}

void WinLogSystem::StopFlusher() {
  if (!flush_timer_) return;
  // The order matters. The event comes first, because the caller holds the controller's lock and a
  // callback waiting for that lock would otherwise block the wait below. Then the timer is
  // disarmed, so that no new callback starts, and only after the last one has ended may the timer
  // and the event be closed.
  SetEvent(flush_stop_.get());
  SetThreadpoolTimer(flush_timer_, nullptr, 0, 0);
  // TRUE drops callbacks that are queued but not started. While the process is ending its other
  // threads are already gone, so a callback cut short would never finish and the wait is left out.
  if (!ProcessEnding()) WaitForThreadpoolTimerCallbacks(flush_timer_, TRUE);
  CloseThreadpoolTimer(flush_timer_);
  flush_timer_ = nullptr;
  flush_stop_.reset();
}

int64_t WinLogSystem::WallSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return UnixSecondsFromFileTime(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

void WinLogSystem::DebugOutput(const char16_t* text) { OutputDebugStringW(AsWide(text)); }

// `capacity` must be at least 1, since capacity - 1 would wrap at 0. When expansion fails, the
// text comes back unexpanded, cut to the same length.
std::u16string WinLogSystem::ExpandEnvironment(const std::u16string& text, size_t capacity) {
  DWORD need = ExpandEnvironmentStringsW(AsWide(text.c_str()), nullptr, 0);
  if (need == 0) return text.substr(0, capacity - 1);
  std::vector<wchar_t> out(need + 1);
  DWORD got = ExpandEnvironmentStringsW(AsWide(text.c_str()), out.data(), need + 1);
  // The environment can grow between the two calls; a result larger than the buffer means that
  // `out` was not filled properly.
  if (got == 0 || got > need + 1) return text.substr(0, capacity - 1);
  std::u16string result = AsU16(out.data());
  if (result.size() > capacity - 1) result.resize(capacity - 1);
  return result;
}

ILogFile* WinLogSystem::OpenFile(const char16_t* path, bool share_read, bool async,
                                 uint32_t* error) {
  // Appending is all the device does: without FILE_WRITE_DATA no write can
  // land anywhere but at the end. The reparse point itself is opened, not
  // what it points to.
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                (async ? FILE_FLAG_OVERLAPPED : 0);
  ScopedFile file(CreateFileW(AsWide(path), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              share_read ? FILE_SHARE_READ : 0, nullptr, OPEN_ALWAYS, flags,
                              nullptr));
  if (!file) {
    *error = GetLastError();
    return nullptr;
  }
  // A link planted at the log's path would have the installer write into
  // the file it names: only a regular disk file of one link is kept.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      info.nNumberOfLinks != 1) {
    LogTrace(u"日志文件不是单一链接的普通文件: ", path);
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  if (async) return new AsyncFile(file.release());
  return new SyncFile(file.release());
}

ILogPipe* WinLogSystem::ConnectPipe(const char16_t* full_name, uint32_t* error) {
  // The server learns who we are but may not act as us.
  ScopedFile pipe(CreateFileW(AsWide(full_name), FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                                  SECURITY_IDENTIFICATION,
                              nullptr));
  if (!pipe) {
    *error = GetLastError();
    return nullptr;
  }
  if (GetFileType(pipe.get()) != FILE_TYPE_PIPE) {
    *error = ERROR_BAD_PIPE;
    return nullptr;
  }
  return new PipeClient(pipe.release());
}

ILogSection* WinLogSystem::OpenSection(const char16_t* name, uint32_t size, Result* result) {
  auto section = std::make_unique<Section>();
  Result r = section->section.Open(AsWide(name), size);
  // Both 0 and 1 count as opened. `result` is written only for other codes, and the unique_ptr
  // then frees the section.
  if (r != 0 && r != 1) {
    *result = r;
    return nullptr;
  }
  return section.release();
}

void WinLogSystem::SetupClock(LogClockBase* base) {
  SetupSharedClock(&clock_section_, base);
  clock_reader_.Reset();
}

void WinLogSystem::ReadClock(const LogClockBase& base, int64_t* seconds, uint32_t* microseconds) {
  ClockSample now{};
  if (base.counter_frequency > 0) {
    // One counter read and arithmetic: no time-of-day call.
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    now.has_counter = true;
    now.counter = c.QuadPart;
    now.frequency = base.counter_frequency;
  } else {
    now = SampleClock();
  }
  clock_reader_.Read(base, now, seconds, microseconds);
}

bool WinLogSystem::AllocDepth() {
  // A second call keeps the slot that is already held.
  if (depth_slot_ == TLS_OUT_OF_INDEXES) depth_slot_ = TlsAlloc();
  return depth_slot_ != TLS_OUT_OF_INDEXES;
}

void WinLogSystem::FreeDepth() {
  if (depth_slot_ != TLS_OUT_OF_INDEXES) TlsFree(depth_slot_);
  depth_slot_ = TLS_OUT_OF_INDEXES;
}

uint32_t WinLogSystem::GetDepth() {
  if (depth_slot_ == TLS_OUT_OF_INDEXES) return 0;
  // The depth is stored in the pointer itself, so nothing has to be freed per thread; a thread
  // that never set it reads null, which is 0.
  return uint32_t(reinterpret_cast<uintptr_t>(TlsGetValue(depth_slot_)));
}

void WinLogSystem::SetDepth(uint32_t depth) {
  if (depth_slot_ != TLS_OUT_OF_INDEXES) {
    TlsSetValue(depth_slot_, reinterpret_cast<void*>(uintptr_t(depth)));
  }
}

bool WinLogSystem::OpenConfigKey(const char16_t* path, uint32_t* error) {
  HKEY key = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, AsWide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_QUERY_VALUE | KEY_NOTIFY, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) {
    *error = DWORD(r);
    return false;
  }
  key_.reset(key);
  // StartMonitor opens the key a second time by this path, to give the thread a handle of its own.
  key_path_ = AsWide(path);
  return true;
}

void WinLogSystem::CloseConfigKey() {
  // StopMonitor has to come before this, because it signals the thread through this event.
  stop_event_.reset();
  key_.reset();
  key_path_.clear();
}

bool WinLogSystem::ReadConfigValue(const char16_t* name, uint8_t* buffer, uint32_t capacity,
                                   uint32_t* bytes) {
  if (!key_) return false;
  DWORD size = capacity;
  // `size` goes in as the room and comes back as the value's size. No closing zero is added to the
  // text, so callers must go by `bytes`.
  LONG r = RegQueryValueExW(key_.get(), AsWide(name), nullptr, nullptr, buffer, &size);
  if (r == ERROR_MORE_DATA) {
    // A longer value is read whole and only its first bytes are used.
    std::vector<uint8_t> all(size);
    r = RegQueryValueExW(key_.get(), AsWide(name), nullptr, nullptr, all.data(), &size);
    if (r != ERROR_SUCCESS) return false;
    size = size < capacity ? size : capacity;
    CopyMemory(buffer, all.data(), size);
  } else if (r != ERROR_SUCCESS) {
    return false;
  }
  *bytes = size;
  return true;
}

bool WinLogSystem::StartMonitor(CLogController* controller) {
  auto context = std::make_unique<MonitorContext>();
  context->controller = controller;
  stop_event_.reset(NewEvent(false));
  HANDLE process = GetCurrentProcess();
  if (!stop_event_ ||
      !DuplicateHandle(process, stop_event_.get(), process, context->stop.put(), 0, FALSE,
                       DUPLICATE_SAME_ACCESS) ||
      RegOpenKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, KEY_NOTIFY, context->key.put()) !=
          ERROR_SUCCESS) {
    LogTraceError(u"创建监视线程失败");
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, MonitorThread, context.get(), 0, nullptr);
  if (!thread) {
    LogTraceError(u"创建监视线程失败");
    return false;
  }
  context.release();  // the thread owns it now
  monitor_thread_.reset(thread);
  return true;
}

void WinLogSystem::StopMonitor() {
  // Makes repeated calls harmless, such as the destructor's after an explicit stop.
  if (!monitor_thread_) return;
  LogTrace(u"关闭监控线程");
  SetEvent(stop_event_.get());
  if (WaitForSingleObject(monitor_thread_.get(), 5000) == WAIT_TIMEOUT) {
    LogTrace(u"监控线程等待超时");
  }
  DWORD code = 0;
  GetExitCodeThread(monitor_thread_.get(), &code);
  monitor_thread_.reset();
}

bool WinLogSystem::MonitorRunning() {
  // A thread handle becomes signaled when the thread ends, so a zero wait that times out means it
  // still runs.
  return monitor_thread_ && WaitForSingleObject(monitor_thread_.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace pvx::log
