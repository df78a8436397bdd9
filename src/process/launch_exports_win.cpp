// The launch exports: argument order over the launch rules and the real
// system.
#include "process/launch_exports_win.h"

#include "base/wide_win.h"
#include "process/launch_rules.h"
#include "process/launch_system_win.h"
#include "process/process_platform_win.h"

namespace pvx::process {

void ExecuteExe(frame::Call& call) {
  std::wstring file = call.Pop(frame::kTextCapacity);
  std::wstring parameters = call.Pop(frame::kTextCapacity);
  StartHidden(file, parameters, /*wait=*/false);
}

void ExecuteExeWait(frame::Call& call) {
  std::wstring file = call.Pop(frame::kTextCapacity);
  std::wstring parameters = call.Pop(frame::kTextCapacity);
  StartHidden(file, parameters, /*wait=*/true);
}

void BehaveStartBrowser(frame::Call& call) {
  std::wstring file = call.Pop(frame::kTextCapacity);
  std::wstring parameters = call.Pop(frame::kTextCapacity);
  StartAsDesktopUser(SystemProcessPlatform(), SystemDesktopShell(), AsU16(file.c_str()),
                     AsU16(parameters.c_str()));
}

}  // namespace pvx::process
