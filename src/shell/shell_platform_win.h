// The system side of pinning, the jump list and the icon refresh: version
// tests, the shell verbs, the destination list and the "Shell Icon Size"
// value with its broadcasts.
//
// Error convention: every failure is silent; functions return the
// platform's status where a caller (a test) may want it. The calling
// thread must have initialised COM for the jump list.
#pragma once

#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "shell/shell_rules.h"

namespace pvx::shell {

// VerifyVersionInfoW with major 6, minor 0, both greater-or-equal.
bool IsVersion60OrLater();
// The version GetVersionExW reports.
PlatformVersion CurrentVersion();

// Runs the version test of `action` and, when it holds, invokes its verb on
// `path` with ShellExecuteW (no owner, hidden). Returns what ShellExecuteW
// returned, or 0 when the version test (or a path of 260 units or more)
// kept it from being called.
INT_PTR InvokePinVerb(const PinAction& action, const std::wstring& path);

// Makes the destination list object: the system's, or a test's stand-in.
using DestinationListFactory = HRESULT (*)(ICustomDestinationList** list);
HRESULT CreateDestinationList(ICustomDestinationList** list);
// Deletes the browser's jump list through the list the factory makes.
HRESULT DeleteBrowserJumpList(DestinationListFactory create = CreateDestinationList);

// "Shell Icon Size" under HKCU\Control Panel\Desktop\WindowMetrics, with
// the WM_SETTINGCHANGE broadcast.
class RegistryIconSizeStore final : public IconSizeStore {
 public:
  RegistryIconSizeStore() = default;
  ~RegistryIconSizeStore() override;
  RegistryIconSizeStore(const RegistryIconSizeStore&) = delete;
  RegistryIconSizeStore& operator=(const RegistryIconSizeStore&) = delete;

  bool Read(std::string* text) override;
  bool OpenForWrite() override;
  bool Set(const std::string& text) override;
  void Close() override;
  void BroadcastSettingChange() override;

 private:
  HKEY key_ = nullptr;
};

// Tells the shell associations changed and, before 6.2, toggles the icon
// size so that it rebuilds its icons.
void RefreshShellIcons();

}  // namespace pvx::shell
