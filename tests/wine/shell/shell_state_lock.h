// The desktop, the Run key and the icon size are shared with the shell's
// installer test, which ctest cannot lock against: both sides hold this
// named mutex while they change them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace pvx::test {

inline constexpr wchar_t kShellStateMutex[] = L"Local\\PvxShellTestState";

class ShellStateLock {
 public:
  ShellStateLock() : mutex_(CreateMutexW(nullptr, FALSE, kShellStateMutex)) {
    EXPECT_NE(mutex_, nullptr);
    DWORD r = mutex_ ? WaitForSingleObject(mutex_, 60000) : WAIT_FAILED;
    owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    EXPECT_TRUE(owned_) << "the installer test kept the shell state for a minute";
  }
  ~ShellStateLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  ShellStateLock(const ShellStateLock&) = delete;
  ShellStateLock& operator=(const ShellStateLock&) = delete;

 private:
  HANDLE mutex_;
  bool owned_ = false;
};

}  // namespace pvx::test
