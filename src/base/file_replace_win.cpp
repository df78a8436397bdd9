// The replacement steps over CreateFileW, WriteFile, FlushFileBuffers,
// CloseHandle, MoveFileExW and DeleteFileW.
#include "base/file_replace_win.h"

#include <windows.h>

#include "base/wide_win.h"

namespace pvx {

uint32_t WinReplaceSteps::Seed() {
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  // The factor repeats the process id's low 16 bits in the upper half: 0x1234 becomes 0x12341234.
  return GetCurrentProcessId() * 0x10001u ^ uint32_t(now.QuadPart) ^ uint32_t(now.QuadPart >> 32);
}

IReplaceSteps::Created WinReplaceSteps::CreateNew(const std::u16string& path) {
  // CREATE_NEW tests and creates in one step, so two writers cannot both get a name; share mode 0
  // keeps others out while it is open.
  file_.reset(CreateFileW(AsWide(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file_) return Created::kYes;
  DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED
             ? Created::kNameTaken
             : Created::kFailed;
}

bool WinReplaceSteps::Write(const uint8_t* bytes, size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB. Zero bytes skip the
    // loop and succeed.
    DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size), written = 0;
    if (!WriteFile(file_.get(), bytes, chunk, &written, nullptr) || written != chunk) return false;
    bytes += chunk;
    size -= chunk;
  }
  return true;
}

bool WinReplaceSteps::Flush() { return FlushFileBuffers(file_.get()) != 0; }

// Closed by hand: closing is a step whose failure the sequence must see (an
// owner ignores it).
bool WinReplaceSteps::Close() { return CloseHandle(file_.release()) != 0; }

bool WinReplaceSteps::Move(const std::u16string& from, const std::u16string& to, bool replace) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(AsWide(from.c_str()), AsWide(to.c_str()), flags) != 0;
}

void WinReplaceSteps::Remove(const std::u16string& path) { DeleteFileW(AsWide(path.c_str())); }

}  // namespace pvx
