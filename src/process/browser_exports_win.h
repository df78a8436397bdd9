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
// Tells the tray program to quit and returns once it has handled that, or
// once it has not answered within the bound of foreign_window_win.h.
void QuitZEVuva(frame::Call& call);
// Bring the browser's window to the foreground, two ways; neither waits
// for the window's thread longer than that bound.
void BringBrowserToForground(frame::Call& call);
void BringBrowserToForground2(frame::Call& call);

}  // namespace pvx::process
