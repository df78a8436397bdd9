// The identity store: an INI-format file of hashed hardware values, the
// chosen value per kind and the machine GUID, guarded across processes by
// a named mutex and protected by a masked MD5 checksum. ConfigStore is
// the file's in-memory form; StoreFiles is the file system under it (the
// profile functions on Windows), so the rules here are OS-free.
//
// Error convention: results through return values; nothing throws except
// what a StoreFiles implementation throws, which Open's fault guard stops
// (as it stops a hardware fault while loading).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_replace.h"
#include "identity/platform.h"

namespace pvx::guid {

// The mask applied (exclusive or, repeating every 16 bytes) to the values
// before the checksum is taken. Every program that reads or writes the
// store file must use these same bytes, or it will discard the others'
// files as hand-edited.
inline constexpr std::array<uint8_t, 16> kStoreChecksumMask = {
    0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x78, 0xB4, 0x2D, 0xC3, 0x69, 0x1E, 0xA5, 0x87, 0x4B, 0xD2, 0x36};

// The file below the all-users documents folder.
inline constexpr char16_t kStoreRelativePath[] = u"\\Zorvi\\Common\\I18N\\conf.db";

// Owners of the store's folders an elevated process may write in:
// Administrators, SYSTEM, TrustedInstaller and `user` (SIDs as text).
bool IsTrustedOwner(const std::string& owner, const std::string& user);

// The folders from the store's root down to the file's own folder: the
// root itself (unless empty), then the root followed by each component of
// the relative path but the last.
std::vector<std::u16string> StoreFolders(const StorePath& path);

// How far this process may use the store: the checks an elevated process
// makes of every folder from the root down and of the file, holding each
// checked name in place (`holds`) while it works. A reparse point on the
// way, a name that cannot be inspected, something other than a folder
// where a folder belongs, or a file with more than one link: kNone. A
// folder below the root owned by anyone but a trusted owner: kRead.
// Folders that do not exist yet end the walk (the file cannot be there);
// with `make`, they are made first and then checked as the others, and
// none is made below a folder that allows less than kReadWrite. A process
// that is not elevated makes no checks (and, with `make`, the folders from
// the drive down, as it always has): kReadWrite.
enum class StoreUse { kNone, kRead, kReadWrite };
StoreUse CheckStorePath(StoreFiles& files, const StorePath& path, bool make,
                        std::vector<std::unique_ptr<PathHold>>* holds);

// A list of zero-terminated texts read with a profile function's calling
// pattern: `read(buffer, size)` fills the buffer and returns the units
// written before the list's final zero, or size - 2 when the list did not
// fit. The buffer starts at `initial` units and doubles until the list
// fits, so that no section of another program sharing the file, and no
// entry, is cut off (a cut list would fail the checksum and the whole
// store would be discarded). Stops growing at 16 Mi units.
template <class Read>
std::vector<std::u16string> ReadProfileList(Read read, uint32_t initial);

// The mutex name of a store path: a fixed prefix and the path's file name.
std::u16string StoreLockName(const std::u16string& path);

// The directory levels to create above a file, from the drive down ("C:\a",
// "C:\a\b", ...); empty when the path is shorter than 3 characters or has
// no ':' as its second character. '\' and '/' count alike.
std::vector<std::u16string> ParentDirectoryLevels(const std::u16string& path);

// Masked MD5 checksum of the concatenated values (key "config15"
// excluded); empty when there is nothing to check.
std::string StoreChecksum(const StoreSections& sections);

// The store file's bytes as the profile functions write them: a "[name]"
// line per section with entries, then its "key=value" lines, each line
// ending in CR LF, in map order; narrow text as it is (the code page the
// profile functions use for a file they create).
std::string StoreFileText(const StoreSections& sections);

// Writes the sections as the whole new content of the store file through
// `steps` (ReplaceFileWhole): the file holds its old bytes or all of the
// new ones whichever step fails.
bool ReplaceStoreFile(IReplaceSteps& steps, const std::u16string& path,
                      const StoreSections& sections);

// The texts of a zero-terminated list of `length` units (final zero not
// counted).
std::vector<std::u16string> SplitProfileList(const char16_t* list, size_t length);

template <class Read>
std::vector<std::u16string> ReadProfileList(Read read, uint32_t initial) {
  constexpr uint32_t kLargest = 1u << 24;
  std::vector<char16_t> buffer;
  uint32_t size = initial < 4 ? 4 : initial;
  for (;;) {
    buffer.assign(size, u'\0');
    uint32_t n = read(buffer.data(), size);
    if (n > size) n = size;
    // size - 2 is also what an exact fit returns: a larger buffer tells.
    if (n + 2 < size || size >= kLargest) return SplitProfileList(buffer.data(), n);
    size *= 2;
  }
}

class ConfigStore {
 public:
  explicit ConfigStore(StoreFiles& files) : files_(files) {}

  // Sets the path and loads under the fault guard; false only when loading
  // threw or faulted.
  bool Open(const StorePath& path);
  // True when the file was read (its contents may still be discarded by
  // the checksum); false when absent, a directory or not to be used. A
  // lock that cannot be had does not stop the reading (the file is only
  // ever replaced whole) but stops this store's writing.
  bool Load();

  std::string Read(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadList(const std::string& section) const;
  bool Write(const std::string& section, const std::string& key, const std::string& value);
  void WriteList(const std::string& section, const std::vector<std::string>& values);
  // True when the file was written or did not need to be; false when a
  // directory stands at the path, the load found the lock taken or the
  // store not to be written, the checks of the path refuse writing, the
  // folder cannot be made, the lock is taken or the write failed (the old
  // file is then kept).
  bool Save();

  const StoreSections& sections() const { return sections_; }
  bool dirty() const { return dirty_; }

 private:
  StoreFiles& files_;
  StoreSections sections_;
  StorePath where_;
  std::u16string path_;
  bool dirty_ = false;
  bool read_only_ = false;  // Load found the lock taken or the path not to be written
};

}  // namespace pvx::guid
