// The rules of the process exports over a ProcessPlatform: name matching,
// the polling and handle waits, termination by module path, and the walk
// over the system's process records. OS-free.
//
// Error convention: results are plain values (bool, enum, text); nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/process_platform.h"

namespace pvx::process {

// The text after the last '\', '/' or ':' of a path, as the shell's
// PathFindFileName gives it for the names a snapshot holds.
std::u16string_view FileNamePart(std::u16string_view path);

// Removes one trailing backslash, except from a bare drive root ("C:\").
void RemoveTrailingBackslash(std::u16string* path);

// True when a snapshot entry's file name equals `name` (A-Z folded). The
// walk stops at the first such entry.
bool IsProcessRunning(ProcessPlatform& platform, std::u16string_view name);

// Polls every 100 ms while a process of that name runs, at most `seconds`
// (a negative count waits until it is gone). The first test is immediate.
void WaitWhileRunning(ProcessPlatform& platform, std::u16string_view name, int32_t seconds);

// Every process id, asking with a larger buffer until the list fits; the
// system's order is kept. Empty when the list cannot be read.
std::vector<uint32_t> ListAllProcessIds(ProcessPlatform& platform);

enum class WaitResult { kNotFound, kTimeout, kOk };

// Finds the process whose device-form image name ends in "\" + name,
// visiting ids from last to first, and waits for it up to `timeout_ms`.
WaitResult WaitForProcessByName(ProcessPlatform& platform, std::u16string_view name,
                                uint32_t timeout_ms);

// Ends every process whose image file (or, when that cannot be read, its
// main module) is `path` after removing one trailing backslash from both.
// False only when the process list cannot be read.
bool KillProcessesWithModulePath(ProcessPlatform& platform, std::u16string path);

// Where the installer stands against the interactive desktop: session 0
// and an account other than the shell's are not the desktop user; so is a
// desktop without a shell window, unless the desktop window itself belongs
// to a process of this account that is not a service (a shell-less
// desktop host of the user's own, as Wine's).
DesktopContext ClassifyDesktopContext(const DesktopFacts& facts);
DesktopContext ReadDesktopContext(ProcessPlatform& platform);

// Why an export cannot answer for the desktop's user, for the log: "the
// installer runs in session 0", ...; empty for kDesktopUser.
std::u16string_view DesktopContextReason(DesktopContext context);

// Byte offsets into one record of the system process list. The system
// lays the record out with the caller's word size: the image name's text
// pointer and the process id (a handle-sized field) grow to 8 bytes in a
// 64-bit process, and the fields after them move.
struct ProcessRecordLayout {
  size_t next;             // 32-bit offset of the next record, 0 on the last
  size_t image_name;       // 16-bit length, 16-bit maximum length, then the text pointer
  size_t image_name_text;  // the text pointer (pointer-sized)
  size_t process_id;       // pointer-sized
  size_t id_bytes;
  size_t minimum_size;
};
inline constexpr ProcessRecordLayout kRecordLayout32 = {0, 56, 60, 68, 4, 72};
inline constexpr ProcessRecordLayout kRecordLayout64 = {0, 56, 64, 80, 8, 88};
inline constexpr ProcessRecordLayout kNativeRecordLayout =
    sizeof(void*) == 8 ? kRecordLayout64 : kRecordLayout32;

// The offset of the record for `pid` in a system process list of `size`
// bytes, or nullopt. A record that would reach past the buffer ends the walk.
std::optional<size_t> FindProcessRecord(const unsigned char* list, size_t size, uint32_t pid,
                                        const ProcessRecordLayout& layout = kNativeRecordLayout);

}  // namespace pvx::process
