#include "process/foreground_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pvx::process {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Windows 1 to 9 exist; window w belongs to thread w * 10. The taskbar is
// window 8. The first `refusals` foreground requests are refused.
class FakeDesktop final : public ForegroundSystem {
 public:
  Window foreground = 0;
  int refusals = 0;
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
  Window Taskbar() override { return 8; }
  uint32_t ThreadOf(Window w) override { return uint32_t(w * 10); }
  void AttachInput(uint32_t from, uint32_t to, bool attach) override {
    calls.push_back((attach ? "attach " : "detach ") + std::to_string(from) + ">" +
                    std::to_string(to));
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

TEST(ForceForegroundTest, RefusedRequestBorrowsTheForegroundThreadsInput) {
  FakeDesktop desktop;
  desktop.foreground = 3;
  desktop.refusals = 1;
  ForceForeground(desktop, 5);
  EXPECT_THAT(desktop.calls,
              ElementsAre("set 5", "attach 30>50", "set 5", "detach 30>50", "top 5"));

  // Nothing in front: the taskbar's thread lends its input. A second
  // refusal still ends with the window raised.
  FakeDesktop empty;
  empty.refusals = 2;
  ForceForeground(empty, 5);
  EXPECT_THAT(empty.calls, ElementsAre("set 5", "attach 80>50", "set 5", "detach 80>50", "top 5"));
}

}  // namespace
}  // namespace pvx::process
