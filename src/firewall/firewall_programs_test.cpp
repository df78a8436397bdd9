#include "firewall/firewall_programs.h"

#include <gtest/gtest.h>

namespace pvx::firewall {
namespace {

using Paths = std::vector<std::u16string>;

TEST(BrowserProgramPathsTest, AppendsTheThreeProgramsToTheDirectoryAsItIs) {
  EXPECT_EQ(
      BrowserProgramPaths(u"C:\\Program Files\\Flarn"),
      (Paths{u"C:\\Program Files\\Flarn\\Flarn.exe", u"C:\\Program Files\\Flarn\\CrashReport.exe",
             u"C:\\Program Files\\Flarn\\zvtray.exe"}));
  EXPECT_EQ(BrowserProgramPaths(u""),
            (Paths{u"\\Flarn.exe", u"\\CrashReport.exe", u"\\zvtray.exe"}));
  // A trailing separator stays: the script is told not to give one.
  EXPECT_EQ(BrowserProgramPaths(u"D:\\x\\")[0], u"D:\\x\\\\Flarn.exe");
}

}  // namespace
}  // namespace pvx::firewall
