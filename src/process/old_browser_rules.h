// How an old browser is made to quit before an upgrade (QuitOldFlarn): its
// doctor told to close through the program of the install directory, the
// relaunch texts handed to its status-tray window, every process named
// Flarn.exe ended. OS-free, over the OldBrowserSystem seam.
//
// The install directory comes from the per-user uninstall key, which any
// program of the user may write. An elevated installer therefore starts
// the program found there only when it lies in a per-machine program
// folder, which only administrators can write; otherwise it skips that
// step, says why in the log, and goes on.
//
// Error convention: nothing is reported to the caller; every step that
// cannot be done is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/browser_rules.h"
#include "process/process_platform.h"

namespace pvx::process {

// How long the started doctor-kill program, each ended process, and the
// browser after the copy-data message and at the end are given.
inline constexpr uint32_t kOldDoctorKillWaitMs = 3000;
inline constexpr uint32_t kOldAfterCopyDataMs = 500;
inline constexpr uint32_t kOldTerminationWaitMs = 2000;
inline constexpr uint32_t kOldFinalPauseMs = 500;

class OldBrowserSystem {
 public:
  // A top-level window of the status-tray class, in the system's order, and
  // the image of its process: the full path, or the file name alone when
  // the path cannot be read, or empty when neither can.
  struct TrayWindow {
    WindowRef window;
    std::u16string image;
  };

  virtual ~OldBrowserSystem() = default;
  // True when the installer runs elevated.
  virtual bool Elevated() = 0;
  // "InstallDir" of the per-user uninstall key; empty when the key or the
  // value cannot be read or it holds more than 259 units.
  virtual std::u16string InstallDir() = 0;
  // The full path of `path` as the system resolves it against the current
  // directory; nullopt on failure.
  virtual std::optional<std::u16string> FullPath(std::u16string_view path) = 0;
  // The per-machine program folders; those that cannot be obtained are left
  // out.
  virtual std::vector<std::u16string> MachineProgramFolders() = 0;
  // Starts `command_line` (the program named by `application`, or by the
  // line's first token when `application` is empty), not inheriting
  // handles, and waits up to `wait_ms` for it to end.
  virtual void StartAndWait(std::u16string_view application, std::u16string_view command_line,
                            uint32_t wait_ms) = 0;
  virtual std::vector<TrayWindow> TrayWindows() = 0;
  // Sends the copy-data record (data word 0) with a bounded wait; false
  // when the window did not answer.
  virtual bool SendCopyData(WindowRef window, std::u16string_view payload) = 0;
  // All entries of a fresh process snapshot; false when none can be taken.
  virtual bool Snapshot(std::vector<ProcessPlatform::SnapshotEntry>* entries) = 0;
  virtual void TerminateAndWait(uint32_t pid, uint32_t wait_ms) = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // One line for the installer's log.
  virtual void Log(std::u16string_view text) = 0;
};

// True when `path` lies strictly inside `folder`: every component of
// `folder` (separated by '\'; a trailing '\' ignored) equals the path's
// component at that place, whole and A-Z folded, and the path has more
// components. A path that still holds a ".." component lies nowhere.
bool LiesInsideFolder(std::u16string_view path, std::u16string_view folder);

// The status-tray window to hand the relaunch texts to: the one whose
// process runs `browser_program` (the install directory's Flarn.exe as a
// full path; empty when unknown), else the first whose process's file name
// is flarn.exe (A-Z folded); 0 when none belongs to the browser.
WindowRef BrowserTrayWindow(const std::vector<OldBrowserSystem::TrayWindow>& trays,
                            std::u16string_view browser_program);

// The whole QuitOldFlarn sequence.
void QuitOldBrowser(OldBrowserSystem& system);

}  // namespace pvx::process
