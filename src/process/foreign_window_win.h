// Calls on windows that may belong to another program. Such a window's
// thread may have stopped handling messages; a plain send to it, or a
// synchronous show or move, would then keep the installer waiting for
// good. Every send here is bounded and every show or move is handed to the
// window's own thread without waiting for it.
//
// Error convention: a send that did not get an answer within the bound
// (the window hangs, is too slow or is gone) reports no answer; the caller
// goes on as it would had the window not replied.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace pvx::process {

// The longest the installer waits for one message to another program's
// window. A window that has not handled messages for 5 s counts as hung
// and gives up at once.
inline constexpr uint32_t kForeignWindowAnswerMs = 3000;

// Sends `message` and returns the window's answer, or nullopt when it did
// not answer within kForeignWindowAnswerMs. A window of the calling thread
// is called directly, as a plain send does.
std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ShowWindow for a window of the calling thread; otherwise the request is
// posted to the window's thread.
void ShowWindowWithoutWaiting(HWND window, int command);

// SetWindowPos with the same rule.
void SetWindowPosWithoutWaiting(HWND window, HWND insert_after, UINT flags);

}  // namespace pvx::process
