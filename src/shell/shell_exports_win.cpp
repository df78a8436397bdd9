// The shell exports: argument order over the shortcut, pin, jump-list,
// icon and start-up entry work.
#include "shell/shell_exports_win.h"

#include <vector>

#include "base/unique_win.h"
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

// Shared by the 32- and 64-bit registry views (a per-user key): either
// build cleans the same list.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kRunNameCapacity = 260;
// Counted in UTF-16 units, so the buffer holds 520 bytes. An entry whose name or data does not fit
// makes RegEnumValueW fail and is passed over, not cut short.
constexpr DWORD kRunDataUnits = 260;

}  // namespace

void UpdateMyShortCut(frame::Call& call) {
  // The old path lies on top of the stack and the new one beneath it. Both are popped before
  // either is tested, so an early return still leaves the stack balanced.
  std::u16string old_path = call.stack().Pop(kLongCapacity);
  std::u16string new_path = call.stack().Pop(kLongCapacity);
  if (!ShortcutPathUsable(old_path) || !ShortcutPathUsable(new_path)) return;
  ForEachDesktopShortcut(
      [&](const std::wstring& file) { RetargetShortcut(file, old_path, new_path); });
}

void DeleteMyShortCut(frame::Call& call) {
  std::u16string path = call.stack().Pop(kLongCapacity);
  if (!ShortcutPathUsable(path)) return;
  ForEachDesktopShortcut([&](const std::wstring& file) {
    // Removes the shortcut file itself; the program it points to is not touched.
    if (ShortcutTargetEquals(file, path)) DeleteFileW(file.c_str());
  });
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

void DeleteOldFlarnAutoRun(frame::Call&) {
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
    return;
  DWORD count = 0;
  // If the query fails, the count becomes 0 and both loops below do nothing.
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    count = 0;

  // Deleting only after the walk keeps the enumeration indices stable.
  std::vector<std::wstring> doomed;
  for (DWORD i = 0; i < count; ++i) {
    wchar_t name[kRunNameCapacity] = {};
    // Both sizes are in-out values: capacity going in, the length found coming out. They must be
    // set afresh in every round, or a short entry would shrink the room for the next one.
    DWORD name_units = kRunNameCapacity;
    char16_t data[kRunDataUnits] = {};
    DWORD data_bytes = sizeof data;
    // The value's type is not asked for, so data of any type is judged as UTF-16 text.
    if (RegEnumValueW(key.get(), i, name, &name_units, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(data), &data_bytes) != ERROR_SUCCESS)
      continue;
    if (IsBrowserAutoRunData(AutoRunDataText(data, data_bytes)))
      doomed.emplace_back(name, name_units);
  }
  for (const std::wstring& name : doomed) RegDeleteValueW(key.get(), name.c_str());
}

}  // namespace pvx::shell
