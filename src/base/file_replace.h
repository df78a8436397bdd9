// Replacing a file whole: the new bytes go to a temporary file of a unique
// name beside the target, which is flushed, closed and then moved over the
// target in one step, so the target holds either its old bytes or all of
// the new ones, never a part. The file-system steps are a seam
// (IReplaceSteps) so that every step's failure can be tried. OS-free.
//
// Error convention: ReplaceFileWhole returns false when the target was not
// replaced; the target is then as it was and the temporary file is gone
// (unless removing it failed too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvx {

// The steps of a replacement, in the order they are taken.
class IReplaceSteps {
 public:
  enum class Created { kYes, kNameTaken, kFailed };

  virtual ~IReplaceSteps() = default;
  // A number that differs between processes and between calls, so that
  // concurrent replacements pick different temporary names.
  virtual uint32_t Seed() = 0;
  // Creates `path` for writing, only when nothing of that name exists;
  // kNameTaken when something (a file, a folder) already has the name.
  virtual Created CreateNew(const std::u16string& path) = 0;
  // Writes all bytes to the file CreateNew made.
  virtual bool Write(const uint8_t* bytes, size_t size) = 0;
  // Forces what was written to the disk.
  virtual bool Flush() = 0;
  // Closes the file; it counts as closed even when this fails.
  virtual bool Close() = 0;
  // Moves `from` to `to`, over an existing `to` only when `replace`.
  virtual bool Move(const std::u16string& from, const std::u16string& to, bool replace) = 0;
  // Deletes a file.
  virtual void Remove(const std::u16string& path) = 0;
};

// Temporary names tried before giving up: stray entries of a name can
// block one or two, not all of them.
inline constexpr int kTemporaryNameAttempts = 8;

// The attempt-th temporary name for `path` under `seed`:
// path + ".~" + 8 hexadecimal digits + ".tmp".
std::u16string TemporaryName(const std::u16string& path, uint32_t seed, int attempt);

// Writes `bytes` as the whole content of `path` through `steps`. Without
// `replace` an existing `path` is left alone and the call fails.
bool ReplaceFileWhole(IReplaceSteps& steps, const std::u16string& path,
                      const std::vector<uint8_t>& bytes, bool replace = true);

}  // namespace pvx
