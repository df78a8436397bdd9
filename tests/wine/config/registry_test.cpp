// GetPreInstMainTn against Wine's registry: "MainTn" as it is, else the
// enciphered "from" cut to its main identifier.
#include <gtest/gtest.h>

#include <optional>

#include "base/unique_win.h"
#include "base/wide_win.h"
#include "child_process.h"
#include "config/config_cipher.h"
#include "key_open_recorder.h"
#include "plugin_host.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;
constexpr wchar_t kKey[] = L"SOFTWARE\\Zorvi\\Flarn";

void SetValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

std::wstring Enciphered(const std::u16string& tn) { return ToWide(config::EncryptString(tn)); }

// The browser's 32-bit setup writes the key in the 32-bit registry view;
// a 64-bit test names that view (in a 32-bit prefix there is only one).
void DeleteFlarnKey(REGSAM view = KEY_WOW64_32KEY) {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, view, 0);
}

void WriteFlarnKey(const std::optional<std::wstring>& main_tn,
                   const std::optional<std::wstring>& from, REGSAM view = KEY_WOW64_32KEY) {
  DeleteFlarnKey(view);
  ScopedRegKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  if (main_tn) SetValue(key.get(), L"MainTn", *main_tn);
  if (from) SetValue(key.get(), L"from", *from);
}

// Runs the installer built for this test and returns what it wrote.
std::wstring RunInstaller() {
  std::wstring result = TestDataPath(L"pvx_preinst_result.txt");
  DeleteFileW(result.c_str());
  ChildProcess setup(TestDataPath(L"pvx_preinst_setup.exe"), L"/S");
  EXPECT_TRUE(setup.started());
  EXPECT_TRUE(setup.WaitForExit(60000));
  ScopedFile h(CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr));
  if (!h) return L"<no result>";
  wchar_t text[1024] = {};
  DWORD read = 0;
  ReadFile(h.get(), text, sizeof(text) - sizeof(wchar_t), &read, nullptr);
  std::wstring out(text, read / sizeof(wchar_t));
  if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
  return out;
}

class PreInstalledTnTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteFlarnKey(); }
  void TearDown() override {
    DeleteFlarnKey();
    if (sizeof(void*) == 8) DeleteFlarnKey(KEY_WOW64_64KEY);
  }
};

TEST_F(PreInstalledTnTest, MainTnWinsElseFromIsDecipheredAndCut) {
  struct Case {
    const char* what;
    std::optional<std::wstring> main_tn, from;
    std::wstring want;
  };
  const Case cases[] = {
      {"MainTn alone", L"abc", std::nullopt, L"abc"},
      {"MainTn wins", L"abc", Enciphered(u"xyz_zvbrowser_ie_dg"), L"abc"},
      {"empty MainTn wins", L"", Enciphered(u"xyz_zvbrowser_ie_dg"), L""},
      {"from with _ie_dg", std::nullopt, Enciphered(u"xyz_zvbrowser_ie_dg"), L"xyz_zvbrowser"},
      {"from with _zvbrowser", std::nullopt, Enciphered(u"abcdefgh_zvbrowser"), L"abcdefgh"},
      {"from without a suffix", std::nullopt, Enciphered(u"abcdefghijklmnop"), L""},
      {"short from is plain", std::nullopt, L"a_ie_dg", L"a"},
      {"empty from", std::nullopt, L"", L""},
      {"key without values", std::nullopt, std::nullopt, L""},
  };
  PluginHost host;
  for (const Case& c : cases) {
    WriteFlarnKey(c.main_tn, c.from);
    EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{c.want}) << c.what;
  }
  DeleteFlarnKey();
  EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{L""}) << "no key";
}

TEST_F(PreInstalledTnTest, GetTnFormRoundTripsThroughTheRegistry) {
  // What the script stores from GetTn's enciphered result is what "from"
  // holds; GetOriginalTn gives the identifier back.
  PluginHost host;
  std::wstring from = Enciphered(u"chan_zvbrowser_ie_dg");
  EXPECT_EQ(host.Run("GetOriginalTn", {from}), Words{L"chan_zvbrowser_ie_dg"});
  WriteFlarnKey(std::nullopt, from);
  EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{L"chan_zvbrowser"});
}

TEST_F(PreInstalledTnTest, RealInstallerReadsTheRegistry) {
  WriteFlarnKey(L"abc", std::nullopt);
  EXPECT_EQ(RunInstaller(), L"abc");
  WriteFlarnKey(std::nullopt, Enciphered(u"xyz_zvbrowser_ie_dg"));
  EXPECT_EQ(RunInstaller(), L"xyz_zvbrowser");
  DeleteFlarnKey();
  EXPECT_EQ(RunInstaller(), L"");
}

TEST_F(PreInstalledTnTest, SixtyFourBitPlugInReadsTheThirtyTwoBitView) {
  if (sizeof(void*) != 8) GTEST_SKIP() << "a 32-bit prefix has one registry view";
  // The 64-bit view's own key, which no 32-bit program sees, is never read.
  WriteFlarnKey(L"view64", std::nullopt, KEY_WOW64_64KEY);
  PluginHost host;
  EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{L""});
  WriteFlarnKey(L"view32", std::nullopt);
  EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{L"view32"});
  EXPECT_EQ(RunInstaller(), L"view32");
}

TEST_F(PreInstalledTnTest, TheKeyIsOpenedOnlyToQueryItsValues) {
  // "from" alone, so that both values are queried through the one key.
  WriteFlarnKey(std::nullopt, Enciphered(u"xyz_zvbrowser_ie_dg"));
  PluginHost host;
  KeyOpenRecorder recorder(host.module());
  EXPECT_EQ(host.Run("GetPreInstMainTn", {}), Words{L"xyz_zvbrowser"});
  std::vector<KeyOpen> opens = recorder.Take();
  const REGSAM view = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(opens[0].subkey, kKey);
  EXPECT_EQ(opens[0].rights, KEY_QUERY_VALUE | view);
}

}  // namespace
}  // namespace pvx::test
