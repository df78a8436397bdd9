// The desktop, the Run key and the icon size are shared with the shell's
// installer test, which ctest cannot lock against: both sides hold this
// named mutex while they change them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "base/unique_win.h"

namespace pvx::test {

inline constexpr wchar_t kShellStateMutex[] = L"Local\\PvxShellTestState";

class ShellStateLock {
 public:
  ShellStateLock() : mutex_(CreateMutexW(nullptr, FALSE, kShellStateMutex)) {
    EXPECT_TRUE(mutex_);
    DWORD r = mutex_ ? WaitForSingleObject(mutex_.get(), 60000) : WAIT_FAILED;
    bool owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (owned) hold_ = ScopedMutexHold(mutex_.get());
    EXPECT_TRUE(owned) << "the installer test kept the shell state for a minute";
  }
  ShellStateLock(const ShellStateLock&) = delete;
  ShellStateLock& operator=(const ShellStateLock&) = delete;

 private:
  ScopedHandle mutex_;
  ScopedMutexHold hold_;  // given back before the handle is closed
};

}  // namespace pvx::test
