// SelectFordDialog: the folder dialog that lets the user pick the install
// folder. The folder last given or chosen is kept for the next call.
#pragma once

#include "frame/frame_win.h"

namespace pvx::process {

// Pops the initial folder into the kept buffer (an empty stack keeps the
// previous one), shows the dialog owned by the host's window and pushes
// the chosen path without a trailing backslash, or "error".
void SelectFordDialog(frame::Call& call);

}  // namespace pvx::process
