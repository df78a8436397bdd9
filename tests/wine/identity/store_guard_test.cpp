// The store's checks in the shipped DLL, seen through its import table:
// the rights and flags of every inspection, and what GetUserId does when
// the system reports what Wine cannot make (a folder of another owner, a
// reparse point) or when another process squats the store's lock. The DLL
// computes the GUID once per process, so each scenario runs as a test
// program of its own (see CMakeLists.txt); each plants a store in the
// prefix's all-users documents folder and puts the old one back after.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "child_process.h"
#include "import_hook.h"
#include "plugin_host.h"

namespace pvx::test {
namespace {

// A random-form GUID no computation here would give, stored without a
// checksum: loading it makes the store dirty, so any save would rewrite it.
const wchar_t kPlanted[] = L"0123456789ABcdef0123456789ABCDEF";

std::wstring Documents() {
  wchar_t folder[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_DOCUMENTS, TRUE);
  return folder;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Open {
  std::wstring path;
  DWORD access, share, disposition, flags;
  HANDLE handle;
};
std::vector<Open> g_opens;
decltype(&::CreateFileW) g_create_file;
HANDLE WINAPI RecordCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                               DWORD disposition, DWORD flags, HANDLE templ) {
  HANDLE h = g_create_file(path, access, share, sa, disposition, flags, templ);
  g_opens.push_back({path, access, share, disposition, flags, h});
  return h;
}
std::wstring PathOf(HANDLE h) {
  for (const Open& o : g_opens)
    if (o.handle == h) return o.path;
  return {};
}

// The name whose facts the hooks below alter, and the asked information.
std::wstring g_altered;
std::vector<SECURITY_INFORMATION> g_owner_asks;
decltype(&::GetKernelObjectSecurity) g_get_security;
BOOL WINAPI AnswerOwner(HANDLE h, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD size,
                        LPDWORD needed) {
  g_owner_asks.push_back(info);
  BOOL ok = g_get_security(h, info, sd, size, needed);
  if (!ok || PathOf(h) != g_altered || size < sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE) {
    return ok;
  }
  // Another user's SID, as an absolute descriptor inside the caller's buffer.
  auto* sid = reinterpret_cast<BYTE*>(sd) + sizeof(SECURITY_DESCRIPTOR);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  InitializeSid(sid, &nt, 5);
  const DWORD subs[] = {21, 1, 2, 3, 1001};
  for (DWORD i = 0; i < 5; ++i) *GetSidSubAuthority(sid, i) = subs[i];
  InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(sd, sid, FALSE);
  return TRUE;
}

decltype(&::GetFileInformationByHandle) g_get_information;
BOOL WINAPI AnswerReparse(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  BOOL ok = g_get_information(h, info);
  if (ok && PathOf(h) == g_altered) info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return ok;
}

int g_section_reads = 0;
decltype(&::GetPrivateProfileSectionNamesW) g_section_names;
DWORD WINAPI CountSectionReads(LPWSTR buffer, DWORD size, LPCWSTR file) {
  ++g_section_reads;
  return g_section_names(buffer, size, file);
}

std::vector<DWORD> g_mutex_access;
decltype(&::CreateMutexExW) g_create_mutex;
HANDLE WINAPI RecordMutex(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, DWORD flags, DWORD access) {
  if (name && std::wstring(name).find(L"Mutex_ZRVII18NGUID_") != std::wstring::npos)
    g_mutex_access.push_back(access);
  return g_create_mutex(sa, name, flags, access);
}

class StoreGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Documents();
    folders_ = {root_, root_ + L"\\Zorvi", root_ + L"\\Zorvi\\Common",
                root_ + L"\\Zorvi\\Common\\I18N"};
    file_ = folders_.back() + L"\\conf.db";
    for (const std::wstring& f : folders_) CreateDirectoryW(f.c_str(), nullptr);
    had_ = GetFileAttributesW(file_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (had_) saved_ = ReadBytes(file_);
    std::string planted =
        "[config4]\r\nconfig11=" + std::string(std::begin(kPlanted), std::end(kPlanted) - 1) +
        "\r\n";
    std::ofstream(std::string(file_.begin(), file_.end()), std::ios::binary) << planted;
    planted_ = planted;
  }
  void TearDown() override {
    if (had_) {
      std::ofstream(std::string(file_.begin(), file_.end()), std::ios::binary) << saved_;
    } else {
      DeleteFileW(file_.c_str());
    }
  }

  // GetUserId's machine GUID.
  std::wstring Guid() {
    std::vector<std::wstring> got = host_.Run("GetUserId", {L""});
    return got.empty() ? std::wstring() : got[0];
  }

  PluginHost host_;
  std::wstring root_, file_;
  std::vector<std::wstring> folders_;
  std::string planted_, saved_;
  bool had_ = false;
};

TEST_F(StoreGuardTest, EveryNameIsInspectedWithLeastRightsAndHeldInPlace) {
  ImportHook open(host_.module(), "kernel32.dll", "CreateFileW", &RecordCreateFile);
  g_create_file = open.original<decltype(&::CreateFileW)>();
  ImportHook owner(host_.module(), "advapi32.dll", "GetKernelObjectSecurity", &AnswerOwner);
  g_get_security = owner.original<decltype(&::GetKernelObjectSecurity)>();
  ImportHook mutex(host_.module(), "kernel32.dll", "CreateMutexExW", &RecordMutex);
  g_create_mutex = mutex.original<decltype(&::CreateMutexExW)>();

  EXPECT_EQ(Guid(), kPlanted) << "an ordinary store is read";
  std::vector<std::wstring> names = folders_;
  names.push_back(file_);
  for (const std::wstring& name : names) {
    bool seen = false;
    for (const Open& o : g_opens) {
      if (o.path != name) continue;
      seen = true;
      EXPECT_EQ(o.access, DWORD(FILE_READ_ATTRIBUTES | READ_CONTROL)) << o.path;
      EXPECT_EQ(o.share, DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)) << o.path << ": no deletion";
      EXPECT_EQ(o.disposition, DWORD(OPEN_EXISTING)) << o.path;
      EXPECT_EQ(o.flags, DWORD(FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT))
          << o.path << ": a reparse point is opened itself";
    }
    EXPECT_TRUE(seen) << "not inspected: " << std::string(name.begin(), name.end());
  }
  ASSERT_FALSE(g_owner_asks.empty());
  for (SECURITY_INFORMATION info : g_owner_asks)
    EXPECT_EQ(info, SECURITY_INFORMATION(OWNER_SECURITY_INFORMATION));
  ASSERT_FALSE(g_mutex_access.empty());
  for (DWORD access : g_mutex_access) EXPECT_EQ(access, DWORD(SYNCHRONIZE));
  EXPECT_NE(ReadBytes(file_), planted_) << "and written: the checksum it lacked";
}

TEST_F(StoreGuardTest, AFolderOfAnotherOwnerIsReadButNotWritten) {
  ImportHook open(host_.module(), "kernel32.dll", "CreateFileW", &RecordCreateFile);
  g_create_file = open.original<decltype(&::CreateFileW)>();
  ImportHook owner(host_.module(), "advapi32.dll", "GetKernelObjectSecurity", &AnswerOwner);
  g_get_security = owner.original<decltype(&::GetKernelObjectSecurity)>();
  g_altered = root_ + L"\\Zorvi";
  EXPECT_EQ(Guid(), kPlanted) << "read";
  EXPECT_EQ(ReadBytes(file_), planted_) << "written";
}

TEST_F(StoreGuardTest, AReparsePointOnTheWayLeavesTheStoreUnread) {
  ImportHook open(host_.module(), "kernel32.dll", "CreateFileW", &RecordCreateFile);
  g_create_file = open.original<decltype(&::CreateFileW)>();
  ImportHook info(host_.module(), "kernel32.dll", "GetFileInformationByHandle", &AnswerReparse);
  g_get_information = info.original<decltype(&::GetFileInformationByHandle)>();
  ImportHook names(host_.module(), "kernel32.dll", "GetPrivateProfileSectionNamesW",
                   &CountSectionReads);
  g_section_names = names.original<decltype(&::GetPrivateProfileSectionNamesW)>();
  g_altered = root_ + L"\\Zorvi\\Common";
  std::wstring guid = Guid();
  EXPECT_EQ(guid.size(), 32u);
  EXPECT_NE(guid, kPlanted) << "read";
  EXPECT_EQ(g_section_reads, 0);
  EXPECT_EQ(ReadBytes(file_), planted_) << "written";
}

TEST_F(StoreGuardTest, ASquattedLockLeavesTheStoredGuid) {
  ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, L"pvx_identity_guard_ready"));
  ASSERT_TRUE(ready);
  ChildProcess squatter(TestDataPath(L"pvx_identity_peer.exe"),
                        L"squat-lock pvx_identity_guard_ready");
  ASSERT_TRUE(squatter.started());
  ASSERT_EQ(WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(Guid(), kPlanted);
  EXPECT_EQ(ReadBytes(file_), planted_) << "written without the lock";
}

}  // namespace
}  // namespace pvx::test
