#include "base/thread_slot.h"

#include <gtest/gtest.h>

#include <thread>

namespace pvx {
namespace {

ThreadSlot g_first, g_second;

TEST(ThreadSlotTest, EachThreadAndEachSlotHoldsItsOwnValue) {
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(g_first.Get(), nullptr);  // nothing set yet: no index either
  ASSERT_TRUE(g_first.Set(&a));
  ASSERT_TRUE(g_second.Set(&b));
  void* seen_before = &c;
  void* seen_after = nullptr;
  std::thread other([&] {
    seen_before = g_first.Get();
    g_first.Set(&c);
    seen_after = g_first.Get();
  });
  other.join();
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, &c);
  EXPECT_EQ(g_first.Get(), &a);
  EXPECT_EQ(g_second.Get(), &b);
  g_first.Set(nullptr);
  EXPECT_EQ(g_first.Get(), nullptr);
  EXPECT_EQ(g_second.Get(), &b);

  ReleaseThreadSlots();  // as at an unload: every slot reads null again
  EXPECT_EQ(g_second.Get(), nullptr);
}

}  // namespace
}  // namespace pvx
