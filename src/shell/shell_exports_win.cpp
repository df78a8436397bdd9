// The shell exports: argument order over the shortcut, pin, jump-list,
// icon and start-up entry work.
#include "shell/shell_exports_win.h"

#include "base/wide_win.h"
#include "shell/shell_platform_win.h"
#include "shell/shell_rules.h"
#include "shell/shortcuts_win.h"

namespace pvx::shell {

using frame::kLongCapacity;

namespace {

// Pops the path before InvokePinVerb makes its version test, so the argument leaves the stack
// whether or not the verb runs. The verb's result is dropped.
void Pin(frame::Call& call, const PinAction& action) {
  std::wstring path = call.Pop(kLongCapacity);
  InvokePinVerb(action, path);
}

}  // namespace

void UpdateMyShortCut(frame::Call& call) {
  std::u16string old_path = call.stack().Pop(kLongCapacity);
  std::u16string new_path = call.stack().Pop(kLongCapacity);
  RetargetDesktopShortcuts(old_path, new_path);
}

void DeleteMyShortCut(frame::Call& call) {
  std::u16string path = call.stack().Pop(kLongCapacity);
  DeleteDesktopShortcuts(path);
}

void AddShortCutAppId(frame::Call& call) {
  std::wstring file = call.Pop(kLongCapacity);
  SetShortcutAppId(file, AsWide(kBrowserAppId));
}

void ZVPintToTaskBar(frame::Call& call) { Pin(call, kPinToTaskBar); }
void ZVUnPintToTaskBar(frame::Call& call) { Pin(call, kUnpinFromTaskBar); }
void ZVPintToStartMenu(frame::Call& call) { Pin(call, kPinToStartMenu); }
void ZVUnPintToStartMenu(frame::Call& call) { Pin(call, kUnpinFromStartMenu); }

void ClearJumpList(frame::Call&) { DeleteBrowserJumpList(); }

void RefreshIcons(frame::Call&) { RefreshShellIcons(); }

void DeleteOldFlarnAutoRun(frame::Call&) { DeleteBrowserAutoRunEntries(); }

}  // namespace pvx::shell
