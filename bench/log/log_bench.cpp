// Costs of a log statement against spdlog in the same run, in pairs named
// BM_<Pair>_Ours / BM_<Pair>_Peer:
// - AcceptedFile: one statement accepted into the file device (clock read,
//   line built, buffered; the file written once per full buffer) against
//   spdlog writing the same bytes: its pattern formatter with our exact
//   line (the process and thread ids and the level as literal text) into
//   a file sink of spdlog's own parts (base_sink, file_helper) that writes
//   each line as UTF-16LE, as our file holds it. Our text comes as
//   WriteLog gives it: as it stands, with its length.
//   BM_AcceptedFile_Floor is what such a statement cannot do without, in
//   the same run: an uncontended recursive lock, the clock read, and the
//   line's bytes (made once) copied into a buffer of the file device's
//   size, written when full as the device writes it.
// - FilteredOut: one statement that no device wants (ours: the relaxed read
//   of the lowest wanted level; spdlog: its level check).
// Before timing, both sides write the same records at the same instant and
// their lines are compared (ours UTF-16LE, spdlog's UTF-8: same text). The
// counters give, per statement, heap allocations, write system calls (from
// /proc/self/io) and the thread's processor time split into user space
// (user_ns) and the kernel (sys_ns: the file writes), for both sides alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "log/clock.h"
#include "log/controller.h"
#include "log/devices_file.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// The replaced global allocation functions themselves pair new with free,
// which the compiler cannot tell from a mismatch. spdlog's library
// allocates through them too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace pvx::log;

// Write system calls of this process so far.
uint64_t WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return 0;
}

// Files go beside the benchmark program, inside the build folder.
std::string BuildPath(const std::string& name) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string("./x");
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

// A real file, appended with write(2).
class PosixFile final : public ILogFile {
 public:
  explicit PosixFile(const std::string& path)
      : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }
  uint64_t Size() override { return 0; }
  bool Write(const uint8_t* data, uint32_t n, uint32_t* error) override {
    if (fd_ >= 0 && write(fd_, data, n) == ssize_t(n)) return true;
    *error = 5;
    return false;
  }
  void WaitIdle() override {}

 private:
  int fd_;
};

int64_t MonotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The real clock path: a monotonic counter of 10^9 counts per second read
// through ClockReader, as the DLL reads its performance counter. With
// `fixed` set it stays at that instant (for the comparison of lines).
class BenchSystem final : public ILogSystem {
 public:
  std::string path;
  int64_t fixed_seconds = -1;
  uint32_t fixed_microseconds = 0;

  uint32_t ProcessId() override { return 0x1a2b; }
  uint32_t ThreadId() override { return 0x10; }
  bool Elevated() override { return true; }
  int64_t WallSeconds() override { return int64_t(time(nullptr)); }
  void DebugOutput(const char16_t*) override {}
  std::u16string ExpandEnvironment(const std::u16string& t, size_t) override { return t; }
  ILogFile* OpenFile(const char16_t*, bool, bool, uint32_t*) override {
    return new PosixFile(path);
  }
  ILogPipe* ConnectPipe(const char16_t*, uint32_t* e) override {
    *e = 2;
    return nullptr;
  }
  ILogSection* OpenSection(const char16_t*, uint32_t, Result* r) override {
    *r = kNoSection;
    return nullptr;
  }
  void SetupClock(LogClockBase* base) override {
    *base = FreshClockBase({int64_t(time(nullptr)), true, MonotonicNanoseconds(), 1000000000, 0});
    reader_.Reset();
  }
  void ReadClock(const LogClockBase& base, int64_t* s, uint32_t* us) override {
    if (fixed_seconds >= 0) {
      *s = fixed_seconds;
      *us = fixed_microseconds;
      return;
    }
    reader_.Read(base, {0, true, MonotonicNanoseconds(), 1000000000, 0}, s, us);
  }
  bool AllocDepth() override { return true; }
  void FreeDepth() override {}
  uint32_t GetDepth() override { return 0; }
  void SetDepth(uint32_t) override {}
  bool OpenConfigKey(const char16_t*, uint32_t*) override { return false; }
  void CloseConfigKey() override {}
  bool HasConfigKey() override { return false; }
  bool ReadConfigValue(const char16_t*, uint8_t*, uint32_t, uint32_t*) override { return false; }
  bool StartMonitor(CLogController*) override { return false; }
  void StopMonitor() override {}
  bool MonitorRunning() override { return false; }

 private:
  ClockReader reader_;
};

const char16_t kText[] = u"Copying files to the installation folder: 137 of 2048 done";
const char kNarrowText[] = "Copying files to the installation folder: 137 of 2048 done";
// WriteLog's source: the installer's text as it stands, its length known.
const char16_t* GiveText(void*, size_t* length) {
  *length = sizeof kText / sizeof kText[0] - 1;
  return kText;
}

// spdlog's single-threaded file sink, writing UTF-16LE: the file begins
// with the byte-order mark and each formatted line is widened unit by unit
// (the bench's lines are ASCII, which SameLines checks byte for byte).
class Utf16FileSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  explicit Utf16FileSink(const std::string& path) {
    file_.open(path, true);
    spdlog::memory_buf_t mark;
    mark.push_back(char(0xFF));
    mark.push_back(char(0xFE));
    file_.write(mark);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    spdlog::memory_buf_t wide;
    wide.resize(formatted.size() * 2);
    for (size_t i = 0; i < formatted.size(); ++i) {
      wide[2 * i] = formatted[i];
      wide[2 * i + 1] = 0;
    }
    file_.write(wide);
  }
  void flush_() override { file_.flush(); }

 private:
  spdlog::details::file_helper file_;
};

// Our line layout with the ids and the level as literal text; the time
// is UTC, so the peer is handed the UTC+8 instant to print.
std::unique_ptr<spdlog::logger> PeerLogger(const std::string& path) {
  auto sink = std::make_shared<Utf16FileSink>(path);
  auto logger = std::make_unique<spdlog::logger>("bench", sink);
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y-%m-%d %H:%M:%S.%f 05 [1a2b:10] {setup;} %v", spdlog::pattern_time_type::utc, "\n"));
  return logger;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One statement's line as the file holds it (UTF-16LE), for the floor.
std::string g_line;

// Both sides write the same three records at one instant; the files must
// be equal byte for byte, else the timings compare different work.
bool SameLines() {
  const int64_t instant = 1405062245;  // 2014-07-11 15:04:05 in UTC+8
  const uint32_t micro = 5;
  std::string ours_path = BuildPath("bench_log_same_ours.log");
  std::string peer_path = BuildPath("bench_log_same_peer.log");
  {
    BenchSystem system;
    system.path = ours_path;
    system.fixed_seconds = instant;
    system.fixed_microseconds = micro;
    CLogController controller(&system);
    controller.Init(u"");
    controller.AddOutputDevice(u"setuplog", kDeviceFile, u"enable:true path:same.log");
    for (int i = 0; i < 3; ++i) controller.LogIfWanted(5, u"setup;", GiveText, nullptr);
    controller.UnInit();
  }
  {
    auto logger = PeerLogger(peer_path);
    auto at = std::chrono::system_clock::time_point(std::chrono::seconds(instant + 8 * 3600) +
                                                    std::chrono::microseconds(micro));
    for (int i = 0; i < 3; ++i) {
      logger->log(at, spdlog::source_loc{}, spdlog::level::info, kNarrowText);
    }
    logger->flush();
  }
  std::string ours = ReadFile(ours_path), peer = ReadFile(peer_path);
  if (ours.size() < 2 || uint8_t(ours[0]) != 0xFF || uint8_t(ours[1]) != 0xFE) return false;
  if (ours != peer || (ours.size() - 2) % 3 != 0) {
    std::fprintf(stderr, "the two files differ (%zu and %zu bytes)\n", ours.size(), peer.size());
    return false;
  }
  g_line = ours.substr(2, (ours.size() - 2) / 3);
  return true;
}

const bool g_same = SameLines();

// An installer always has more than one thread (the log's own flush timer
// runs on a pool thread, and the host has its window thread), so every
// lock in it takes the atomic path. A process of one thread would give the
// floor's mutex the C library's single-thread path instead, a compare and
// exchange without its lock prefix: 3.6 ns for the pair against 11 ns with
// a second thread alive, while ours is atomic whatever the process.
const bool g_second_thread = [] {
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
  return true;
}();

// User and system processor time of this thread so far, in nanoseconds.
void ThreadTimes(double* user, double* system) {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  *user = double(u.ru_utime.tv_sec) * 1e9 + double(u.ru_utime.tv_usec) * 1e3;
  *system = double(u.ru_stime.tv_sec) * 1e9 + double(u.ru_stime.tv_usec) * 1e3;
}

// What a side used before its loop.
struct Start {
  uint64_t allocations = g_allocations.load();
  uint64_t writes = WriteCalls();
  double user = 0, system = 0;
  Start() { ThreadTimes(&user, &system); }
};

// Per statement: heap allocations, write calls, and the split of the
// processor time between user space and the kernel (the file writes).
void Counters(benchmark::State& state, const Start& start) {
  double n = double(state.iterations());
  double user = 0, system = 0;
  ThreadTimes(&user, &system);
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/stmt"] = double(g_allocations.load() - start.allocations) / n;
  state.counters["writes/stmt"] = double(WriteCalls() - start.writes) / n;
  state.counters["user_ns"] = (user - start.user) / n;
  state.counters["sys_ns"] = (system - start.system) / n;
}

void BM_AcceptedFile_Ours(benchmark::State& state) {
  if (!g_same) return state.SkipWithError("the two sides write different lines");
  BenchSystem system;
  system.path = BuildPath("bench_log_ours.log");
  CLogController controller(&system);
  controller.Init(u"");
  controller.AddOutputDevice(u"setuplog", kDeviceFile, u"enable:true path:bench.log");
  controller.AddOutputDevice(u"pipe", kDevicePipe, u"enable:false");
  Start start;
  for (auto _ : state) {
    // What LogFormat does, the text given as it stands.
    controller.LogIfWanted(5, u"setup;", GiveText, nullptr);
  }
  Counters(state, start);
  controller.UnInit();
}
BENCHMARK(BM_AcceptedFile_Ours);

void BM_AcceptedFile_Peer(benchmark::State& state) {
  if (!g_same) return state.SkipWithError("the two sides write different lines");
  auto logger = PeerLogger(BuildPath("bench_log_peer.log"));
  Start start;
  for (auto _ : state) logger->log(spdlog::level::info, kNarrowText);
  Counters(state, start);
  logger->flush();
}
BENCHMARK(BM_AcceptedFile_Peer);

void BM_AcceptedFile_Floor(benchmark::State& state) {
  if (!g_same) return state.SkipWithError("the two sides write different lines");
  constexpr uint32_t kBufferSize = 1000000;  // the file device's default
  PosixFile file(BuildPath("bench_log_floor.log"));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBufferSize]);
  const auto* line = reinterpret_cast<const uint8_t*>(g_line.data());
  const auto n = uint32_t(g_line.size());
  uint32_t buffered = 0;
  std::recursive_mutex lock;
  Start start;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    int64_t now = MonotonicNanoseconds();
    benchmark::DoNotOptimize(now);
    if (buffered + n >= kBufferSize) {
      uint32_t error = 0;
      file.Write(buffer.get(), buffered, &error);
      buffered = 0;
    }
    std::memcpy(buffer.get() + buffered, line, n);
    buffered += n;
    benchmark::ClobberMemory();
  }
  Counters(state, start);
}
BENCHMARK(BM_AcceptedFile_Floor);

// The part of an accepted statement the floor leaves out: its line built
// from the record (the same record as the statement's, in a second that
// does not change), into a line buffer.
void BM_AcceptedFile_LineOnly(benchmark::State& state) {
  LineBuilder builder;
  LogRecord r{};
  r.seconds = 1405062245;
  r.microseconds = 5;
  r.level = 5;
  r.tag = u"setup;";
  r.text = kText;
  r.text_length = sizeof kText / sizeof kText[0] - 1;
  r.thread_id = 0x10;
  r.process_id = 0x1a2b;
  r.source = u"";
  static char16_t out[kLineCapacity];
  for (auto _ : state) {
    r.microseconds = (r.microseconds + 1) % 1000000;
    benchmark::DoNotOptimize(builder.BuildInto(r, out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcceptedFile_LineOnly);

void BM_FilteredOut_Ours(benchmark::State& state) {
  BenchSystem system;
  system.path = BuildPath("bench_log_ours_filtered.log");
  CLogController controller(&system);
  controller.Init(u"");
  controller.AddOutputDevice(u"setuplog", kDeviceFile,
                             u"enable:true path:bench.log filter:'level>10 && tag=setup'");
  controller.AddOutputDevice(u"pipe", kDevicePipe, u"enable:false");
  Start start;
  for (auto _ : state) controller.LogIfWanted(5, u"setup;", GiveText, nullptr);
  Counters(state, start);
  controller.UnInit();
}
BENCHMARK(BM_FilteredOut_Ours);

void BM_FilteredOut_Peer(benchmark::State& state) {
  auto logger = PeerLogger(BuildPath("bench_log_peer_filtered.log"));
  logger->set_level(spdlog::level::err);
  Start start;
  for (auto _ : state) logger->log(spdlog::level::info, kNarrowText);
  Counters(state, start);
}
BENCHMARK(BM_FilteredOut_Peer);

}  // namespace
