// The system side of the controller's lock: the thread id as the key, and
// one slim lock with its condition variable for every sleeper (only a
// contended lock gets here).
#include <windows.h>

#include "log/lock.h"
#include "log/system_win.h"

namespace pvx::log {
namespace {

SRWLOCK g_sleepers_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_sleepers = CONDITION_VARIABLE_INIT;

}  // namespace

uintptr_t CurrentThreadKey() { return GetCurrentThreadId(); }

bool LockWait(std::atomic<uint32_t>* word, uint32_t value) {
  if (ProcessEnding()) return false;
  AcquireSRWLockExclusive(&g_sleepers_lock);
  // Checked under the slim lock, which LockWake takes after the word
  // changed: a change before the sleep is seen, one after it wakes it.
  while (word->load(std::memory_order_relaxed) == value) {
    SleepConditionVariableSRW(&g_sleepers, &g_sleepers_lock, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&g_sleepers_lock);
  return true;
}

void LockWake(std::atomic<uint32_t>*) {
  AcquireSRWLockExclusive(&g_sleepers_lock);
  ReleaseSRWLockExclusive(&g_sleepers_lock);
  WakeAllConditionVariable(&g_sleepers);
}

}  // namespace pvx::log
