// The old browser's shutdown for an upgrade.
#include "process/old_browser_rules.h"

#include "base/text.h"

namespace pvx::process {

namespace {

// The components of a path separated by '\', a trailing '\' ignored.
std::vector<std::u16string_view> Components(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t end = path.find(u'\\', start);
    parts.push_back(path.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::u16string_view FileName(std::u16string_view path) {
  size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Starts "<dir>\Flarn.exe" --kill-from-doctor. An elevated installer
// starts exactly the checked full path, so that nothing in the line (a
// quote in the directory, say) can make the system pick another program.
void StartDoctorKill(OldBrowserSystem& system, const std::u16string& install_dir,
                     const std::optional<std::u16string>& program) {
  std::u16string line = OldBrowserKillCommandLine(install_dir);
  if (!system.Elevated()) {
    system.StartAndWait(u"", line, kOldDoctorKillWaitMs);
    return;
  }
  if (program) {
    for (const std::u16string& folder : system.MachineProgramFolders()) {
      if (LiesInsideFolder(*program, folder)) {
        system.StartAndWait(*program, line, kOldDoctorKillWaitMs);
        return;
      }
    }
  }
  system.Log(u"QuitOldFlarn: not starting " + (program ? *program : install_dir + u"\\Flarn.exe") +
             u" --kill-from-doctor: an elevated installer starts the per-user install "
             u"directory's program only from a per-machine program folder");
}

}  // namespace

bool LiesInsideFolder(std::u16string_view path, std::u16string_view folder) {
  std::vector<std::u16string_view> inner = Components(path);
  std::vector<std::u16string_view> outer = Components(folder);
  if (folder.empty() || inner.size() <= outer.size()) return false;
  for (std::u16string_view part : inner)
    if (part == u"..") return false;
  for (size_t i = 0; i < outer.size(); ++i)
    if (!EqualsFoldAZ(inner[i], outer[i])) return false;
  return true;
}

WindowRef BrowserTrayWindow(const std::vector<OldBrowserSystem::TrayWindow>& trays,
                            std::u16string_view browser_program) {
  if (!browser_program.empty()) {
    for (const auto& tray : trays)
      if (EqualsFoldAZ(tray.image, browser_program)) return tray.window;
  }
  for (const auto& tray : trays)
    if (EqualsFoldAZ(FileName(tray.image), u"flarn.exe")) return tray.window;
  return 0;
}

void QuitOldBrowser(OldBrowserSystem& system) {
  std::u16string install_dir = system.InstallDir();
  // Without a known directory there is no program of ours to start.
  std::u16string browser_program;
  if (!install_dir.empty()) {
    std::optional<std::u16string> program = system.FullPath(install_dir + u"\\Flarn.exe");
    StartDoctorKill(system, install_dir, program);
    browser_program = program.value_or(u"");
  }

  WindowRef tray = BrowserTrayWindow(system.TrayWindows(), browser_program);
  if (tray != 0) {
    // The pause gives the browser time to act on the texts it took; one
    // that did not answer in time is ended with the others below.
    if (system.SendCopyData(tray, OldBrowserRelaunchPayload(install_dir)))
      system.Sleep(kOldAfterCopyDataMs);
  }

  std::vector<ProcessPlatform::SnapshotEntry> entries;
  if (system.Snapshot(&entries)) {
    for (const auto& entry : entries)
      if (EqualsFoldAZ(entry.exe_file, u"Flarn.exe"))
        system.TerminateAndWait(entry.pid, kOldTerminationWaitMs);
  }
  system.Sleep(kOldFinalPauseMs);
}

}  // namespace pvx::process
