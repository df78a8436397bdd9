// The contended path of the controller's lock.
#include "log/lock.h"

namespace pvx::log {

void ReentrantLock::Contend() {
  // Whoever takes the lock from here on leaves it marked, so that its
  // release wakes the threads still asleep.
  while (state_.exchange(kWaited, std::memory_order_acquire) != kFree) {
    LockWait(&state_, kWaited);
  }
}

}  // namespace pvx::log
