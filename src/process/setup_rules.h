// Rules of the installer's own windows and dialogs that need no system:
// when a window counts as shown on the screen, how the progress receiver
// is named on the command line and what record it is sent, and how the
// folder dialog treats a chosen path. OS-free.
//
// Error convention: results are plain values; nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::process {

struct ScreenRect {
  int32_t left, top, right, bottom;
};

// True when the window rectangle's intersection with the full-screen area
// (0, 0)-(width, height) is wider than 100 and taller than 100 pixels.
bool IsMostlyOnScreen(const ScreenRect& window, int32_t full_width, int32_t full_height);

// The visibility state: -1 before any window of the installer is seen, 0
// when one was seen that does not qualify, 1 (final) once one qualifies.
int NextVisibilityState(int state, bool qualifies);

// Window handles travel as decimal text of the installer's own word size:
// 32 bits wide in a 32-bit process, 64 in a 64-bit one.
inline constexpr int kHandleBits = int(sizeof(void*) * 8);

// The signed decimal number right after the first "handle=" (blanks and a
// sign allowed, as "%d" reads it), wrapped around at `handle_bits` (32 or
// 64), or nullopt when the text has no "handle=" or no number follows it.
std::optional<int64_t> ProgressReceiverHandle(std::u16string_view command_line,
                                              int handle_bits = kHandleBits);

// A control handle given as decimal text (SetControlImage, SetLicense): read
// as wcstol reads it, clamped to the signed range of `handle_bits`.
int64_t ControlHandleFromText(std::u16string_view text, int handle_bits = kHandleBits);

// Data word and payload of the progress record: the value as signed 32-bit
// little-endian, then four zero bytes.
inline constexpr uint32_t kProgressDataWord = 10001;
std::array<uint8_t, 8> ProgressPayload(int32_t progress);

// A chosen folder's path as the dialog returns it: one trailing '\' removed
// (so a drive root "C:\" becomes "C:").
std::u16string ChosenFolderResult(std::u16string path);

// True when `path` begins with `prefix`, code unit for code unit. An empty
// prefix (the folder's path could not be obtained) matches nothing.
bool BeginsWithFolder(std::u16string_view path, std::u16string_view prefix);

}  // namespace pvx::process
