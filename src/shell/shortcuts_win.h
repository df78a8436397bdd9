// Desktop shortcuts through the shell link object: listing the .lnk files
// directly in the user's desktop folder, comparing their raw targets,
// retargeting them with their icon, and stamping the browser's
// application id into a shortcut.
//
// Error convention: nothing here reports or throws; a shortcut that cannot
// be loaded is skipped, a failed save is ignored. SetShortcutAppId returns
// the platform's status code for the caller that wants it. The calling
// thread must have initialised COM.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace pvx::shell {

using ShortcutAction = std::function<void(const std::wstring& file)>;

// Runs `action` on every non-directory "*.lnk" entry directly in `folder`;
// nothing when the folder cannot be listed.
void ForEachShortcutIn(const std::wstring& folder, const ShortcutAction& action);
// The same over the current user's desktop folder (not created); nothing
// when the folder cannot be obtained.
void ForEachDesktopShortcut(const ShortcutAction& action);

// True when `file` loads (for reading) as a shortcut and its raw target
// (260 units) equals `path`, folding A-Z only.
bool ShortcutTargetEquals(const std::wstring& file, std::u16string_view path);

// Points a shortcut whose raw target equals `old_path` at `new_path`; an
// icon location ending in "ico" moves into the new program's directory.
// Only a shortcut that matches is opened for writing.
void RetargetShortcut(const std::wstring& file, std::u16string_view old_path,
                      std::u16string_view new_path);

// UpdateMyShortCut's and DeleteMyShortCut's work over the desktop's
// shortcuts; nothing when a path is empty (ShortcutPathUsable).
void RetargetDesktopShortcuts(std::u16string_view old_path, std::u16string_view new_path);
void DeleteDesktopShortcuts(std::u16string_view path);

// Makes the object the application id is stamped through: the system's
// shell link, or a test's stand-in that answers the same interfaces.
using LinkFactory = HRESULT (*)(IUnknown** link);
HRESULT CreateShellLink(IUnknown** link);

// Loads `file`, sets System.AppUserModel.ID to `app_id` through the link's
// property store (committed only after S_OK), and saves the file with
// remember = true. Every object taken is released.
HRESULT SetShortcutAppId(const std::wstring& file, const wchar_t* app_id,
                         LinkFactory create = CreateShellLink);

}  // namespace pvx::shell
