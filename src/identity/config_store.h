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

namespace pvx::guid {

// Section name -> key -> value, narrow texts in byte-wise order.
using StoreSections = std::map<std::string, std::map<std::string, std::string>>;

// The mask applied (exclusive or, repeating every 16 bytes) to the values
// before the checksum is taken. Every program that reads or writes the
// store file must use these same bytes, or it will discard the others'
// files as hand-edited.
inline constexpr std::array<uint8_t, 16> kStoreChecksumMask = {
    0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x78, 0xB4, 0x2D, 0xC3, 0x69, 0x1E, 0xA5, 0x87, 0x4B, 0xD2, 0x36};

// The file below the all-users documents folder.
inline constexpr char16_t kStoreRelativePath[] = u"\\Zorvi\\Common\\I18N\\conf.db";

enum class PathKind { kAbsent, kFile, kDirectory };

// Held while the store's named mutex is owned; released when dropped.
class StoreLockHold {
 public:
  virtual ~StoreLockHold() = default;
};

class StoreFiles {
 public:
  virtual ~StoreFiles() = default;
  virtual PathKind Kind(const std::u16string& path) = 0;
  // The StoreLock protocol: up to 5 attempts, 100 ms apart; null when every
  // attempt found the mutex taken.
  virtual std::unique_ptr<StoreLockHold> Lock(const std::u16string& path) = 0;
  // Every section with its raw "key=value" entries, in file order, converted
  // to narrow text.
  virtual std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string& path) = 0;
  // Creates every missing directory level above the file.
  virtual bool MakeParentDirectories(const std::u16string& path) = 0;
  // Writes the sections to a new file of a unique name beside `path` and
  // puts it in place in one step, so that no reader ever sees a cut file
  // and nothing left in the folder can block it; the old file stays as it
  // was when anything fails. No sections: the file is deleted.
  virtual bool Replace(const std::u16string& path, const StoreSections& sections) = 0;
};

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
  bool Open(const std::u16string& path);
  // True when the file was read (its contents may still be discarded by
  // the checksum); false when absent, a directory or locked.
  bool Load();

  std::string Read(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadList(const std::string& section) const;
  bool Write(const std::string& section, const std::string& key, const std::string& value);
  void WriteList(const std::string& section, const std::vector<std::string>& values);
  // True when the file was written or did not need to be; false when a
  // directory stands at the path, the file was there but could not be
  // loaded for its lock, the folder cannot be made, the lock is taken or
  // the write failed (the old file is then kept).
  bool Save();

  const StoreSections& sections() const { return sections_; }
  bool dirty() const { return dirty_; }

 private:
  StoreFiles& files_;
  StoreSections sections_;
  std::u16string path_;
  bool dirty_ = false;
  bool unread_ = false;  // the file was there but locked when Load ran
};

}  // namespace pvx::guid
