// The process exports: argument order and result words over the process
// rules and the real system.
#include "process/process_exports_win.h"

#include "base/number.h"
#include "config/url_encode.h"
#include "process/process_platform_win.h"
#include "process/process_rules.h"

namespace pvx::process {

using frame::kLongCapacity;
using frame::kTextCapacity;

void FindProcess(frame::Call& call) {
  std::u16string name = call.stack().Pop(kTextCapacity);
  // "unfind" also covers an empty name and a snapshot that cannot be taken.
  call.Push(IsProcessRunning(SystemProcessPlatform(), name) ? u"find" : u"unfind");
}

void WaitExe(frame::Call& call) {
  std::u16string name = call.stack().Pop(kTextCapacity);
  std::u16string seconds = call.stack().Pop(kTextCapacity);
  // Nothing is pushed, so the caller does not learn whether the process ended or the time ran out.
  WaitWhileRunning(SystemProcessPlatform(), name, frame::MyAtoi(seconds.c_str()));
}

void WaitProcess(frame::Call& call) {
  // The timeout is on top here, whereas WaitExe pops the name first; each order is part of the
  // export's contract with its callers.
  std::u16string timeout = call.stack().Pop(kTextCapacity);
  std::u16string name = call.stack().Pop(kTextCapacity);
  uint32_t ms = uint32_t(ReadDecimalClamped(timeout));
  switch (WaitForProcessByName(SystemProcessPlatform(), name, ms)) {
    case WaitResult::kNotFound:
      call.Push(u"notfound");
      break;
    case WaitResult::kTimeout:
      call.Push(u"timeout");
      break;
    case WaitResult::kOk:
      call.Push(u"ok");
      break;
  }
}

void KillProcessesByPath(frame::Call& call) {
  std::u16string path = call.stack().Pop(kTextCapacity);
  bool listed = KillProcessesWithModulePath(SystemProcessPlatform(), path);
  // "success" says only that the process list was read: it is also the answer when nothing matched
  // or a matching process could not be ended.
  call.Push(listed ? u"success" : u"failed");
}

void GetProcessNameById(frame::Call& call) {
  std::u16string id = call.stack().Pop(kLongCapacity);
  uint32_t pid = uint32_t(ReadDecimalClamped(id));
  // An unknown id yields empty text, which is still encoded and pushed, so the caller can pop one
  // result in every case.
  call.Push(config::UrlEncodeText(ProcessImageNameById(pid)));
}

}  // namespace pvx::process
