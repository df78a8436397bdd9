#include "process/old_browser_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"

namespace pvx::process {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Tray = OldBrowserSystem::TrayWindow;

TEST(LiesInsideFolderTest, WholeComponentsFoldedAZ) {
  struct Case {
    std::u16string path, folder;
    bool inside;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\Flarn\\Flarn.exe", u"C:\\Program Files", true},
      {u"c:\\PROGRAM FILES\\flarn\\Flarn.exe", u"C:\\Program Files\\", true},
      {u"C:\\Program Files\\Flarn.exe", u"C:\\Program Files", true},
      // A longer name that begins with the folder's is another folder.
      {u"C:\\Program Files (x86)\\Flarn\\Flarn.exe", u"C:\\Program Files", false},
      {u"C:\\Program FilesX\\Flarn.exe", u"C:\\Program Files", false},
      // The folder itself, and paths that leave it again.
      {u"C:\\Program Files", u"C:\\Program Files", false},
      {u"C:\\Program Files\\", u"C:\\Program Files", false},
      {u"C:\\Program Files\\..\\Users\\ann\\Flarn.exe", u"C:\\Program Files", false},
      {u"C:\\Program Files\\Flarn\\..", u"C:\\Program Files", false},
      // Other spellings of a path are not resolved here: they lie nowhere.
      {u"\\\\?\\C:\\Program Files\\Flarn.exe", u"C:\\Program Files", false},
      {u"C:\\\\Program Files\\Flarn.exe", u"C:\\Program Files", false},
      {u"C:\\Program Files:x\\Flarn.exe", u"C:\\Program Files", false},
      // Only A-Z fold.
      {u"C:\\\u00c4pps\\Flarn.exe", u"C:\\\u00e4pps", false},
      // A folder that could not be obtained holds nothing.
      {u"C:\\Program Files\\Flarn.exe", u"", false},
      {u"\\Flarn.exe", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path) + " in " + Utf16ToUtf8(c.folder));
    EXPECT_EQ(LiesInsideFolder(c.path, c.folder), c.inside);
  }
}

TEST(BrowserTrayWindowTest, TheBrowsersWindowNotTheFirstOne) {
  struct Case {
    const char* name;
    std::vector<Tray> trays;
    std::u16string program;
    WindowRef want;
  };
  const Case cases[] = {
      {"another program's window comes first",
       {{1, u"C:\\Tools\\other.exe"}, {2, u"D:\\Any\\FLARN.EXE"}},
       u"",
       2},
      {"the install directory's browser before another copy",
       {{1, u"D:\\Copy\\Flarn.exe"}, {2, u"C:\\Program Files\\Flarn\\Flarn.exe"}},
       u"c:\\program files\\flarn\\flarn.exe",
       2},
      {"the install directory's browser is not running",
       {{1, u"C:\\Tools\\other.exe"}, {2, u"D:\\Copy\\flarn.exe"}},
       u"C:\\Program Files\\Flarn\\Flarn.exe",
       2},
      {"a file name alone", {{1, u""}, {2, u"Flarn.exe"}}, u"", 2},
      {"no window of the browser",
       {{1, u"C:\\x\\Flarn.exe.exe"}, {2, u""}, {3, u"C:\\Flarn.exe\\other.exe"}},
       u"",
       0},
      {"no window at all", {}, u"C:\\Program Files\\Flarn\\Flarn.exe", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BrowserTrayWindow(c.trays, c.program), c.want);
  }
}

// A system that records every step as a line of text. Full paths are the
// paths themselves unless `full_paths` names another answer.
class FakeOldBrowser final : public OldBrowserSystem {
 public:
  bool elevated = false;
  std::u16string install_dir;
  std::map<std::u16string, std::optional<std::u16string>> full_paths;
  std::vector<std::u16string> machine_folders = {u"C:\\Program Files",
                                                 u"C:\\Program Files (x86)"};
  std::vector<Tray> trays;
  bool tray_answers = true;
  bool snapshot = true;
  std::vector<ProcessPlatform::SnapshotEntry> processes;
  std::vector<std::string> calls;
  std::vector<std::u16string> payloads;
  std::vector<std::u16string> log;

  bool Elevated() override { return elevated; }
  std::u16string InstallDir() override { return install_dir; }
  std::optional<std::u16string> FullPath(std::u16string_view path) override {
    auto it = full_paths.find(std::u16string(path));
    return it == full_paths.end() ? std::optional<std::u16string>(path) : it->second;
  }
  std::vector<std::u16string> MachineProgramFolders() override { return machine_folders; }
  void StartAndWait(std::u16string_view application, std::u16string_view line,
                    uint32_t ms) override {
    calls.push_back("start [" + Utf16ToUtf8(application) + "] " + Utf16ToUtf8(line) + " " +
                    std::to_string(ms));
  }
  std::vector<Tray> TrayWindows() override { return trays; }
  bool SendCopyData(WindowRef window, std::u16string_view payload) override {
    calls.push_back("copydata " + std::to_string(window));
    payloads.emplace_back(payload);
    return tray_answers;
  }
  bool Snapshot(std::vector<ProcessPlatform::SnapshotEntry>* entries) override {
    *entries = processes;
    return snapshot;
  }
  void TerminateAndWait(uint32_t pid, uint32_t ms) override {
    calls.push_back("end " + std::to_string(pid) + " " + std::to_string(ms));
  }
  void Sleep(uint32_t ms) override { calls.push_back("sleep " + std::to_string(ms)); }
  void Log(std::u16string_view text) override { log.emplace_back(text); }
};

TEST(QuitOldBrowserTest, UnelevatedStartsTheDirectorysProgramThenAsksAndEnds) {
  FakeOldBrowser system;
  system.install_dir = u"D:\\App";
  system.trays = {{7, u"C:\\Tools\\other.exe"}, {8, u"D:\\App\\Flarn.exe"}};
  system.processes = {{10, u"flarn.exe"}, {11, u"other.exe"}, {12, u"FLARN.EXE"},
                      {13, u"Flarn.exe.exe"}};
  QuitOldBrowser(system);
  // The program as the key names it, found by the system from the line.
  EXPECT_THAT(system.calls,
              ElementsAre("start [] \"D:\\App\\Flarn.exe\"--kill-from-doctor 3000", "copydata 8",
                          "sleep 500", "end 10 2000", "end 12 2000", "sleep 500"));
  EXPECT_THAT(system.payloads, ElementsAre(OldBrowserRelaunchPayload(u"D:\\App")));
  EXPECT_THAT(system.log, IsEmpty());
}

TEST(QuitOldBrowserTest, ElevatedStartsOnlyFromAPerMachineProgramFolder) {
  const std::string line_tail = "\\Flarn.exe\"--kill-from-doctor 3000";
  struct Case {
    const char* name;
    std::u16string dir;
    std::map<std::u16string, std::optional<std::u16string>> full_paths;
    std::vector<std::u16string> folders;
    std::string start;  // empty: not started
  };
  const std::vector<std::u16string> both = {u"C:\\Program Files", u"C:\\Program Files (x86)"};
  const Case cases[] = {
      {"under Program Files", u"C:\\Program Files\\Zorvi\\Flarn", {}, both,
       "start [C:\\Program Files\\Zorvi\\Flarn\\Flarn.exe] \"C:\\Program Files\\Zorvi\\Flarn" +
           line_tail},
      {"under Program Files (x86), other letter case", u"c:\\program files (x86)\\Flarn", {},
       both,
       "start [c:\\program files (x86)\\Flarn\\Flarn.exe] \"c:\\program files (x86)\\Flarn" +
           line_tail},
      // The checked full path is what runs, not the text of the line.
      {"a relative directory resolved into Program Files",
       u"Flarn",
       {{u"Flarn\\Flarn.exe", u"C:\\Program Files\\Flarn\\Flarn.exe"}},
       both,
       "start [C:\\Program Files\\Flarn\\Flarn.exe] \"Flarn" + line_tail},
      {"a user's folder", u"C:\\Users\\ann\\AppData\\Local\\Flarn", {}, both, ""},
      {"leaving Program Files again",
       u"C:\\Program Files\\..\\Users\\ann\\Flarn",
       {{u"C:\\Program Files\\..\\Users\\ann\\Flarn\\Flarn.exe",
         u"C:\\Users\\ann\\Flarn\\Flarn.exe"}},
       both,
       ""},
      {"a device path that keeps its dots",
       u"\\\\?\\C:\\Program Files\\..\\Users\\ann",
       {},
       {u"\\\\?\\C:\\Program Files"},
       ""},
      {"no full path",
       u"C:\\Program Files\\Flarn",
       {{u"C:\\Program Files\\Flarn\\Flarn.exe", std::nullopt}},
       both,
       ""},
      {"no per-machine folder known", u"C:\\Program Files\\Flarn", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOldBrowser system;
    system.elevated = true;
    system.install_dir = c.dir;
    system.full_paths = c.full_paths;
    system.machine_folders = c.folders;
    system.trays = {{5, u"Flarn.exe"}};
    system.processes = {{20, u"Flarn.exe"}};
    QuitOldBrowser(system);
    std::vector<std::string> want = {"copydata 5", "sleep 500", "end 20 2000", "sleep 500"};
    if (!c.start.empty()) want.insert(want.begin(), c.start);
    // Whether started or not, the rest goes on as before.
    EXPECT_THAT(system.calls, ElementsAreArray(want));
    EXPECT_THAT(system.payloads, ElementsAre(OldBrowserRelaunchPayload(c.dir)));
    if (c.start.empty()) {
      ASSERT_EQ(system.log.size(), 1u);
      EXPECT_THAT(Utf16ToUtf8(system.log[0]), HasSubstr("per-machine program folder"));
    } else {
      EXPECT_THAT(system.log, IsEmpty());
    }
  }
}

TEST(QuitOldBrowserTest, MissingPiecesSkipTheirStepsOnly) {
  struct Case {
    const char* name;
    bool elevated;
    std::u16string dir;
    std::vector<Tray> trays;
    bool tray_answers;
    bool snapshot;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // No directory: nothing to start (elevated or not, nothing to log);
      // the texts are sent with an empty directory.
      {"no directory", true, u"", {{3, u"C:\\B\\Flarn.exe"}}, true, true,
       {"copydata 3", "sleep 500", "end 30 2000", "sleep 500"}},
      // A window that does not answer is not given time: its process is
      // ended at once.
      {"the browser's window does not answer", false, u"", {{3, u"flarn.exe"}}, false, true,
       {"copydata 3", "end 30 2000", "sleep 500"}},
      {"no window of the browser", false, u"", {{3, u"C:\\Tools\\tray.exe"}}, true, true,
       {"end 30 2000", "sleep 500"}},
      {"no process snapshot", false, u"", {}, true, false, {"sleep 500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOldBrowser system;
    system.elevated = c.elevated;
    system.install_dir = c.dir;
    system.trays = c.trays;
    system.tray_answers = c.tray_answers;
    system.snapshot = c.snapshot;
    system.processes = {{30, u"Flarn.exe"}, {31, u"explorer.exe"}};
    QuitOldBrowser(system);
    EXPECT_THAT(system.calls, ElementsAreArray(c.calls));
    EXPECT_THAT(system.log, IsEmpty());
    for (const std::u16string& p : system.payloads) EXPECT_EQ(p, OldBrowserRelaunchPayload(u""));
  }
}

}  // namespace
}  // namespace pvx::process
