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

// The signed decimal number right after the first "handle=" (blanks and a
// sign allowed, as "%d" reads it; 32-bit wrap-around), or nullopt when the
// text has no "handle=" or no number follows it.
std::optional<int32_t> ProgressReceiverHandle(std::u16string_view command_line);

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
