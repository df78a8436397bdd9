// The logging library under Wine: InitLog and WriteLog through the DLL with
// the registry's overrides, the pipe stream against the viewer program, the
// ring read while it is written, overlapped files, the configuration
// monitor's stop, the clock shared by two processes and the trace switch.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "child_process.h"
#include "debug_capture.h"
#include "import_hook.h"
#include "log/clock.h"
#include "log/controller.h"
#include "log/devices_viewer.h"
#include "log/system_win.h"
#include "log/viewer/ring_reader.h"
#include "log/viewer/stream_decoder.h"
#include "plugin_host.h"
#include "scratch_folder.h"

namespace pvx::log {
namespace {

using test::ChildProcess;
using test::PluginHost;
using test::TestDataPath;

const wchar_t kKey[] = L"Software\\Zorvi\\ZVLOG\\davozuvadezo";

// Deletes the key with its values; a missing key is no error, as the result is ignored. Tests call
// this before they set anything as well as at the end, because an ASSERT that returns early skips
// the later call and would leave its overrides to the next test.
void ClearKey(const wchar_t* key = kKey) { RegDeleteKeyW(HKEY_CURRENT_USER, key); }

void SetValue(const std::wstring& name, const std::wstring& text, const wchar_t* key = kKey) {
  ScopedRegKey k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(),
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
}

void SetDword(const std::wstring& name, DWORD value, const wchar_t* key) {
  ScopedRegKey k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(),
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// Also deletes a file left at that path, so that a later check for existence or line count sees
// this run's output alone. It must therefore be called before the file is written. A folder of
// that name is left in place.
std::wstring TempPath(const std::wstring& name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring p = std::wstring(dir) + name;
  DeleteFileW(p.c_str());
  return p;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadBytes(const std::wstring& path) {
  ScopedFile h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  if (!h) return {};
  std::string bytes;
  char buf[65536];
  DWORD got;
  while (ReadFile(h.get(), buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  return bytes;
}

// The lines of a log file (after its one byte-order mark), line feeds kept.
std::vector<std::u16string> LogLines(const std::wstring& path) {
  std::string b = ReadBytes(path);
  std::vector<std::u16string> lines;
  if (b.size() < 2) return lines;
  EXPECT_EQ(b.substr(0, 2), std::string("\xff\xfe"));
  std::u16string cur;
  // Bytes are joined in pairs, low byte first: 0x31 0x00 becomes 0x0031, '1'. The bound i + 1
  // keeps the pair inside the string, and an odd last byte is passed over.
  for (size_t i = 2; i + 1 < b.size(); i += 2) {
    cur += char16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8);
    if (cur.back() == u'\n') {
      lines.push_back(cur);
      cur.clear();
    }
  }
  EXPECT_TRUE(cur.empty()) << "a partial last line";
  return lines;
}

int64_t NowSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // FILETIME counts 100 ns steps from 1601, so dividing by 10000000 gives seconds, and 11644473600
  // is the distance in seconds from 1601 to 1970.
  return ((int64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000) - 11644473600LL;
}

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

// Checks every column of a file line and returns its time (seconds).
int64_t CheckLine(const std::u16string& line, int level, const std::u16string& text) {
  std::string l = Narrow(line);
  char date[20] = {};
  unsigned us = 0;
  int lv = -1;
  unsigned pid = 0, tid = 0;
  int used = 0;
  // Five conversions count; %n does not, and used keeps 0 if the scan stops before it. The blank
  // before %n skips all white space, so the expected text must be neither empty nor start with a
  // blank: for an empty text the line feed would be skipped too and the comparison below would
  // fail.
  EXPECT_EQ(
      sscanf(l.c_str(), "%19c.%6u %2d [%x:%x] {setup;} %n", date, &us, &lv, &pid, &tid, &used), 5)
      << l;
  EXPECT_EQ(lv, level) << l;
  EXPECT_EQ(pid, GetCurrentProcessId()) << l;
  EXPECT_EQ(tid, GetCurrentThreadId()) << l;
  EXPECT_EQ(l.substr(size_t(used)), Narrow(text) + "\n") << l;
  // The time is UTC+8 whatever this process's zone is.
  int64_t now = NowSeconds();
  // Rather than parse the date, this formats each second from 120 before now to 1 after it and
  // compares the strings; the second that matches is the result. A line must therefore be checked
  // within two minutes of its logging.
  for (int64_t t = now - 120; t <= now + 1; ++t) {
    char16_t f[20];
    FormatLogTime(t, u"Y-m-d H:M:S", f, 20);
    if (Narrow(f) == date) return t;
  }
  ADD_FAILURE() << "time " << date << " is not UTC+8 now";
  return 0;
}

// Polls done every 10 ms and asks once more after the last sleep, so a condition met during that
// sleep still counts. The time spent in done comes on top of ms.
template <typename F>
bool Within(int ms, F done) {
  for (int i = 0; i < ms / 10; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

struct Line {
  int level;
  std::u16string text;
};

TEST(LogExports, InitLogAndWriteLogWithTheRegistryOverrides) {
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  EXPECT_NE(zone.Bias, -480) << "the zone must differ from UTC+8 for the time check to mean much";
  const std::vector<Line> all = {
      {37, u"log system inited."}, {5, u"50% done %s %d"}, {16, u"hex level"}};
  struct Case {
    const wchar_t* name;
    const wchar_t* override_text;  // null: no value
    bool to_second_file;
    bool buffered;
    int extra;  // more lines, for the small-buffer cases
    std::vector<Line> want;
  } cases[] = {
      {L"no override", nullptr, false, true, 0, all},
      // Every installer is elevated here: the user's key may not move its
      // file, while its other keys (the buffer, the filter) still apply.
      {L"path kept, unbuffered and filtered",
       L"path:'%ls' buffer_size:0 filter:level>10",
       false,
       false,
       0,
       {all[0], all[2]}},
      {L"disabled", L"enable:false", false, false, 0, {}},
      {L"filtered", L"filter:level>10", false, true, 0, {all[0], all[2]}},
      {L"async, small buffer", L"async:1 buffer_size:64 share_read:0", false, true, 300, all},
      {L"async, no buffer", L"async:true buffer_size:0", false, false, 300, all},
      // More than a 32-bit process can allocate: lines are written at once.
      // A 64-bit process gets the 2 GiB and keeps the lines in it.
      {L"buffer beyond memory", L"buffer_size:2147483647 async:1", false, sizeof(void*) == 8, 0,
       all},
      {L"override longer than its buffer", nullptr, false, false, 0, all},
  };
  // An override longer than the 2046 bytes read: only its start counts.
  static const std::wstring kLong = L"buffer_size:0 x:" + std::wstring(3000, L'y');
  cases[std::size(cases) - 1].override_text = kLong.c_str();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Narrow(ToU16(c.name)));
    std::wstring first = TempPath(L"pvx_log_first.log"), second = TempPath(L"pvx_log_second.log");
    ClearKey();
    if (c.override_text) {
      wchar_t text[512];
      swprintf(text, 512, c.override_text, second.c_str());
      SetValue(L"ld_setuplog", text);
    }
    std::wstring target = c.to_second_file ? second : first;
    std::vector<Line> want = c.want;
    {
      PluginHost host;
      EXPECT_TRUE(host.Run("WriteLog", {L"3", L"before InitLog"}).empty());
      EXPECT_TRUE(host.Run("InitLog", {first}).empty());
      EXPECT_TRUE(host.Run("WriteLog", {L"5", L"50% done %s %d"}).empty());
      EXPECT_TRUE(host.Run("WriteLog", {L"0x10", L"hex level"}).empty());
      for (int i = 0; i < c.extra; ++i) {
        std::wstring t = L"line " + std::to_wstring(i);
        host.Run("WriteLog", {L"2", t});
        want.push_back({2, ToU16(t)});
      }
      if (!want.empty() && c.buffered) {
        EXPECT_LE(ReadBytes(target).size(), c.extra ? 1000000u : 0u) << "lines wait in the buffer";
      }
      if (!c.buffered && !want.empty()) {
        EXPECT_EQ(LogLines(target).size(), want.size()) << "written at once";
      }
    }  // unloading the DLL closes the devices
    if (want.empty()) {
      EXPECT_FALSE(Exists(first));
      EXPECT_FALSE(Exists(second));
      continue;
    }
    EXPECT_FALSE(Exists(c.to_second_file ? first : second));
    std::vector<std::u16string> lines = LogLines(target);
    ASSERT_EQ(lines.size(), want.size());
    int64_t previous = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      int64_t t = CheckLine(lines[i], want[i].level, want[i].text);
      EXPECT_GE(t, previous);
      previous = t;
    }
  }
  ClearKey();
}

// The installer as an unelevated process sees it: the token's elevation
// answered "no" to a freshly loaded plug-in.
decltype(&::GetTokenInformation) g_token_information = nullptr;
int g_elevation_questions = 0;
BOOL WINAPI UnelevatedTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, void* out,
                                       DWORD size, DWORD* needed) {
  if (what != TokenElevation || size < sizeof(TOKEN_ELEVATION)) {
    return g_token_information(token, what, out, size, needed);
  }
  ++g_elevation_questions;
  static_cast<TOKEN_ELEVATION*>(out)->TokenIsElevated = 0;
  if (needed) *needed = sizeof(TOKEN_ELEVATION);
  return TRUE;
}

TEST(LogExports, AnUnelevatedInstallerTakesTheWholeOverrideItsPathIncluded) {
  std::wstring first = TempPath(L"pvx_log_unelevated_first.log");
  std::wstring second = TempPath(L"pvx_log_unelevated_second.log");
  ClearKey();
  SetValue(L"ld_setuplog", L"path:'" + second + L"' buffer_size:0 filter:level>10");
  {
    PluginHost host;
    test::ImportHook hook(host.module(), "advapi32.dll", "GetTokenInformation",
                          &UnelevatedTokenInformation);
    ASSERT_TRUE(hook.installed());
    g_token_information = hook.original<decltype(&::GetTokenInformation)>();
    host.Run("InitLog", {first});
    host.Run("WriteLog", {L"5", L"filtered out"});
    host.Run("WriteLog", {L"0x10", L"hex level"});
    EXPECT_GE(g_elevation_questions, 1) << "the plug-in asked before it chose the file";
  }
  ClearKey();
  EXPECT_FALSE(Exists(first));
  std::vector<std::u16string> lines = LogLines(second);
  ASSERT_EQ(lines.size(), 2u);
  CheckLine(lines[0], 37, u"log system inited.");
  CheckLine(lines[1], 16, u"hex level");
  DeleteFileW(second.c_str());
}

// A path the installer's buffer cannot hold is refused, not cut: no log
// rather than a file of another name.
TEST(LogExports, APathLongerThanItsBufferWritesNoFile) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring folder = std::wstring(dir) + L"pvx_long_path";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring path = folder + L"\\" + std::wstring(259 - folder.size() - 1 - 4, L'a') + L".log";
  ASSERT_EQ(path.size(), 259u);
  std::wstring longer = path.substr(0, path.size() - 4) + L"a.log";  // 260: cut, it is `path`
  ClearKey();
  SetValue(L"ld_setuplog", L"buffer_size:0");
  {
    PluginHost host;
    host.Run("InitLog", {longer});
  }
  EXPECT_EQ(test::FolderNames(folder), std::vector<std::wstring>{}) << "no file of the cut name";
  {
    PluginHost host;
    host.Run("InitLog", {path});
  }
  ClearKey();
  EXPECT_EQ(LogLines(path).size(), 1u) << "259 units fit";
  test::RemoveTree(folder);
}

// The log's own path, made a second name of another file, must not write
// into that file.
TEST(LogExports, AHardLinkPlantedAtTheLogPathLeavesItsTargetAlone) {
  std::wstring target = TempPath(L"pvx_link_target.txt"), log = TempPath(L"pvx_link.log");
  const std::string kContent = "someone else's file\n";
  std::ofstream(target.c_str(), std::ios::binary) << kContent;
  ASSERT_TRUE(CreateHardLinkW(log.c_str(), target.c_str(), nullptr));
  ClearKey();
  SetValue(L"ld_setuplog", L"buffer_size:0");
  {
    PluginHost host;
    host.Run("InitLog", {log});
    host.Run("WriteLog", {L"5", L"must not land in the target"});
  }
  ClearKey();
  EXPECT_EQ(ReadBytes(target), kContent);
  DeleteFileW(log.c_str());
  DeleteFileW(target.c_str());
}

// What the plug-in asks of CreateFileW, and a pipe name answered with a
// regular file, as a planted object could be.
struct CreateCall {
  std::wstring name;
  DWORD access;
  bool attributes;  // security attributes given
  DWORD flags;
};
decltype(&::CreateFileW) g_create_file = nullptr;
std::vector<CreateCall> g_creates;
std::wstring g_decoy;
HANDLE WINAPI RecordCreateFile(const wchar_t* name, DWORD access, DWORD share,
                               SECURITY_ATTRIBUTES* sa, DWORD disposition, DWORD flags,
                               HANDLE templ) {
  g_creates.push_back({name, access, sa != nullptr, flags});
  if (wcsncmp(name, L"\\\\.\\pipe\\", 9) == 0 && !g_decoy.empty()) {
    return g_create_file(g_decoy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  }
  return g_create_file(name, access, share, sa, disposition, flags, templ);
}

TEST(LogExports, OpensForIdentificationOnlyWithLeastRightsAndKeepsOnlyAPipe) {
  std::wstring log = TempPath(L"pvx_log_create.log"), decoy = TempPath(L"pvx_pipe_decoy.txt");
  const std::string kContent = "not a pipe\n";
  std::ofstream(decoy.c_str(), std::ios::binary) << kContent;
  ClearKey();
  SetValue(L"ld_pipe", L"enable:true name:pvx_log_sqos");
  g_creates.clear();
  g_decoy = decoy;
  {
    PluginHost host;
    test::ImportHook hook(host.module(), "kernel32.dll", "CreateFileW", &RecordCreateFile);
    ASSERT_TRUE(hook.installed());
    g_create_file = hook.original<decltype(&::CreateFileW)>();
    host.Run("InitLog", {log});
    host.Run("WriteLog", {L"5", L"to the pipe"});
  }
  g_decoy.clear();
  ClearKey();
  EXPECT_EQ(ReadBytes(decoy), kContent) << "what opened was no pipe: nothing is written to it";
  bool saw_file = false, saw_pipe = false;
  for (const CreateCall& c : g_creates) {
    SCOPED_TRACE(Narrow(ToU16(c.name)));
    EXPECT_FALSE(c.attributes) << "no inheritable handle";
    if (c.name == log) {
      saw_file = true;
      EXPECT_EQ(c.access, DWORD(FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE));
      EXPECT_TRUE(c.flags & FILE_FLAG_OPEN_REPARSE_POINT);
    } else if (c.name == L"\\\\.\\pipe\\pvx_log_sqos") {
      saw_pipe = true;
      EXPECT_EQ(c.access, DWORD(FILE_WRITE_DATA));
      // The impersonation level, tracking and effective-only bits.
      EXPECT_EQ(c.flags & 0x001F0000u, DWORD(SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION));
    }
  }
  EXPECT_TRUE(saw_file);
  EXPECT_TRUE(saw_pipe);
  DeleteFileW(log.c_str());
  DeleteFileW(decoy.c_str());
}

// "\\.\pipe\..\C:\dir\file" is the file C:\dir\file: a pipe name from the
// user's key that leaves the pipe folder is refused before any open.
TEST(LogExports, APipeNameLeavingThePipeFolderNeverReachesTheFile) {
  std::wstring target = TempPath(L"pvx_pipe_target.txt"), log = TempPath(L"pvx_log_dots.log");
  const std::string kContent = "keep me\n";
  std::ofstream(target.c_str(), std::ios::binary) << kContent;
  std::wstring name = L"..\\" + target;
  {
    // The hazard is real here: that pipe name opens the regular file.
    ScopedFile h(CreateFileW((L"\\\\.\\pipe\\" + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h);
    EXPECT_EQ(GetFileType(h.get()), DWORD(FILE_TYPE_DISK));
  }
  test::DebugCapture capture;
  ASSERT_TRUE(capture.ready());
  SetEnvironmentVariableW(L"ZVLOGENV", L"1");
  ClearKey();
  SetValue(L"ld_pipe", L"enable:true name:'" + name + L"'");
  {
    PluginHost host;
    host.Run("InitLog", {log});
    host.Run("WriteLog", {L"5", L"must not land in the target"});
  }
  ClearKey();
  SetEnvironmentVariableW(L"ZVLOGENV", nullptr);
  EXPECT_EQ(ReadBytes(target), kContent);
  // The refusal names the pipe (the message itself reaches the capture
  // in the ANSI code page).
  std::string said = Narrow(ToU16(name)) + "\n";
  EXPECT_TRUE(Within(2000, [&] {
    for (const std::string& t : capture.Texts()) {
      if (t.rfind("ZVLOG:", 0) == 0 && t.size() > said.size() &&
          t.compare(t.size() - said.size(), said.size(), said) == 0) {
        return true;
      }
    }
    return false;
  }));
  DeleteFileW(target.c_str());
  DeleteFileW(log.c_str());
}

TEST(LogExports, ALongTextIsCutByThePopAndKeptWholeInTheLine) {
  std::wstring log = TempPath(L"pvx_log_long.log");
  ClearKey();
  SetValue(L"ld_setuplog", L"buffer_size:0");
  {
    PluginHost host(4096);
    host.Run("InitLog", {log});
    host.Run("WriteLog", {L"9", std::wstring(3000, L'x')});
    host.Run("WriteLog", {L"1", L"after"});
  }
  ClearKey();
  std::vector<std::u16string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 3u);
  // Of 3000 characters 2047 arrive. Index 0 is InitLog's own line, and the short line after this
  // one shows that the cut left the following call intact.
  CheckLine(lines[1], 9, std::u16string(2047, u'x'));
  CheckLine(lines[2], 1, u"after");
}

TEST(LogExports, AQuoteInThePathKeepsItWhole) {
  // A folder "it's here": the path must not be cut at the quote.
  std::wstring folder = TempPath(L"pvx_it's here");
  // What the path would be if the quote ended it: "pvx_it's here" becomes "pvx_it".
  std::wstring cut = TempPath(L"pvx_it");
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring log = folder + L"\\setup.log";
  DeleteFileW(log.c_str());
  ClearKey();
  SetValue(L"ld_setuplog", L"buffer_size:0");
  {
    PluginHost host;
    host.Run("InitLog", {log});
  }
  ClearKey();
  EXPECT_FALSE(Exists(cut)) << "a file named after the text before the quote";
  std::vector<std::u16string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 1u);
  CheckLine(lines[0], 37, u"log system inited.");
  DeleteFileW(log.c_str());
  RemoveDirectoryW(folder.c_str());
  DeleteFileW(cut.c_str());
}

// Waits until a server offers a free instance of the pipe, without connecting to it, so the
// instance stays free for the device under test. While no such pipe exists WaitNamedPipeW returns
// at once, and 250 rounds of 20 ms give the server about 5 seconds to create it.
bool WaitForPipe(const std::wstring& name) {
  for (int i = 0; i < 250; ++i) {
    if (WaitNamedPipeW((L"\\\\.\\pipe\\" + name).c_str(), 0)) return true;
    Sleep(20);
  }
  return false;
}

// Splits at line feeds and drops a carriage return before them, so both line ends compare alike:
// "a\r\nb\n" gives "a" and "b", with no empty line after the last feed.
std::vector<std::string> Utf8Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// Sends three records through the pipe to a real viewer, then checks them in three ways: decoded
// from the raw bytes, encoded again and compared with those bytes, and as printed text against the
// log file.
TEST(LogExports, PipeOverrideStreamsToTheViewerByteForByte) {
  const std::wstring pipe = L"pvx_log_test_pipe";
  std::wstring log = TempPath(L"pvx_log_pipe.log");
  std::wstring out = TempPath(L"pvx_viewer_out.txt"), raw = TempPath(L"pvx_viewer_raw.bin");
  ClearKey();
  SetValue(L"ld_pipe", L"enable:true name:" + pipe);
  {
    // Scoped: an ended child whose handle is still held stays listed
    // among the processes, which other tests would see.
    ChildProcess viewer(TestDataPath(L"zvlog_viewer.exe"), L"--pipe " + pipe + L" --out \"" + out +
                                                               L"\" --raw \"" + raw +
                                                               L"\" --connections 1 --quiet");
    ASSERT_TRUE(viewer.started());
    ASSERT_TRUE(WaitForPipe(pipe));
    {
      PluginHost host;
      host.Run("InitLog", {log});
      host.Run("WriteLog", {L"5", L"through the pipe 管道"});
      host.Run("WriteLog", {L"7", L""});
    }
    // Waited for after the host is gone: unloading the DLL closes the connection, and with
    // --connections 1 the viewer then ends and its output files are complete.
    ASSERT_TRUE(viewer.WaitForExit(5000)) << "the viewer sees the connection close";
  }
  ClearKey();

  std::string bytes = ReadBytes(raw);
  viewer::StreamDecoder decoder;
  ASSERT_TRUE(decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(decoder.process_id(), GetCurrentProcessId());
  auto records = decoder.TakeRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].text, u"log system inited.");
  EXPECT_EQ(records[0].level, 37);
  EXPECT_EQ(records[1].text, u"through the pipe 管道");
  EXPECT_EQ(records[2].level, 7);
  // The stream is exactly one header and the three messages.
  GrowBuffer again;
  AppendConnectionHeader(&again, GetCurrentProcessId());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    EXPECT_EQ(r.sequence, i + 1);
    EXPECT_EQ(r.tag, u"setup;");
    EXPECT_EQ(r.thread_id, GetCurrentThreadId());
    EXPECT_EQ(r.source, u"");
    LogRecord rec{r.sequence,    r.seconds,       r.microseconds, r.level,
                  r.tag.c_str(), r.text.c_str(),  r.thread_id,    0,
                  r.depth,       r.source.c_str()};
    AppendRecordMessage(&again, rec);
  }
  // Equality of the whole streams rules out stray bytes between or after messages, which decoding
  // alone might pass over.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), again.length()), bytes);

  // What the viewer printed is what the file holds, line for line.
  std::vector<std::string> shown = Utf8Lines(ReadBytes(out));
  std::vector<std::u16string> file = LogLines(log);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "-- connected: process " + std::to_string(GetCurrentProcessId()));
  ASSERT_EQ(file.size(), 3u);
  // shown holds one line more than the file, the connection notice, hence the shift by one; the
  // line feed lost in Utf8Lines is put back.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i + 1] + "\n", Narrow(file[i]));
  }
}

// Runs a program to its end (at most 10 s) with its error output in a
// file; returns its exit code, or ~0u when it did not end.
DWORD RunWithErrors(const std::wstring& exe, const std::wstring& arguments,
                    const std::wstring& errors) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScopedFile err(CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr));
  if (!err) return ~0u;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdError = err.get();
  PROCESS_INFORMATION pi{};
  std::wstring line = L"\"" + exe + L"\" " + arguments;
  DWORD code = ~0u;
  if (CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                     &pi)) {
    ScopedHandle thread(pi.hThread), process(pi.hProcess);
    if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
    } else {
      TerminateProcess(pi.hProcess, 1);
    }
  }
  return code;
}

// A second viewer on a name another process serves refuses with a clear
// message instead of serving beside it; the first goes on serving.
TEST(LogViewer, ASecondViewerOnTheSameNameRefuses) {
  const std::wstring pipe = L"pvx_log_twice";
  std::wstring errors = TempPath(L"pvx_viewer_errors.txt");
  ChildProcess first(TestDataPath(L"zvlog_viewer.exe"),
                     L"--pipe " + pipe + L" --connections 1 --quiet");
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitForPipe(pipe));
  EXPECT_EQ(
      RunWithErrors(TestDataPath(L"zvlog_viewer.exe"), L"--pipe " + pipe + L" --quiet", errors),
      3u);
  std::string said = ReadBytes(errors);
  EXPECT_NE(said.find("another process already serves \\\\.\\pipe\\" + Narrow(ToU16(pipe)) +
                      ": this viewer does not serve beside it"),
            std::string::npos)
      << said;
  // The first viewer still has its client's connection.
  ScopedFile client(CreateFileW((L"\\\\.\\pipe\\" + pipe).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client);
  client.reset();
  EXPECT_TRUE(first.WaitForExit(5000)) << "its one connection ended";
  DeleteFileW(errors.c_str());
}

TEST(LogExports, TheViewerShowsTheOutdatedViewerNotice) {
  const std::wstring pipe = L"pvx_log_test_notice";
  std::wstring log = TempPath(L"pvx_log_notice.log"), out = TempPath(L"pvx_notice_out.txt");
  ClearKey();
  SetValue(L"ld_pipe", L"enable:true notify_old:1 name:" + pipe);
  {
    ChildProcess viewer(TestDataPath(L"zvlog_viewer.exe"),
                        L"--pipe " + pipe + L" --out \"" + out + L"\" --connections 1 --quiet");
    ASSERT_TRUE(WaitForPipe(pipe));
    {
      // The viewer's end is awaited while the host is still loaded, because unloading the DLL
      // would close the pipe too and hide whether the notice did.
      PluginHost host;
      host.Run("InitLog", {log});
      host.Run("WriteLog", {L"5", L"not sent: the notice went already"});
      // The notice closed the pipe: the viewer has ended on its own.
      EXPECT_TRUE(viewer.WaitForExit(5000));
    }
  }
  ClearKey();
  std::vector<std::string> shown = Utf8Lines(ReadBytes(out));
  EXPECT_EQ(shown, (std::vector<std::string>{"-- notice: " + Narrow(kOutdatedViewerText)}));
}

TEST(LogRing, TheViewerDumpsTheRingAlsoWhileItIsWritten) {
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  ASSERT_EQ(controller.AddOutputDevice(u"ring", kDeviceShareMemory, u"enable:1"), kOk);
  for (int i = 0; i < 1005; ++i) {
    std::u16string t = AsciiToUtf16("record " + std::to_string(i));
    controller.Log(1, u"", t.c_str());
  }
  std::wstring pid = std::to_wstring(GetCurrentProcessId());
  {
    // The section itself, byte for byte: header, then the newest slot.
    std::wstring name = L"ZVXLOG_SHAREMEMORY_V1.0_" + pid;
    ScopedHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    ASSERT_TRUE(section);
    ScopedHandle mutex(
        OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (L"locker_" + name).c_str()));
    ASSERT_TRUE(mutex);
    ScopedMapView mapped(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(mapped);
    const auto* view = static_cast<const uint8_t*>(mapped.get());
    std::vector<uint8_t> copy;
    WaitForSingleObject(mutex.get(), INFINITE);
    {
      ScopedMutexHold hold(mutex.get());
      copy.assign(view, view + kRingBytes);
    }
    auto u32 = [&](size_t at) {
      return uint32_t(copy[at] | copy[at + 1] << 8 | copy[at + 2] << 16 |
                      uint32_t(copy[at + 3]) << 24);
    };
    EXPECT_EQ(u32(0), 256020u);
    EXPECT_EQ(u32(4), 1000u);
    EXPECT_EQ(u32(8), 256u);
    EXPECT_EQ(u32(12), 6u) << "read index after 1005 records";
    EXPECT_EQ(u32(16), 5u) << "write index";
    size_t slot = 20 + 256 * 4;  // the 1005th record
    EXPECT_LE(std::llabs(int64_t(u32(slot)) - NowSeconds()), 5);
    EXPECT_EQ(u32(slot + 4), 0u);
    EXPECT_LT(u32(slot + 8), 1000u) << "milliseconds";
    EXPECT_EQ(u32(slot + 12), GetCurrentThreadId());
    std::vector<uint8_t> text(240, 0);
    const char kText[] = "record 1004";
    for (size_t i = 0; kText[i]; ++i) text[2 * i] = uint8_t(kText[i]);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + ptrdiff_t(slot + 16),
                                   copy.begin() + ptrdiff_t(slot + 256)),
              text);
  }
  std::wstring out = TempPath(L"pvx_ring_out.txt");
  {
    ChildProcess dump(TestDataPath(L"zvlog_viewer.exe"),
                      L"--ring " + pid + L" --out \"" + out + L"\" --quiet");
    ASSERT_TRUE(dump.WaitForExit(10000));
  }
  std::vector<std::string> lines = Utf8Lines(ReadBytes(out));
  ASSERT_EQ(lines.size(), 999u);
  EXPECT_NE(lines.front().find("] record 6"), std::string::npos) << lines.front();
  EXPECT_NE(lines.back().find("] record 1004"), std::string::npos) << lines.back();

  // Full-length records of one repeated letter each, while the viewer reads.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      std::u16string t(kRingTextUnits, char16_t(u'a' + i % 26));
      controller.Log(1, u"", t.c_str());
    }
  });
  for (int round = 0; round < 5; ++round) {
    DeleteFileW(out.c_str());
    ChildProcess dump(TestDataPath(L"zvlog_viewer.exe"),
                      L"--ring " + pid + L" --out \"" + out + L"\" --quiet");
    ASSERT_TRUE(dump.WaitForExit(10000));
    lines = Utf8Lines(ReadBytes(out));
    EXPECT_EQ(lines.size(), 999u);
    for (const std::string& l : lines) {
      std::string text = l.substr(l.find("] ") + 2);
      if (text.rfind("record ", 0) == 0) continue;
      ASSERT_EQ(text, std::string(kRingTextUnits, text[0])) << "a half-written slot";
    }
  }
  stop = true;
  writer.join();
  controller.UnInit();
}

std::u16string NumberedText(int i) {
  return AsciiToUtf16("line " + std::to_string(i) + std::string(size_t(i % 13), '.'));
}

TEST(LogFile, OverlappedWritesWithManyLinesAndSmallBuffers) {
  struct Case {
    int buffer;
    bool existing;      // the file already has a line
    bool other_thread;  // logged on one thread, closed on another
  } cases[] = {{0, false, false}, {100, false, false}, {4096, true, false}, {100, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << (c.existing ? " existing" : "")
                                    << (c.other_thread ? " other thread" : ""));
    std::wstring path = TempPath(L"pvx_async.log");
    if (c.existing) {
      std::string first = "\xff\xfe";
      // The braces build a string of two characters, the letter and a zero byte, which is the
      // letter in UTF-16 little-endian.
      for (char ch : std::string("first\n")) first += std::string{ch, 0};
      // A temporary stream: it is closed at the end of this statement, before the device opens the
      // file.
      std::ofstream(path.c_str(), std::ios::binary) << first;
    }
    WinLogSystem system;
    CLogController controller(&system);
    controller.Init(u"");
    std::wstring options =
        L"enable:1 async:1 buffer_size:" + std::to_wstring(c.buffer) + L" path:'" + path + L"'";
    controller.AddOutputDevice(u"f", kDeviceFile, AsU16(options.c_str()));
    auto log = [&] {
      for (int i = 0; i < 2000; ++i) controller.Log(4, u"setup;", NumberedText(i).c_str());
    };
    if (c.other_thread) {
      // The thread is gone before the device is closed. Windows can cancel overlapped writes that
      // an ended thread started, so this case shows whether the lines outlive their thread.
      std::thread(log).join();
    } else {
      log();
    }
    controller.UnInit();  // finishes the pending write
    std::vector<std::u16string> lines = LogLines(path);
    size_t skip = c.existing ? 1 : 0;
    ASSERT_EQ(lines.size(), 2000u + skip);
    if (c.existing) {
      EXPECT_EQ(lines[0], u"first\n") << "appended after the content";
    }
    for (int i = 0; i < 2000; ++i) {
      const std::u16string& l = lines[size_t(i) + skip];
      ASSERT_EQ(l.substr(l.find(u"} ") + 2), NumberedText(i) + u"\n");
    }
  }
}

// Threads that log at once take turns in the controller (its lock sleeps
// in the system while another thread writes): every line arrives whole,
// each thread's lines in their order.
TEST(LogFile, ThreadsLoggingAtOnceKeepEveryLineWhole) {
  std::wstring path = TempPath(L"pvx_threads.log");
  DeleteFileW(path.c_str());
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  std::wstring options = L"enable:1 buffer_size:4096 path:'" + path + L"'";
  controller.AddOutputDevice(u"f", kDeviceFile, AsU16(options.c_str()));
  constexpr int kThreads = 4, kLines = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&controller, t] {
      for (int i = 0; i < kLines; ++i) {
        std::u16string text = AsciiToUtf16(std::to_string(t) + " ") + NumberedText(i);
        controller.Log(4, u"setup;", text.c_str());
      }
    });
  }
  for (auto& t : threads) t.join();
  controller.UnInit();
  std::vector<std::u16string> lines = LogLines(path);
  ASSERT_EQ(lines.size(), size_t(kThreads) * kLines);
  int next[kThreads] = {};
  for (const std::u16string& l : lines) {
    std::u16string text = l.substr(l.find(u"} ") + 2);
    int t = text[0] - u'0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << Narrow(l);
    // next[t] is the number that thread t must show next. With the total checked above, every line
    // matching it means that none is lost or doubled.
    ASSERT_EQ(text.substr(2), NumberedText(next[t]++) + u"\n") << Narrow(l);
  }
}

// A process that exits while another of its threads holds the controller
// of a DLL: that thread is ended first, and the DLL's controller, detached
// last, still flushes its buffered line and lets the exit finish.
TEST(LogFile, ExitWhileAnotherThreadHoldsTheControllerFlushesAndEnds) {
  std::wstring path = TempPath(L"pvx_exit_held.log");
  DeleteFileW(path.c_str());
  ChildProcess holder(TestDataPath(L"pvx_log_exit_holder.exe"), L"\"" + path + L"\"");
  ASSERT_TRUE(holder.started());
  ASSERT_TRUE(holder.WaitForExit(10000)) << "the exit hangs on the held lock";
  DWORD code = 0;
  GetExitCodeProcess(holder.handle(), &code);
  EXPECT_EQ(code, 7u);
  // The holder's own line reached the file device before the stuck one.
  std::vector<std::u16string> lines = LogLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(u"{exit;} buffered before the exit\n"), std::u16string::npos);
  EXPECT_NE(lines[1].find(u"{stuck;} never returns\n"), std::u16string::npos);
}

// Traces can come from the test's thread and from the monitor's, hence the lock. Nothing here
// empties the list, so Traced looks at everything since the backend was set.
std::vector<std::u16string> g_traces;
std::mutex g_traces_lock;
// The first function answers "1", an odd value, which turns tracing on; the second stores the text
// in place of sending it on; the third supplies the last error.
const TraceBackend kCapture = {
    [](std::u16string* v) {
      v->assign(1, u'1');
      return true;
    },
    [](const char16_t* text) {
      std::lock_guard<std::mutex> hold(g_traces_lock);
      g_traces.push_back(text);
    },
    []() -> uint32_t { return GetLastError(); },
};

bool Traced(const std::u16string& message) {
  std::lock_guard<std::mutex> hold(g_traces_lock);
  for (const auto& t : g_traces) {
    if (t == u"ZVLOG:" + message + u"\n") return true;
  }
  return false;
}

const wchar_t kMonitorKey[] = L"Software\\Zorvi\\ZVLOG\\pvx_wine_monitor";

// Changes the override while UnInit holds the controller, so that the
// monitor wants the lock exactly when it is asked to stop.
class FakeKeyChangingDevice : public CLogOutputDeviceBase {
 public:
  Result Open(const ILogOption*) override { return 0; }
  Result Close() override {
    SetValue(L"ld_f", L"enable:false", kMonitorKey);
    // Time for the monitor to notice the change and wait for the lock that UnInit is holding.
    Sleep(300);
    return 0;
  }
  Result Write(const LogRecord*) override { return 0; }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption*) override { return 0; }
};

TEST(LogMonitor, ReappliesChangedOverridesAndStopsCleanly) {
  SetTraceBackend(&kCapture);
  ClearKey(kMonitorKey);
  std::wstring path = TempPath(L"pvx_monitor.log");
  {
    WinLogSystem system;
    CLogController controller(&system);
    controller.Init(u"pvx_wine_monitor");
    std::wstring base = L"buffer_size:0 path:'" + path + L"'";
    controller.AddOutputDevice(u"f", kDeviceFile, AsU16(base.c_str()));
    controller.AddCustomOutputDevice(u"g", new FakeKeyChangingDevice, u"enable:1");
    ASSERT_EQ(controller.MonitorConfigChange(), kOk);
    EXPECT_TRUE(Within(2000, [] { return Traced(u"监视线程已启动"); }));
    SetValue(L"ld_f", L"enable:true", kMonitorKey);
    ASSERT_TRUE(Within(3000, [&] { return controller.device_enabled(u"f"); }));
    controller.Log(3, u"setup;", u"after the change");
    EXPECT_EQ(LogLines(path).size(), 1u);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(controller.UnInit(), kOk);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_TRUE(Traced(u"收到退出信号，监视线程退出"));
    EXPECT_FALSE(Traced(u"监控线程等待超时"));
  }
  {
    WinLogSystem system;
    CLogController controller(&system);
    SetDword(L"monitor_config_change", 0, kMonitorKey);
    controller.Init(u"pvx_wine_monitor");
    EXPECT_EQ(controller.MonitorConfigChange(), 1u);
    EXPECT_FALSE(system.MonitorRunning());
    controller.UnInit();
    controller.Init(u"");
    EXPECT_EQ(controller.MonitorConfigChange(), kNoConfigKey);
  }
  ClearKey(kMonitorKey);
  SetTraceBackend(nullptr);
}

std::vector<int64_t> Times(const std::wstring& path) {
  std::vector<int64_t> out;
  for (const auto& l : LogLines(path)) {
    std::string s = Narrow(l);
    int y, mo, d, h, mi, se;
    unsigned us;
    sscanf(s.c_str(), "%d-%d-%d %d:%d:%d.%u", &y, &mo, &d, &h, &mi, &se, &us);
    // Microseconds from the day, hour, minute and second alone, so results compare only within one
    // month. Day 1 at 00:00:01.000250 gives 86401 * 1000000 + 250 = 86401000250.
    out.push_back((((int64_t(d) * 24 + h) * 60 + mi) * 60 + se) * 1000000 + us);
  }
  return out;
}

TEST(LogClock, ProcessesStartedOneAfterTheOtherShareTheBase) {
  WinLogSystem system;
  // A named section lasts while some handle to it is open. Without this holder it would vanish
  // between the two writers, and the second would start a base of its own.
  CLogController holder(&system);  // keeps "zvlog_timing_info" open
  holder.Init(u"");
  std::wstring a = TempPath(L"pvx_clock_a.log"), b = TempPath(L"pvx_clock_b.log");
  for (const std::wstring& path : {a, b}) {
    ChildProcess writer(TestDataPath(L"pvx_log_writer.exe"), L"\"" + path + L"\" 20 tick");
    ASSERT_TRUE(writer.WaitForExit(10000));
  }
  std::vector<int64_t> ta = Times(a), tb = Times(b);
  ASSERT_EQ(ta.size(), 20u);
  ASSERT_EQ(tb.size(), 20u);
  EXPECT_LE(ta.back(), tb.front()) << "the second process never stamps earlier";
  holder.UnInit();
}

TEST(LogTrace, TheDllTracesWhenZvlogenvIsOdd) {
  test::DebugCapture capture;
  ASSERT_TRUE(capture.ready());
  // 3 is odd, 2 is even, and 1abc counts by its leading number; without the variable tracing is
  // off.
  struct Case {
    const wchar_t* value;  // null: unset
    bool on;
  } cases[] = {{L"3", true}, {L"2", false}, {L"1abc", true}, {nullptr, false}};
  std::wstring log = TempPath(L"pvx_trace.log");
  ClearKey();
  for (const Case& c : cases) {
    SetEnvironmentVariableW(L"ZVLOGENV", c.value);
    // capture keeps the texts of earlier cases, so the search starts after them.
    size_t before = capture.Texts().size();
    {
      PluginHost host;
      host.Run("InitLog", {log});
    }
    // An expected trace ends the wait early; its absence costs the full time, hence the shorter
    // 300 ms.
    bool seen = Within(c.on ? 2000 : 300, [&] {
      auto texts = capture.Texts();
      for (size_t i = before; i < texts.size(); ++i) {
        if (texts[i] == "ZVLOG:CLogController::Init\n") return true;
      }
      return false;
    });
    EXPECT_EQ(seen, c.on) << (c.value ? Narrow(AsU16(c.value)) : "unset");
  }
  SetEnvironmentVariableW(L"ZVLOGENV", nullptr);
  ClearKey();

  // The debugger device: time, text, line feed.
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  controller.AddOutputDevice(u"debugger", kDeviceDebugOutput, u"enable:1");
  controller.Log(1, u"", u"to the debugger");
  bool seen = Within(2000, [&] {
    for (const std::string& t : capture.Texts()) {
      // 19 characters of time, then a blank, "to the debugger" and a line feed, 17 together: 36.
      if (t.size() == 36 && t.substr(19) == " to the debugger\n") return true;
    }
    return false;
  });
  EXPECT_TRUE(seen);
  controller.UnInit();
}

// A misbehaving peer process (pvx_log_peer), in place once constructed.
class Peer {
 public:
  explicit Peer(const std::wstring& arguments)
      : ready_(CreateEventW(nullptr, TRUE, FALSE, L"pvx_log_peer_ready")),
        child_((ResetEvent(ready_.get()), TestDataPath(L"pvx_log_peer.exe")), arguments) {}
  bool ready() const { return child_.started() && WaitForSingleObject(ready_.get(), 10000) == 0; }
  const ChildProcess& child() const { return child_; }

 private:
  ScopedHandle ready_;
  ChildProcess child_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The microseconds of a file line.
unsigned LineMicroseconds(const std::u16string& line) {
  return unsigned(std::stoul(Narrow(line.substr(20, 6))));
}

TEST(LogPeers, AClockSectionHeldOrSpoiledByAPeerGivesAPrivateBase) {
  struct Case {
    const wchar_t* peer;
  } cases[] = {
      {L"hold locker_zvlog_timing_info 30000"},  // a stuck holder of the mutex
      {L"clock zero 30000"},                     // zero-filled, once 18 days ahead
      {L"clock hostile 30000"},                  // overflowing frequency
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(AsU16(c.peer)));
    Peer peer(c.peer);
    ASSERT_TRUE(peer.ready());
    std::wstring path = TempPath(L"pvx_clock_peer.log");
    auto start = std::chrono::steady_clock::now();
    {
      WinLogSystem system;
      CLogController controller(&system);
      controller.Init(u"");
      EXPECT_LT(SecondsSince(start), 3.0) << "Init waits a short bound only";
      std::wstring options = L"enable:1 buffer_size:0 path:'" + path + L"'";
      controller.AddOutputDevice(u"f", kDeviceFile, AsU16(options.c_str()));
      for (int i = 0; i < 3; ++i) controller.Log(1, u"setup;", u"stamped");
      controller.UnInit();
    }
    std::vector<std::u16string> lines = LogLines(path);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) {
      CheckLine(l, 1, u"stamped");  // a time of now, in UTC+8
      EXPECT_LT(LineMicroseconds(l), 1000000u);
    }
  }
}

uint32_t RingWriteIndex() {
  std::wstring name = L"ZVXLOG_SHAREMEMORY_V1.0_" + std::to_wstring(GetCurrentProcessId());
  ScopedHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  if (!section) return ~0u;
  ScopedMapView view(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
  uint32_t index = ~0u;
  if (view) std::memcpy(&index, static_cast<const uint8_t*>(view.get()) + 16, 4);
  return index;
}

TEST(LogPeers, AReaderKeepingTheRingMutexCostsThatRecordOnly) {
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  ASSERT_EQ(controller.AddOutputDevice(u"ring", kDeviceShareMemory, u"enable:1"), kOk);
  controller.Log(1, u"", u"before");
  ASSERT_EQ(RingWriteIndex(), 1u);
  {
    std::wstring mutex =
        L"locker_ZVXLOG_SHAREMEMORY_V1.0_" + std::to_wstring(GetCurrentProcessId());
    Peer peer(L"hold " + mutex + L" 30000");
    ASSERT_TRUE(peer.ready());
    auto start = std::chrono::steady_clock::now();
    controller.Log(1, u"", u"dropped");
    EXPECT_LT(SecondsSince(start), 1.0) << "the write waits a short bound only";
    EXPECT_EQ(RingWriteIndex(), 1u) << "the record is dropped";
  }  // the peer ends: its mutex is abandoned, and taken by the next write
  controller.Log(1, u"", u"after");
  EXPECT_EQ(RingWriteIndex(), 2u);
  controller.UnInit();
}

TEST(LogPeers, AViewerThatStopsReadingCostsOneShortWait) {
  const std::wstring pipe = L"pvx_log_stalled_pipe";
  Peer peer(L"stall " + pipe + L" 30000");
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(WaitForPipe(pipe));
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  std::wstring options = L"enable:1 name:" + pipe;
  controller.AddOutputDevice(u"pipe", kDevicePipe, AsU16(options.c_str()));
  std::u16string text(1000, u'p');
  auto start = std::chrono::steady_clock::now();
  // 200 KB: far beyond what the pipe buffers while nobody reads.
  for (int i = 0; i < 100; ++i) controller.Log(1, u"setup;", text.c_str());
  // If each of the 100 lines waited, 50 ms apiece would already take 5 seconds, so the limit tells
  // one wait from many.
  EXPECT_LT(SecondsSince(start), 3.0) << "one bounded wait, then the pipe is closed";
  // Had the peer ended, the writes would have failed at once and the time would prove nothing.
  EXPECT_TRUE(peer.child().running()) << "the viewer was still connected and stalled";
  controller.UnInit();
}

TEST(LogFile, BufferedLinesReachTheFileWithinAboutASecond) {
  std::wstring path = TempPath(L"pvx_flush_timer.log");
  WinLogSystem system;
  CLogController controller(&system);
  controller.Init(u"");
  std::wstring options = L"enable:1 path:'" + path + L"'";
  controller.AddOutputDevice(u"f", kDeviceFile, AsU16(options.c_str()));
  // The second round shows that the timed write happens again after it has run once: 2 lines are
  // wanted, then 4.
  for (int round = 0; round < 2; ++round) {
    controller.Log(2, u"setup;", u"one");
    controller.Log(3, u"setup;", u"two");
    size_t want = 2 * size_t(round + 1);
    EXPECT_LT(LogLines(path).size(), want) << "buffered, not written per statement";
    EXPECT_TRUE(Within(2500, [&] { return LogLines(path).size() == want; }))
        << "no further statement, and still in the file";
  }
  controller.UnInit();
  EXPECT_EQ(LogLines(path).size(), 4u);
}

}  // namespace
}  // namespace pvx::log
