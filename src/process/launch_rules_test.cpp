#include "process/launch_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "process/fake_process_platform.h"

namespace pvx::process {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FakeShell final : public DesktopShell {
 public:
  int32_t answer = 0;
  std::vector<std::u16string> asked;  // file|parameters
  int32_t Execute(std::u16string_view file, std::u16string_view parameters) override {
    asked.push_back(std::u16string(file) + u"|" + std::u16string(parameters));
    return answer;
  }
};

TEST(StartAsDesktopUserTest, AsksTheShellOnlyAsTheDesktopsUser) {
  struct Case {
    DesktopFacts desktop;
    const char16_t* reason;  // in the note; null: the shell is asked
  } cases[] = {
      {FakeProcessPlatform().desktop, nullptr},
      {SessionZeroDesktop(), u"session 0"},
      {OtherAccountDesktop(), u"another account"},
      {{1u, DesktopFacts::Owner::kNoWindow, DesktopFacts::Owner::kOtherAccount, false},
       u"no desktop shell"},
  };
  for (const Case& c : cases) {
    FakeProcessPlatform processes;
    processes.desktop = c.desktop;
    FakeShell shell;
    bool started = StartAsDesktopUser(processes, shell, u"C:\\F\\flarn.exe", u"--x");
    EXPECT_EQ(started, c.reason == nullptr);
    if (c.reason == nullptr) {
      EXPECT_THAT(shell.asked, ElementsAre(u"C:\\F\\flarn.exe|--x"));
      EXPECT_THAT(processes.notes, IsEmpty());
      continue;
    }
    EXPECT_THAT(shell.asked, IsEmpty()) << "nothing started under the installer's account";
    ASSERT_EQ(processes.notes.size(), 1u);
    EXPECT_EQ(processes.notes[0].rfind(u"BehaveStartBrowser: started nothing: ", 0), 0u);
    EXPECT_NE(processes.notes[0].find(c.reason), std::u16string::npos) << c.reason[0];
  }
}

TEST(StartAsDesktopUserTest, ARefusedRequestIsNotedWithItsStatus) {
  FakeProcessPlatform processes;
  FakeShell shell;
  shell.answer = int32_t(0x80004005u);
  EXPECT_FALSE(StartAsDesktopUser(processes, shell, u"a.exe", u""));
  EXPECT_THAT(shell.asked, ElementsAre(u"a.exe|"));
  EXPECT_THAT(processes.notes,
              ElementsAre(u"BehaveStartBrowser: started nothing: the desktop shell did not take "
                          u"the request (0x80004005)"));
}

}  // namespace
}  // namespace pvx::process
