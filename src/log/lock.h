// The controller's lock: re-entrant for the thread that holds it, taken and
// released with one atomic operation each while nobody waits. A waiting
// thread sleeps in the system (lock_win.cpp, lock_std.cpp natively) until
// the holder lets go; the holder asks for a wake-up only when some thread
// waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace pvx::log {

// A value that differs between live threads and is never 0.
uintptr_t CurrentThreadKey();
// Sleeps while `*word` holds `value` (it may return early); `LockWake`
// wakes every thread sleeping on the word. False, at once, when no wait
// can end: the process is ending and its other threads are gone, a
// holder among them.
bool LockWait(std::atomic<uint32_t>* word, uint32_t value);
void LockWake(std::atomic<uint32_t>* word);

class ReentrantLock {
 public:
  ReentrantLock() = default;
  ReentrantLock(const ReentrantLock&) = delete;
  ReentrantLock& operator=(const ReentrantLock&) = delete;

  // Blocks until this thread holds the lock (at once when it holds it).
  void lock() {
    uintptr_t me = CurrentThreadKey();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    uint32_t free = kFree;
    if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      Contend();
    }
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  // Takes the lock only when no other thread holds it.
  bool try_lock() {
    uintptr_t me = CurrentThreadKey();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    uint32_t free = kFree;
    if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      return false;
    }
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  // Releases one holding; the last one lets a waiting thread in.
  void unlock() {
    if (--depth_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kWaited) LockWake(&state_);
  }

 private:
  static constexpr uint32_t kFree = 0, kHeld = 1, kWaited = 2;

  // Marks the lock as waited for and sleeps until it is free; the mark
  // stays on when this thread takes it, since others may still wait. At
  // the end of the process it takes the lock from a holder that is gone.
  void Contend();

  std::atomic<uint32_t> state_{kFree};
  // Only the holder stores its own key here, so a thread reads its own key
  // exactly while it holds the lock, whatever it reads of other threads'.
  std::atomic<uintptr_t> owner_{0};
  uint32_t depth_ = 0;  // the holder's count of holdings
};

}  // namespace pvx::log
