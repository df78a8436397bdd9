// The controller's lock across threads: re-entrance by the holder, refusal
// of other threads while any holding lasts, mutual exclusion of nested
// holdings under contention, and the wake-up of a thread asleep in it.
#include "log/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pvx::log {
namespace {

bool TryFromAnotherThread(ReentrantLock* lock) {
  bool taken = false;
  std::thread other([&] {
    taken = lock->try_lock();
    if (taken) lock->unlock();
  });
  other.join();
  return taken;
}

TEST(ReentrantLock, HolderReentersOthersWaitForTheLastRelease) {
  ReentrantLock lock;
  lock.lock();
  EXPECT_TRUE(lock.try_lock()) << "the holder takes it again";
  lock.lock();
  EXPECT_FALSE(TryFromAnotherThread(&lock));
  lock.unlock();
  lock.unlock();
  EXPECT_FALSE(TryFromAnotherThread(&lock)) << "one holding is left";
  lock.unlock();
  EXPECT_TRUE(TryFromAnotherThread(&lock));
  EXPECT_TRUE(lock.try_lock()) << "another thread's release left it free";
  lock.unlock();
}

TEST(ReentrantLock, SleeperIsWokenByTheRelease) {
  ReentrantLock lock;
  lock.lock();
  std::atomic<bool> started{false}, inside{false};
  std::thread sleeper([&] {
    started = true;
    lock.lock();
    inside = true;
    lock.unlock();
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(inside) << "it waits while the lock is held";
  lock.unlock();
  sleeper.join();
  EXPECT_TRUE(inside);
}

TEST(ReentrantLock, NestedHoldingsExcludeEachOtherUnderContention) {
  ReentrantLock lock;
  uint64_t counter = 0;  // plain: only the lock keeps the increments whole
  int inside = 0;
  bool overlapped = false;
  constexpr int kThreads = 6, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.lock();
        overlapped |= ++inside != 1;
        lock.lock();
        uint64_t seen = counter;
        if (i % 64 == 0) std::this_thread::yield();  // let the others pile up
        counter = seen + 1;
        lock.unlock();
        --inside;
        lock.unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, uint64_t(kThreads) * kRounds);
}

}  // namespace
}  // namespace pvx::log
