// The process-wide answers the subsystems ask before they trust per-user
// state: the token's elevation and where system libraries come from.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/elevation_win.h"
#include "import_hook.h"
#include "base/system_library_win.h"
#include "plugin_host.h"

namespace {

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// Wine gives every process an elevated token.
TEST(Elevation, WineTokenCountsAsElevated) { EXPECT_TRUE(pvx::ProcessIsElevated()); }

TEST(SystemLibrary, ComesFromTheSystemFolderNeverFromBesideTheProgram) {
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  HMODULE version = pvx::LoadSystemLibrary(L"version.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(_wcsicmp(Folder(ModulePath(version)).c_str(), std::wstring(system, n).c_str()), 0);

  // A library that exists only beside the program (as a planted one in a
  // downloads folder would) is found by the standard search, not here.
  std::wstring exe = ModulePath(nullptr);
  std::wstring planted = Folder(exe) + L"\\pvx_planted_only_here.dll";
  ASSERT_TRUE(CopyFileW(ModulePath(GetModuleHandleW(L"kernel32.dll")).c_str(), planted.c_str(),
                        FALSE));
  EXPECT_EQ(pvx::LoadSystemLibrary(L"pvx_planted_only_here.dll"), nullptr);
  HMODULE searched = LoadLibraryW(L"pvx_planted_only_here.dll");
  EXPECT_NE(searched, nullptr) << "the standard search order finds the planted copy";
  if (searched) FreeLibrary(searched);
  DeleteFileW(planted.c_str());
}

TEST(SystemLibrary, TypedFunctionOrNull) {
  auto query = pvx::SystemFunction<decltype(&::GetFileVersionInfoSizeW)>(
      L"version.dll", "GetFileVersionInfoSizeW");
  ASSERT_NE(query, nullptr);
  DWORD handle = 0;
  EXPECT_GT(query(ModulePath(GetModuleHandleW(L"kernel32.dll")).c_str(), &handle), 0u);
  EXPECT_EQ(pvx::SystemFunction<FARPROC>(L"version.dll", "NoSuchFunction"), nullptr);
  EXPECT_EQ(pvx::SystemFunction<FARPROC>(L"pvx_no_such_library.dll", "Any"), nullptr);
}

// The import hook sees each call the DLL makes to the system and may
// answer in the system's place; the DLL's own calls go through its table.
decltype(&::GetLocalTime) g_local_time = nullptr;
int g_local_time_calls = 0;
void WINAPI FixedLocalTime(SYSTEMTIME* t) {
  ++g_local_time_calls;
  g_local_time(t);
  t->wYear = 2001;
  t->wMonth = 2;
  t->wDay = 3;
  t->wHour = 4;
  t->wMinute = 5;
  t->wSecond = 6;
  t->wMilliseconds = 7;
}

TEST(ImportHook, AnswersForTheSystemAndPutsTheEntryBack) {
  pvx::test::PluginHost host;
  ASSERT_TRUE(pvx::test::ModuleImports(host.module(), "KERNEL32.dll", "GetLocalTime"));
  EXPECT_FALSE(pvx::test::ModuleImports(host.module(), "kernel32.dll", "NoSuchFunction"));
  {
    pvx::test::ImportHook hook(host.module(), "kernel32.dll", "GetLocalTime", &FixedLocalTime);
    ASSERT_TRUE(hook.installed());
    g_local_time = hook.original<decltype(&::GetLocalTime)>();
    EXPECT_EQ(host.Run("GetCurTime", {}), std::vector<std::wstring>{L"20010203040506007"});
    EXPECT_EQ(g_local_time_calls, 1);
  }
  std::vector<std::wstring> now = host.Run("GetCurTime", {});
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], L"20010203040506007");
  EXPECT_EQ(g_local_time_calls, 1);
}

}  // namespace
