// Child processes for the tests.
#include "child_process.h"

#include <vector>

#include "base/unique_win.h"

namespace pvx::test {

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &info_)) {
    info_ = {};
    return;
  }
  ScopedHandle thread(info_.hThread);  // the child's first thread is not needed
  info_.hThread = nullptr;
  // Make sure the process is fully started before a test looks for it.
  WaitForInputIdle(info_.hProcess, 2000);
}

ChildProcess::~ChildProcess() {
  if (info_.hProcess == nullptr) return;
  ScopedHandle process(info_.hProcess);
  if (running()) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

bool ChildProcess::WaitForExit(DWORD ms) const {
  return WaitForSingleObject(info_.hProcess, ms) == WAIT_OBJECT_0;
}

}  // namespace pvx::test
