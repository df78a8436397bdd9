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
#include <string_view>
#include <type_traits>
#include <utility>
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

// One entry of a process snapshot, valid while the visitor runs.
struct SnapshotEntryView {
  uint32_t pid;
  std::u16string_view exe_file;  // as the snapshot gives it
};

// A borrowed callable visit(entry) -> bool (true: stop the walk). It holds
// no copy of the callable, so it costs no allocation per walk.
class SnapshotVisitor {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<F, SnapshotVisitor>>>
  SnapshotVisitor(F& f)  // NOLINT(google-explicit-constructor): made from a lambda at each call
      : target_(&f),
        call_([](void* t, const SnapshotEntryView& e) { return bool((*static_cast<F*>(t))(e)); }) {}
  bool operator()(const SnapshotEntryView& e) const { return call_(target_, e); }

 private:
  void* target_;
  bool (*call_)(void*, const SnapshotEntryView&);
};

// Who the installer runs as, against the interactive desktop.
enum class DesktopContext {
  kDesktopUser,   // the account of the desktop shell's process, outside session 0
  kSessionZero,   // the services' session: no user's desktop there
  kNoShell,       // no shell window whose account could be compared
  kOtherAccount,  // the shell runs as another account (another user or administrator)
  kUnknown,       // the session or the shell's account cannot be read
};

// What the system says of the desktop, for ClassifyDesktopContext.
struct DesktopFacts {
  enum class Owner { kNoWindow, kSameAccount, kOtherAccount, kUnreadable };
  std::optional<uint32_t> session;  // this process's session; nullopt: unknown
  Owner shell = Owner::kNoWindow;    // the shell window's process account
  Owner desktop = Owner::kNoWindow;  // the desktop window's process account
  bool service_account = false;      // this process runs as SYSTEM or a service account
};

class ProcessPlatform {
 public:
  struct SnapshotEntry {
    uint32_t pid;
    std::u16string exe_file;  // as the snapshot gives it
  };

  virtual ~ProcessPlatform() = default;

  // Visits the entries of a fresh process snapshot in snapshot order until
  // the visitor says stop; false when no snapshot can be taken or it has
  // no first entry.
  virtual bool WalkSnapshot(SnapshotVisitor visit) = 0;

  // All entries of a fresh snapshot, copied (for callers that visit every
  // entry and act on each); false as WalkSnapshot.
  bool Snapshot(std::vector<SnapshotEntry>* entries) {
    entries->clear();
    auto copy = [entries](const SnapshotEntryView& e) {
      entries->push_back({e.pid, std::u16string(e.exe_file)});
      return false;
    };
    return WalkSnapshot(copy);
  }

  // The full image path, read through limited query rights into 260 units;
  // empty when the process cannot be opened or the path not read.
  virtual std::u16string ImagePath(uint32_t pid) = 0;
  // The main-module path of a process opened with query and read-memory
  // rights, read into 260 units: nullopt when it cannot be opened, empty
  // text when it opened but the path cannot be read.
  virtual std::optional<std::u16string> ModulePath(uint32_t pid) = 0;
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

  // This process's session and account against the desktop shell's, read
  // afresh (the shell may have restarted since the last call).
  virtual DesktopFacts ReadDesktopFacts() = 0;
  // One line in the installer's log (dropped when the log is off).
  virtual void Note(std::u16string_view text) = 0;
};

}  // namespace pvx::process
