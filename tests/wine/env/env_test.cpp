// The environment exports through the DLL under Wine, checked against what
// the system itself reports: the profile folder and user name, version
// resources of programs built for the test, the C library's scan, the
// clock and the network parameters.
#include <windows.h>
#include <gtest/gtest.h>
#include <iphlpapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "import_hook.h"
#include "plugin_host.h"
#include "scratch_folder.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

std::wstring AppData() {
  wchar_t folder[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder), S_OK);
  return folder;
}

std::wstring Hex(const std::wstring& name) {
  std::wstring hex;
  for (wchar_t c : name) {
    wchar_t bytes[8];
    swprintf(bytes, 8, L"%02x%02x", unsigned(c) & 0xFF, unsigned(c) >> 8);
    hex += bytes;
  }
  return hex;
}

std::wstring Browser() { return AppData() + L"\\zorvi\\Flarn"; }
std::wstring UserData(const std::wstring& user) {
  return Browser() + L"\\UserData\\0A73B7929C9546628F097CEEACA6E079" + Hex(user);
}

std::wstring SystemUserName() {
  wchar_t name[512] = {};
  DWORD size = 512;
  EXPECT_TRUE(GetUserNameW(name, &size));
  return name;
}

void MakeFile(const std::wstring& path) {
  SHCreateDirectoryExW(nullptr, path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
  ScopedFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(h) << path.c_str();
}

// Each test starts and ends without the browser's folders in the profile.
class EnvExportsTest : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  void Clean() {
    RemoveTree(AppData() + L"\\zorvi");
    RemoveTree(AppData() + L"\\Zorvi");
  }
  PluginHost host;
};

// Sets the name Wine's GetUserNameW answers for this process, and puts the
// old one back. Wine derives the profile folder from that name as well;
// with `make_profile` the new profile's application-data folder is made
// (and removed again) so that the folder lookup succeeds.
class UserNameOverride {
 public:
  UserNameOverride(const std::wstring& name, bool make_profile) {
    wchar_t text[1024];
    DWORD n = GetEnvironmentVariableW(L"WINEUSERNAME", text, 1024);
    had_ = n > 0 && n < 1024;
    if (had_) old_ = text;
    n = GetEnvironmentVariableW(L"USERPROFILE", text, 1024);
    std::wstring own_profile(text, n < 1024 ? n : 0);
    profile_ = own_profile.substr(0, own_profile.find_last_of(L'\\') + 1) + name;
    if (make_profile) {
      made_ = true;
      SHCreateDirectoryExW(nullptr, (profile_ + L"\\AppData\\Roaming").c_str(), nullptr);
    }
    SetEnvironmentVariableW(L"WINEUSERNAME", name.c_str());
  }
  ~UserNameOverride() {
    SetEnvironmentVariableW(L"WINEUSERNAME", had_ ? old_.c_str() : nullptr);
    if (made_) RemoveTree(profile_);
  }

 private:
  bool had_ = false;
  bool made_ = false;
  std::wstring old_;
  std::wstring profile_;
};

TEST_F(EnvExportsTest, GetUserPathIsTheProfilesUserDataFolder) {
  EXPECT_EQ(host.Run("GetUserPath", {}), Words{UserData(SystemUserName())});
  UserNameOverride ab(L"ab", true);
  std::wstring app_data = AppData();
  EXPECT_NE(app_data.find(L"\\ab\\"), std::wstring::npos) << app_data.c_str();
  EXPECT_EQ(
      host.Run("GetUserPath", {}),
      Words{app_data + L"\\zorvi\\Flarn\\UserData\\0A73B7929C9546628F097CEEACA6E07961006200"});
}

TEST_F(EnvExportsTest, GetUserPathWithLongUserNames) {
  {
    // A long name gives a result longer than the installer's strings: the
    // host keeps 1023 units of it; a larger string size keeps it whole.
    std::wstring name(200, L'x');
    UserNameOverride long_name(name, true);
    ASSERT_EQ(SystemUserName(), name);
    std::wstring expected = UserData(name);
    ASSERT_GT(expected.size(), 1023u);
    EXPECT_EQ(host.Run("GetUserPath", {}), Words{expected.substr(0, 1023)});
    host.set_string_size(8192);
    EXPECT_EQ(host.Run("GetUserPath", {}), Words{expected});
  }
  // Names that fill the 256-unit buffer (255 units) or do not fit it (256):
  // Wine's profile folder for them would be longer than a path may be, so
  // the folder lookup fails and the export pushes "".
  for (size_t length : {255u, 256u}) {
    UserNameOverride longest(std::wstring(length, L'y'), false);
    EXPECT_EQ(host.Run("GetUserPath", {}), Words{L""}) << length;
    EXPECT_EQ(host.Run("GetSysExtensionPath", {}), Words{L""}) << length;
    // A folder that cannot be found reads as empty text here.
    EXPECT_EQ(host.Run("CheckExtentDir", {}), Words{L"\\Zorvi\\Flarn\\extensions"}) << length;
  }
}

TEST_F(EnvExportsTest, GetSysExtensionPathNeedsOneOfTheTwoFiles) {
  const std::wstring shared = Browser() + L"\\SysData\\localextensions";
  const std::wstring user_db =
      UserData(SystemUserName()) + L"\\localextensions\\localextensions.db";
  EXPECT_EQ(host.Run("GetSysExtensionPath", {}), Words{L""});

  // The directories alone are not extension data.
  SHCreateDirectoryExW(nullptr, shared.c_str(), nullptr);
  SHCreateDirectoryExW(nullptr, (UserData(SystemUserName()) + L"\\localextensions").c_str(),
                       nullptr);
  EXPECT_EQ(host.Run("GetSysExtensionPath", {}), Words{L""});

  MakeFile(user_db);
  EXPECT_EQ(host.Run("GetSysExtensionPath", {}), Words{shared});
  DeleteFileW(user_db.c_str());

  MakeFile(shared + L"\\extdb_v2.json");
  EXPECT_EQ(host.Run("GetSysExtensionPath", {}), Words{shared});
}

TEST_F(EnvExportsTest, CheckExtentDirAppendsTempWhileTheNameExists) {
  const std::wstring base = AppData() + L"\\Zorvi\\Flarn\\extensions";
  EXPECT_EQ(host.Run("CheckExtentDir", {}), Words{base});
  SHCreateDirectoryExW(nullptr, base.c_str(), nullptr);
  CreateDirectoryW((base + L".temp").c_str(), nullptr);
  EXPECT_EQ(host.Run("CheckExtentDir", {}), Words{base + L".temp.temp"});
  // A file of that name takes it as well.
  MakeFile(base + L".temp.temp");
  EXPECT_EQ(host.Run("CheckExtentDir", {}), Words{base + L".temp.temp.temp"});
}

TEST_F(EnvExportsTest, DirectoryChecksOnArgumentsCutTo259Units) {
  EXPECT_EQ(host.Run("CheckInstDir", {L"C:\\Program Files\\Flarn", L"flarn"}), Words{L""});
  EXPECT_EQ(host.Run("CheckInstDir", {L"C:\\MyFlarn", L"Flarn"}), Words{L"C:\\MyFlarn"});
  EXPECT_EQ(host.Run("CheckInstDir", {}), Words{L""});
  EXPECT_EQ(host.Run("IsAutoGeneratedDir", {L"C:\\Program Files\\Flarn\\"}), Words{L"yes"});
  EXPECT_EQ(host.Run("IsAutoGeneratedDir", {L"C:\\flarn"}), Words{L"no"});
  EXPECT_EQ(host.Run("IsAutoGeneratedDir", {}), Words{L"no"});

  // 261 units arrive as their first 259: "...\Fla".
  const std::wstring dir = L"C:\\" + std::wstring(252, L'd') + L"\\Flarn";
  ASSERT_EQ(dir.size(), 261u);
  EXPECT_EQ(host.Run("CheckInstDir", {dir, L"Flarn"}), Words{dir.substr(0, 259)});
  EXPECT_EQ(host.Run("CheckInstDir", {dir, L"FLA"}), Words{L""});
  EXPECT_EQ(host.Run("IsAutoGeneratedDir", {dir}), Words{L"no"});
  const std::wstring fits = L"C:\\" + std::wstring(250, L'd') + L"\\Flarn";  // 259 units
  EXPECT_EQ(host.Run("CheckInstDir", {fits, L"Flarn"}), Words{L""});
  EXPECT_EQ(host.Run("IsAutoGeneratedDir", {fits}), Words{L"yes"});
}

using SwScanf = int(__cdecl*)(const wchar_t*, const wchar_t*, ...);

TEST_F(EnvExportsTest, ParseVersionPushesWhatTheSystemScanConverts) {
  // The system C library's own scan, for comparison.
  auto scan = reinterpret_cast<SwScanf>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"msvcrt.dll"), "swscanf")));
  ASSERT_NE(scan, nullptr);
  const std::wstring texts[] = {
      L"1.2.3.4",
      L"1.2.3",
      L"1.2.3.4.5",
      L"1.2.3.x",
      L"-1.0.0.0",
      L"+5.-6.+7.-0",
      L" 5. 6.\t7.\n8",
      L"\x3000"
      L"1.\xa0"
      L"2.3.4",
      L"5 .1.1.1",
      L"- 5.1.1.1",
      L"1..1.1",
      L"",
      L"   ",
      L"abc",
      L"\xff11.2.3.4",
      L"\x85"
      L"1.2.3.4",
      L"2147483647.2147483648.4294967295.4294967296",
      L"-2147483649.99999999999999999999.18446744073709551617.-4294967297",
      std::wstring(300, L'9') + L".1.2.3"};
  for (const std::wstring& text : texts) {
    int n[4] = {-1, -1, -1, -1};
    std::wstring popped = text.substr(0, 259);
    int converted = scan(popped.c_str(), L"%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
    Words expected{L"failed"};
    if (converted == 4) {
      expected = {L"success"};
      for (int v : n) expected.push_back(std::to_wstring(v));
    }
    EXPECT_EQ(host.Run("ParseVersion", {text}), expected) << text.substr(0, 40).c_str();
  }
  // The numbers in their natural order once "success" is popped.
  EXPECT_EQ(host.Run("ParseVersion", {L"10.20.30.40"}),
            (Words{L"success", L"10", L"20", L"30", L"40"}));
}

TEST_F(EnvExportsTest, IsOldVersionComparesTheFilesProductVersion) {
  struct Case {
    const wchar_t* file;
    const wchar_t* version;
    const wchar_t* answer;
  };
  const Case cases[] = {
      {L"pvx_env_ver_plain.exe", L"2.0.1.4", L"yes"},
      {L"pvx_env_ver_plain.exe", L"2.0.1.5", L"no"},
      {L"pvx_env_ver_plain.exe", L"2,0,1,4", L"yes"},
      {L"pvx_env_ver_plain.exe", L"2.0", L"no"},        // third component 1 against 0
      {L"pvx_env_ver_commas.exe", L"2.0.3.0", L"yes"},  // "2, 0, 3, 1"
      {L"pvx_env_ver_commas.exe", L"2.0.3.1", L"no"},
      {L"pvx_env_ver_padded.exe", L"3.0.4.9", L"yes"},  // block 000703a8, "3.0.5.0"
      {L"pvx_env_ver_padded.exe", L"3.0.0.9", L"no"},
      // No ProductVersion under the translation's block, no resource, no
      // file: an empty product version, newer only than negative numbers.
      {L"pvx_env_ver_codepage.exe", L"0.0.0.1", L"no"},
      {L"pvx_env_ver_codepage.exe", L"-1", L"yes"},
      {L"pvx_env_ver_none.exe", L"0", L"no"},
      {L"pvx_env_ver_none.exe", L"-1", L"yes"},
      {L"pvx_env_missing.exe", L"1.0", L"no"},
      {L"pvx_env_missing.exe", L"-1.0", L"yes"},
  };
  for (const Case& c : cases) {
    std::wstring path = TestDataPath(c.file);
    EXPECT_EQ(host.Run("IsOldVersion", {path, c.version, L"unused"}), Words{c.answer})
        << c.file << " " << c.version;
  }
  // The third argument is taken off the stack; what lies below stays.
  host.Push(L"below");
  EXPECT_EQ(host.Run("IsOldVersion", {TestDataPath(L"pvx_env_ver_plain.exe"), L"1", L"x"}),
            (Words{L"yes", L"below"}));
}

TEST_F(EnvExportsTest, GetCurTimeLiesBetweenTwoReadingsOfTheClock) {
  auto text = [] {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t s[32];
    swprintf(s, 32, L"%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond, t.wMilliseconds);
    return std::wstring(s);
  };
  std::wstring before = text();
  Words pushed = host.Run("GetCurTime", {});
  std::wstring after = text();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].size(), 17u);
  EXPECT_EQ(pushed[0].find_first_not_of(L"0123456789"), std::wstring::npos);
  EXPECT_LE(before, pushed[0]);
  EXPECT_LE(pushed[0], after);
}

TEST_F(EnvExportsTest, GetLocalUniqStringIsTheUnixTime) {
  long long before = _time64(nullptr);
  Words first = host.Run("GetLocalUniqString", {});
  Words second = host.Run("GetLocalUniqString", {});
  long long after = _time64(nullptr);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  long long value = _wtoi64(first[0].c_str());
  EXPECT_EQ(std::to_wstring(value), first[0]);
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
  if (after == before) {
    EXPECT_EQ(first, second) << "the same second gives the same text";
  }
}

TEST_F(EnvExportsTest, GetFirstDnsIsTheFirstServerOfTheNetworkParameters) {
  ULONG size = 0;
  std::wstring expected = L"null";
  if (GetNetworkParams(nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<FIXED_INFO*>(buffer.data());
    if (GetNetworkParams(info, &size) == ERROR_SUCCESS) {
      const char* a = info->DnsServerList.IpAddress.String;
      expected.assign(a, a + strnlen(a, 16));
    }
  }
  EXPECT_EQ(host.Run("GetFirstDns", {}), Words{expected});
}

TEST_F(EnvExportsTest, GetSystemUILangUnderWinesDefaultLocale) {
  if (GetUserDefaultUILanguage() != 0x0409) GTEST_SKIP() << "the run chose another locale";
  EXPECT_EQ(host.Run("GetSystemUILang", {}), Words{L"en-US"});
}

// The DLL finds the version and network functions at run time. Its calls
// to LoadLibraryExW and GetProcAddress are recorded through its import
// table; GetProcAddress answers null for the one name being refused.
std::vector<std::wstring>* g_libraries = nullptr;
const char* g_refused = nullptr;
decltype(&::LoadLibraryExW) g_load = nullptr;
decltype(&::GetProcAddress) g_find = nullptr;

HMODULE WINAPI RecordLoad(LPCWSTR name, HANDLE file, DWORD flags) {
  if (g_libraries) g_libraries->push_back(name ? name : L"(null)");
  return g_load(name, file, flags);
}
FARPROC WINAPI RefuseFind(HMODULE module, LPCSTR name) {
  // Names, not ordinals (whose "pointer" is a small number).
  if (g_refused && HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0 && strcmp(name, g_refused) == 0)
    return nullptr;
  return g_find(module, name);
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = towlower(c);
  return s;
}

TEST_F(EnvExportsTest, VersionAndNetworkFunctionsComeFromTheSystemFolderOrCountAsFailed) {
  ImportHook load(host.module(), "kernel32.dll", "LoadLibraryExW", &RecordLoad);
  g_load = load.original<decltype(&::LoadLibraryExW)>();
  ImportHook find(host.module(), "kernel32.dll", "GetProcAddress", &RefuseFind);
  g_find = find.original<decltype(&::GetProcAddress)>();
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);

  const std::vector<std::wstring> newer = {TestDataPath(L"pvx_env_ver_plain.exe"), L"2.0.1.4",
                                           L"x"};
  std::vector<std::wstring> libraries;
  g_libraries = &libraries;
  EXPECT_EQ(host.Run("IsOldVersion", newer), Words{L"yes"});
  host.Run("GetFirstDns", {});
  g_libraries = nullptr;
  ASSERT_FALSE(libraries.empty());
  for (const std::wstring& library : libraries) {
    std::wstring folder = library.substr(0, library.find_last_of(L'\\'));
    EXPECT_EQ(Lower(folder), Lower(system)) << std::string(library.begin(), library.end());
  }
  EXPECT_NE(std::find(libraries.begin(), libraries.end(), std::wstring(system) + L"\\version.dll"),
            libraries.end());
  EXPECT_NE(std::find(libraries.begin(), libraries.end(), std::wstring(system) + L"\\iphlpapi.dll"),
            libraries.end());

  // A function the system library lacks answers as its failure would.
  for (const char* name : {"GetFileVersionInfoSizeW", "GetFileVersionInfoW", "VerQueryValueW"}) {
    g_refused = name;
    EXPECT_EQ(host.Run("IsOldVersion", newer), Words{L"no"}) << name;
  }
  g_refused = "GetNetworkParams";
  EXPECT_EQ(host.Run("GetFirstDns", {}), Words{L"null"});
  g_refused = nullptr;
}

}  // namespace
}  // namespace pvx::test
