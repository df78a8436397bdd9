// Costs of a log statement: one accepted into the file device (line built,
// buffered, the file written only when the buffer fills) and one that no
// device wants (one lock and the filter, no formatting). The counters show
// heap allocations and file writes per statement; the file is a real
// temporary file, written once per filled buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "log/controller.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// The replaced global allocation functions themselves pair new with free,
// which the compiler cannot tell from a mismatch.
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

// A real (temporary) file that counts the writes it receives.
class CountingFile final : public ILogFile {
 public:
  explicit CountingFile(uint64_t* writes) : writes_(writes), file_(std::tmpfile()) {}
  ~CountingFile() override {
    if (file_) std::fclose(file_);
  }
  uint64_t Size() override { return 0; }
  bool Write(const uint8_t* data, uint32_t n, uint32_t*) override {
    ++*writes_;
    if (file_) {
      std::fwrite(data, 1, n, file_);
      std::fflush(file_);
    }
    return true;
  }
  void WaitIdle() override {}

 private:
  uint64_t* writes_;
  FILE* file_;
};

class BenchSystem final : public ILogSystem {
 public:
  uint64_t file_writes = 0;
  int64_t seconds = 1405062245;
  uint32_t micro = 0;

  uint32_t ProcessId() override { return 0x1a2b; }
  uint32_t ThreadId() override { return 0x10; }
  int64_t WallSeconds() override { return seconds; }
  void DebugOutput(const char16_t*) override {}
  std::u16string ExpandEnvironment(const std::u16string& t, size_t) override { return t; }
  ILogFile* OpenFile(const char16_t*, bool, bool, uint32_t*) override {
    return new CountingFile(&file_writes);
  }
  ILogPipe* ConnectPipe(const char16_t*, uint32_t* e) override {
    *e = 2;
    return nullptr;
  }
  ILogSection* OpenSection(const char16_t*, uint32_t, Result* r) override {
    *r = kNoSection;
    return nullptr;
  }
  void SetupClock(LogClockBase* base) override { *base = LogClockBase{}; }
  // A clock that moves one microsecond per statement, so the second
  // changes once in a million statements.
  void ReadClock(const LogClockBase&, int64_t* s, uint32_t* us) override {
    if (++micro == 1000000) micro = 0, ++seconds;
    *s = seconds;
    *us = micro;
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
};

const char16_t kText[] = u"Copying files to the installation folder: 137 of 2048 done";

void BM_AcceptedIntoFile(benchmark::State& state) {
  BenchSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  controller.AddOutputDevice(u"setuplog", kDeviceFile, u"enable:true path:bench.log");
  uint64_t allocations = g_allocations.load();
  uint64_t writes = system.file_writes;
  for (auto _ : state) {
    // What LogFormat does around its formatting.
    if (controller.IsLogEnabled(5, u"setup;")) controller.Log(5, u"setup;", kText);
  }
  double n = double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/stmt"] = double(g_allocations.load() - allocations) / n;
  state.counters["writes/stmt"] = double(system.file_writes - writes) / n;
  controller.UnInit();
}
BENCHMARK(BM_AcceptedIntoFile);

void BM_FilteredOut(benchmark::State& state) {
  BenchSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  controller.AddOutputDevice(u"setuplog", kDeviceFile,
                             u"enable:true path:bench.log filter:'level>10 && tag=setup'");
  controller.AddOutputDevice(u"pipe", kDevicePipe, u"enable:false");
  uint64_t allocations = g_allocations.load();
  uint64_t writes = system.file_writes;
  for (auto _ : state) {
    if (controller.IsLogEnabled(5, u"setup;")) controller.Log(5, u"setup;", kText);
  }
  double n = double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/stmt"] = double(g_allocations.load() - allocations) / n;
  state.counters["writes/stmt"] = double(system.file_writes - writes) / n;
  controller.UnInit();
}
BENCHMARK(BM_FilteredOut);

}  // namespace
