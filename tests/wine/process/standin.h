// The stand-in browser as the tests see it: started with a command line,
// always ended, and its record file read back line by line.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace pvx::test {

// The stand-in program's path next to the test programs.
std::wstring StandinPath();

// A fresh record file path next to the test programs (deleted if present).
std::wstring FreshRecordPath(const std::wstring& tag);

// The record file's lines (UTF-8 decoded); empty when there is none.
std::vector<std::wstring> ReadRecord(const std::wstring& path);

class Standin {
 public:
  // Starts `exe` (the stand-in or a copy of it) with `options` and waits
  // until it has made its windows and events.
  explicit Standin(const std::wstring& options, const std::wstring& exe = StandinPath());

  bool ready() const { return ready_; }
  ChildProcess& process() { return *process_; }
  const std::wstring& record_path() const { return record_; }
  std::vector<std::wstring> Lines() const { return ReadRecord(record_); }
  // True when a line equal to `line` is recorded within `ms`.
  bool WaitForLine(const std::wstring& line, DWORD ms) const;
  // True when a recorded line starts with `prefix`.
  bool HasLineStarting(const std::wstring& prefix) const;
  // The handle of the window of that kind it made (from "window <kind> <n>").
  HWND Window(const std::wstring& kind) const;

 private:
  std::wstring record_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

}  // namespace pvx::test
