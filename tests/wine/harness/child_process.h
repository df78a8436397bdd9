// A program the tests start and always end: the destructor terminates it
// if it still runs.
#pragma once

#include <windows.h>

#include <string>

namespace pvx::test {

class ChildProcess {
 public:
  // Starts `exe` (a full path) with `arguments`; check started().
  ChildProcess(const std::wstring& exe, const std::wstring& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return info_.hProcess != nullptr; }
  DWORD pid() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  // True when it ended within `ms`.
  bool WaitForExit(DWORD ms) const;
  bool running() const { return !WaitForExit(0); }

 private:
  PROCESS_INFORMATION info_ = {};
};

}  // namespace pvx::test
