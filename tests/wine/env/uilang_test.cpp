// GetSystemUILang in a process whose locale the test run chose: the
// arguments are the language identifier Wine must report (hexadecimal)
// and the code the export must push.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin_host.h"

namespace {

unsigned g_language = 0;
std::wstring g_code;

TEST(SystemUILangTest, PushesTheCodeOfThePrimaryLanguage) {
  ASSERT_EQ(GetUserDefaultUILanguage(), g_language) << "the locale did not reach Wine";
  pvx::test::PluginHost host;
  EXPECT_EQ(host.Run("GetSystemUILang", {}), std::vector<std::wstring>{g_code});
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: wine_env_uilang_test <language hex> <code>\n");
    return 2;
  }
  g_language = unsigned(std::strtoul(argv[1], nullptr, 16));
  g_code.assign(argv[2], argv[2] + std::strlen(argv[2]));
  return RUN_ALL_TESTS();
}
