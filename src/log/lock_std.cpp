// The native side of the controller's lock, over the standard library: a
// thread-local object's address as the key, and one mutex with its
// condition variable for every sleeper (only a contended lock gets here).
// The DLL has its own in lock_win.cpp.
#include <condition_variable>
#include <mutex>

#include "log/lock.h"

namespace pvx::log {
namespace {

std::mutex g_sleepers_lock;
std::condition_variable g_sleepers;

}  // namespace

uintptr_t CurrentThreadKey() {
  static thread_local char key;
  return reinterpret_cast<uintptr_t>(&key);
}

bool LockWait(std::atomic<uint32_t>* word, uint32_t value) {
  std::unique_lock<std::mutex> hold(g_sleepers_lock);
  // Checked under the mutex, which LockWake takes after the word changed:
  // a change before the sleep is seen, one after it wakes it.
  while (word->load(std::memory_order_relaxed) == value) g_sleepers.wait(hold);
  return true;
}

void LockWake(std::atomic<uint32_t>*) {
  { std::lock_guard<std::mutex> hold(g_sleepers_lock); }
  g_sleepers.notify_all();
}

}  // namespace pvx::log
