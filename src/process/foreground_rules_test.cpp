#include "process/foreground_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pvx::process {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Windows 1 to 9 exist; window w belongs to thread w * 10, and the
// installer's thread is 70 (window 7 is its own). The taskbar is window 8
// (or none). The first `refusals` foreground requests are refused; windows
// in `hung` do not answer; attaching fails when `attach_fails`.
class FakeDesktop final : public ForegroundSystem {
 public:
  Window foreground = 0;
  Window taskbar = 8;
  int refusals = 0;
  std::set<Window> hung;
  bool attach_fails = false;
  std::vector<std::string> calls;

  bool IsWindow(Window w) override { return w >= 1 && w <= 9; }
  Window Foreground() override { return foreground; }
  bool SetForeground(Window w) override {
    calls.push_back("set " + std::to_string(w));
    if (refusals > 0) {
      --refusals;
      return false;
    }
    foreground = w;
    return true;
  }
  Window Taskbar() override { return taskbar; }
  uint32_t ThreadOf(Window w) override { return IsWindow(w) ? uint32_t(w * 10) : 0; }
  uint32_t CurrentThread() override { return 70; }
  bool Answers(Window w) override {
    calls.push_back("ask " + std::to_string(w));
    return hung.count(w) == 0;
  }
  bool AttachInput(uint32_t from, uint32_t to, bool attach) override {
    calls.push_back((attach ? "attach " : "detach ") + std::to_string(from) + ">" +
                    std::to_string(to));
    return !attach_fails;
  }
  void BringToTop(Window w) override { calls.push_back("top " + std::to_string(w)); }
};

TEST(ForceForegroundTest, NothingForNoWindowOrTheWindowInFront) {
  FakeDesktop desktop;
  desktop.foreground = 3;
  ForceForeground(desktop, 0);
  ForceForeground(desktop, 42);
  ForceForeground(desktop, 3);  // already in front: not even raised
  EXPECT_THAT(desktop.calls, IsEmpty());
}

TEST(ForceForegroundTest, PlainRequestThenRaise) {
  FakeDesktop desktop;
  desktop.foreground = 3;
  ForceForeground(desktop, 5);
  EXPECT_THAT(desktop.calls, ElementsAre("set 5", "top 5"));
  EXPECT_EQ(desktop.foreground, 5u);
}

TEST(ForceForegroundTest, RefusedRequestAttachesOnlyTheInstallersThread) {
  // The installer's thread (70) is attached to the lender's thread and
  // detached right after the second request; the browser's thread (50) is
  // never attached to anything.
  FakeDesktop desktop;
  desktop.foreground = 3;
  desktop.refusals = 1;
  ForceForeground(desktop, 5);
  EXPECT_THAT(desktop.calls,
              ElementsAre("set 5", "ask 3", "attach 70>30", "set 5", "detach 70>30", "top 5"));
  EXPECT_EQ(desktop.foreground, 5u);

  // Nothing in front: the taskbar's thread lends its input. A second
  // refusal still ends with the window raised.
  FakeDesktop empty;
  empty.refusals = 2;
  ForceForeground(empty, 5);
  EXPECT_THAT(empty.calls,
              ElementsAre("set 5", "ask 8", "attach 70>80", "set 5", "detach 70>80", "top 5"));
}

TEST(ForceForegroundTest, NoAttachmentWhenThereIsNoThreadToBorrowFrom) {
  // Each case is refused once and must end with the window raised, without
  // a second request and without leaving anything attached.
  struct Case {
    const char* name;
    ForegroundSystem::Window foreground;
    ForegroundSystem::Window taskbar;
    bool hung_lender;
    bool attach_fails;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the lender does not answer", 3, 8, true, false, {"set 5", "ask 3", "top 5"}},
      {"the installer's own window is in front", 7, 8, false, false, {"set 5", "top 5"}},
      {"no foreground and no taskbar", 0, 0, false, false, {"set 5", "top 5"}},
      {"attaching fails", 3, 8, false, true, {"set 5", "ask 3", "attach 70>30", "top 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop desktop;
    desktop.foreground = c.foreground;
    desktop.taskbar = c.taskbar;
    desktop.refusals = 1;
    if (c.hung_lender) desktop.hung.insert(c.foreground);
    desktop.attach_fails = c.attach_fails;
    ForceForeground(desktop, 5);
    EXPECT_THAT(desktop.calls, ElementsAreArray(c.calls));
  }
}

}  // namespace
}  // namespace pvx::process
