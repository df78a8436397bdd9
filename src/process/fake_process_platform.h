// A process table, a clock that moves only when slept, a desktop as the
// test describes it and a log of notes: the system of the native tests of
// the process, browser and launch rules.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "process/process_platform.h"

namespace pvx::process {

class FakeProcessPlatform final : public ProcessPlatform {
 public:
  struct Process {
    uint32_t pid;
    std::u16string exe_file;               // snapshot name
    std::optional<std::u16string> module;  // nullopt: cannot be opened for query
    std::u16string image_path;             // full image path (limited query)
    std::u16string device_image;           // device-form image (wait)
    bool openable_for_wait = true;
    bool ends_within_wait = true;
  };

  std::vector<Process> processes;
  bool snapshot_fails = false;
  uint32_t ticks = 0;
  int sleeps = 0;
  // Ends the named process after this many sleeps (-1: never).
  int ends_after_sleeps = -1;
  // The desktop as the system would describe it; the desktop user's by
  // default.
  DesktopFacts desktop = {1u, DesktopFacts::Owner::kSameAccount, DesktopFacts::Owner::kNoWindow,
                          false};
  std::vector<uint32_t> terminated;
  std::vector<uint32_t> image_path_asked;
  std::vector<uint32_t> module_path_asked;
  std::vector<uint32_t> waited_on;
  std::vector<size_t> enum_capacities;
  size_t entries_visited = 0;  // over every walk
  std::vector<std::u16string> notes;

  bool WalkSnapshot(SnapshotVisitor visit) override {
    if (snapshot_fails || processes.empty()) return false;
    for (const auto& p : processes) {
      ++entries_visited;
      if (visit({p.pid, p.exe_file})) break;
    }
    return true;
  }
  std::u16string ImagePath(uint32_t pid) override {
    image_path_asked.push_back(pid);
    return Find(pid)->image_path;
  }
  std::optional<std::u16string> ModulePath(uint32_t pid) override {
    module_path_asked.push_back(pid);
    return Find(pid)->module;
  }
  void TerminateAndWait(uint32_t pid, uint32_t wait_ms) override {
    EXPECT_EQ(wait_ms, 5000u);
    terminated.push_back(pid);
  }
  size_t EnumProcessIds(uint32_t* ids, size_t capacity) override {
    enum_capacities.push_back(capacity);
    size_t n = std::min(capacity, processes.size());
    for (size_t i = 0; i < n; ++i) ids[i] = processes[i].pid;
    return n;
  }
  std::unique_ptr<WaitableProcess> OpenForWait(uint32_t pid) override {
    Process* p = Find(pid);
    if (!p->openable_for_wait) return nullptr;
    struct W final : WaitableProcess {
      FakeProcessPlatform* sys;
      Process* p;
      std::u16string ImageFileName() override { return p->device_image; }
      bool WaitTimedOut(uint32_t ms) override {
        sys->waited_on.push_back(p->pid);
        return ms == 0 || !p->ends_within_wait;
      }
    };
    auto w = std::make_unique<W>();
    w->sys = this;
    w->p = p;
    return w;
  }
  uint32_t TickCount() override { return ticks; }
  void Sleep(uint32_t ms) override {
    ++sleeps;
    ticks += ms;
    if (ends_after_sleeps >= 0 && sleeps >= ends_after_sleeps) processes.clear();
  }
  DesktopFacts ReadDesktopFacts() override { return desktop; }
  void Note(std::u16string_view text) override { notes.emplace_back(text); }

  Process* Find(uint32_t pid) {
    for (auto& p : processes)
      if (p.pid == pid) return &p;
    ADD_FAILURE() << "unknown pid " << pid;
    return &processes.front();
  }
};

// Desktops the installer is not the user of, one of each kind.
inline DesktopFacts SessionZeroDesktop() {
  return {0u, DesktopFacts::Owner::kNoWindow, DesktopFacts::Owner::kOtherAccount, true};
}
inline DesktopFacts OtherAccountDesktop() {
  return {1u, DesktopFacts::Owner::kOtherAccount, DesktopFacts::Owner::kNoWindow, false};
}

}  // namespace pvx::process
