// GetUserId through the DLL under Wine: what it pops and pushes, the form
// of both texts, and the machine GUID kept in the store file.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <regex>
#include <string>

#include "plugin_host.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;

// A machine GUID in one of its forms: digest (lower case), random (upper
// case but for digits 13 to 16) or, in theory, the fault constant.
bool IsMachineGuid(const std::wstring& s) {
  static const std::wregex kForm(L"[0-9a-f]{32}|[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}");
  return std::regex_match(s, kForm);
}

bool IsHardwareId(const std::wstring& s) {
  static const std::wregex kForm(
      L"C_(0|[0-9A-F]{24})-D_[0-9A-Za-z%._~+-]{1,120}-M_(0|([0-9A-F]{2})+)-V_(0|[0-9A-F]{8})");
  return std::regex_match(s, kForm);
}

std::wstring StorePath() {
  wchar_t folder[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_DOCUMENTS, TRUE);
  return std::wstring(folder) + L"\\Zorvi\\Common\\I18N\\conf.db";
}

TEST(GetUserIdTest, PushesTheHardwareIdentifierThenTheMachineGuid) {
  PluginHost host;
  host.Push(L"below");
  Words got = host.Run("GetUserId", {L"unused argument"});
  ASSERT_EQ(got.size(), 3u) << "two pushes above the untouched entry";
  EXPECT_TRUE(IsMachineGuid(got[0])) << got[0];
  EXPECT_TRUE(IsHardwareId(got[1])) << got[1];
  EXPECT_EQ(got[2], L"below");
  EXPECT_NE(got[0], L"30000000000000000000000000000001");

  // The store holds what was handed out.
  wchar_t stored[64] = {};
  GetPrivateProfileStringW(L"config4", L"config11", L"", stored, 64, StorePath().c_str());
  EXPECT_EQ(got[0], stored);

  // An empty stack: nothing to pop, both texts still pushed; the GUID is the
  // one computed before, the identifier is composed again the same way.
  Words again = host.Run("GetUserId", {});
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0], got[0]);
  EXPECT_EQ(again[1], got[1]);
}

}  // namespace
}  // namespace pvx::test
