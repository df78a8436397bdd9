// The contended path of the controller's lock.
#include "log/lock.h"

namespace pvx::log {

void ReentrantLock::Contend() {
  // Whoever takes the lock from here on leaves it marked, so that its
  // release wakes the threads still asleep.
  while (state_.exchange(kWaited, std::memory_order_acquire) != kFree) {
    // The ending process's last thread flushes the log: a holder that was
    // ended with the other threads would keep it waiting for ever (the
    // exit would hang), so it goes on, the lock's word left marked.
    if (!LockWait(&state_, kWaited)) return;
  }
}

}  // namespace pvx::log
