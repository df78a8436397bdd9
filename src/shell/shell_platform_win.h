// The system side of pinning, the jump list and the icon refresh: version
// tests, the shell verbs, the destination list, the "Shell Icon Size"
// value with its broadcasts, and the start-up entries of HKCU's Run key.
//
// Error convention: every failure is silent; functions return the
// platform's status where a caller (a test) may want it. The calling
// thread must have initialised COM for the jump list.
#pragma once

#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "base/unique_win.h"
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

// How long each setting-change broadcast waits for one top-level window
// that is slow to answer. A window whose thread has not taken a message
// for 5 s counts as hung and costs nothing: the broadcast goes on at once.
inline constexpr UINT kSettingBroadcastTimeoutMs = 200;

// "Shell Icon Size" under HKCU\Control Panel\Desktop\WindowMetrics, with
// the WM_SETTINGCHANGE broadcast (SendMessageTimeoutW, SMTO_ABORTIFHUNG,
// kSettingBroadcastTimeoutMs). The key is opened with the one right each
// step uses: querying the value to read it, setting it to write it.
class RegistryIconSizeStore final : public IconSizeStore {
 public:
  RegistryIconSizeStore() = default;
  RegistryIconSizeStore(const RegistryIconSizeStore&) = delete;
  RegistryIconSizeStore& operator=(const RegistryIconSizeStore&) = delete;

  bool Read(std::string* text) override;
  bool OpenForWrite() override;
  bool Set(const std::string& text) override;
  void Close() override;
  void BroadcastSettingChange() override;

 private:
  ScopedRegKey key_;
};

// Tells the shell associations changed and, before 6.2, toggles the icon
// size so that it rebuilds its icons.
void RefreshShellIcons();

// Deletes the values of HKCU's Run key whose data IsBrowserAutoRunData
// picks, after reading them all; every failure is silent.
void DeleteBrowserAutoRunEntries();

}  // namespace pvx::shell
