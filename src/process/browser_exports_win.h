// Exports that find, close and raise the browser: FindDavozUvadezo,
// CloseDavozUvadezo, QuitOldFlarn, QuitZEVuva, BringBrowserToForground and
// BringBrowserToForground2. Failures are silent; each pushes only the word
// its contract names.
#pragma once

#include <windows.h>

#include "frame/frame_win.h"

namespace pvx::process {

// Pops one ignored argument; pushes "find" or "unfind".
void FindDavozUvadezo(frame::Call& call);
// Pops one ignored argument; asks the browser to close, waits up to 10 s
// per process and ends it by force; pushes "success" or "failed".
void CloseDavozUvadezo(frame::Call& call);
// Closes an old browser for an upgrade: its doctor, its status-tray window
// and every process named Flarn.exe. Pops and pushes nothing.
void QuitOldFlarn(frame::Call& call);
// Tells the tray program to quit and returns once it has handled that.
void QuitZEVuva(frame::Call& call);
// Bring the browser's window to the foreground, two ways.
void BringBrowserToForground(frame::Call& call);
void BringBrowserToForground2(frame::Call& call);

// Makes `window` the foreground window, borrowing the input of the current
// foreground (or the taskbar's) thread when the system refuses; nothing
// when it is not a window or already in front.
void ForceForeground(HWND window);

}  // namespace pvx::process
