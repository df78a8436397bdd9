// Captures what programs of this session send to the debugger, through the
// system's shared debug-output buffer, for the length of one object.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_win.h"

namespace pvx::test {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  bool ready() const { return ready_; }
  // Texts received so far (narrow: the system hands them over that way).
  std::vector<std::string> Texts();

 private:
  ScopedHandle mutex_, buffer_ready_, data_ready_, section_;
  ScopedMapView view_;  // unmapped before the section is closed
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::thread reader_;
};

}  // namespace pvx::test
