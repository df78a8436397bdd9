// The identity store's load, checksum and save rules.
#include "identity/config_store.h"

#include "identity/fault_guard.h"
#include "identity/md5.h"

namespace pvx::guid {

namespace {

const char kKeySection[] = "config4";
const char kChecksumKey[] = "config15";
constexpr size_t kValueLength = 32;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::u16string StoreLockName(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/");
  std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
  return u"Global\\Mutex_ZRVII18NGUID_" + name;
}

std::vector<std::u16string> ParentDirectoryLevels(const std::u16string& path) {
  std::vector<std::u16string> levels;
  size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string::npos) return levels;
  std::u16string dir = path.substr(0, cut);
  if (dir.size() < 3 || dir[1] != u':') return levels;
  for (size_t i = 3; i < dir.size(); ++i) {
    if (IsSeparator(dir[i]) && !IsSeparator(dir[i - 1])) levels.push_back(dir.substr(0, i));
  }
  if (!IsSeparator(dir.back())) levels.push_back(dir);
  return levels;
}

bool IsTrustedOwner(const std::string& owner, const std::string& user) {
  static const char* const kTrusted[] = {
      "S-1-5-32-544",  // Administrators
      "S-1-5-18",      // SYSTEM
      "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
  };
  if (owner.empty()) return false;
  for (const char* trusted : kTrusted) {
    if (owner == trusted) return true;
  }
  return owner == user;
}

std::vector<std::u16string> StoreFolders(const StorePath& path) {
  std::vector<std::u16string> folders;
  if (!path.root.empty()) folders.push_back(path.root);
  const std::u16string& rel = path.relative;
  for (size_t i = 0; i < rel.size(); ++i) {
    // Each separator that ends a component closes a folder; the last
    // component is the file.
    if (IsSeparator(rel[i]) && i > 0 && !IsSeparator(rel[i - 1])) {
      folders.push_back(path.root + rel.substr(0, i));
    }
  }
  return folders;
}

StoreUse CheckStorePath(StoreFiles& files, const StorePath& path, bool make,
                        std::vector<std::unique_ptr<PathHold>>* holds) {
  std::u16string full = path.full();
  if (!files.Elevated()) {
    if (make && !files.MakeParentDirectories(full)) return StoreUse::kNone;
    return StoreUse::kReadWrite;
  }
  const std::string user = files.UserSid();
  StoreUse use = StoreUse::kReadWrite;
  std::vector<std::u16string> folders = StoreFolders(path);
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::u16string& folder = folders[i];
    PathFacts facts;
    std::unique_ptr<PathHold> hold = files.Inspect(folder, &facts);
    if (!hold && facts.kind == PathKind::kAbsent) {
      // Nothing below a missing folder can be read; nothing is made below
      // a folder that may only be read.
      if (!make || use != StoreUse::kReadWrite) return use;
      bool root = i == 0 && !path.root.empty();
      // As from the drive down: a folder without one is not made (it would
      // land on whatever drive is current).
      if (!root && (folder.size() < 3 || folder[1] != u':')) return StoreUse::kNone;
      bool made = root ? files.MakeParentDirectories(folder + u"\\") : files.MakeDirectory(folder);
      if (!made) return StoreUse::kNone;
      // Made by this process or, in a race, by another one: checked alike.
      hold = files.Inspect(folder, &facts);
    }
    if (!hold || !facts.known || facts.reparse_point || facts.kind != PathKind::kDirectory) {
      return StoreUse::kNone;
    }
    // The root is the system's folder; below it any user may have been
    // first to make a folder.
    bool below_root = i > 0 || path.root.empty();
    if (below_root && !IsTrustedOwner(facts.owner, user)) use = StoreUse::kRead;
    holds->push_back(std::move(hold));
  }
  PathFacts file;
  std::unique_ptr<PathHold> hold = files.Inspect(full, &file);
  if (!hold && file.kind == PathKind::kAbsent) return use;
  // Another link would make the store's name stand for a file elsewhere,
  // which this process would read and write with its own rights.
  if (!hold || !file.known || file.reparse_point || file.links > 1) return StoreUse::kNone;
  // A file about to be replaced is not held: the hold would refuse the
  // replacement. Its folder, held, keeps it from being swapped meanwhile
  // by anyone who cannot write there.
  if (!make) holds->push_back(std::move(hold));
  return use;
}

std::vector<std::u16string> SplitProfileList(const char16_t* list, size_t length) {
  std::vector<std::u16string> items;
  size_t i = 0;
  while (i < length && list[i] != 0) {
    size_t start = i;
    while (i < length && list[i] != 0) ++i;
    items.emplace_back(list + start, i - start);
    ++i;
  }
  return items;
}

std::string StoreChecksum(const StoreSections& sections) {
  std::string all;
  for (const auto& [section, entries] : sections) {
    for (const auto& [key, value] : entries) {
      if (key != kChecksumKey) all += value;
    }
  }
  if (all.empty()) return {};
  for (size_t i = 0; i < all.size(); ++i) {
    all[i] = char(uint8_t(all[i]) ^ kStoreChecksumMask[i % kStoreChecksumMask.size()]);
  }
  return Md5Hex(all);
}

std::string StoreFileText(const StoreSections& sections) {
  std::string text;
  for (const auto& [section, entries] : sections) {
    if (entries.empty()) continue;
    text += '[' + section + "]\r\n";
    for (const auto& [key, value] : entries) text += key + '=' + value + "\r\n";
  }
  return text;
}

bool ReplaceStoreFile(IReplaceSteps& steps, const std::u16string& path,
                      const StoreSections& sections) {
  std::string text = StoreFileText(sections);
  return ReplaceFileWhole(steps, path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool ConfigStore::Open(const StorePath& path) {
  where_ = path;
  path_ = path.full();
  return Guarded([this] { Load(); });
}

bool ConfigStore::Load() {
  std::vector<std::unique_ptr<PathHold>> holds;
  StoreUse use = CheckStorePath(files_, where_, false, &holds);
  if (use != StoreUse::kReadWrite) read_only_ = true;
  if (use == StoreUse::kNone) return false;
  if (files_.Kind(path_) != PathKind::kFile) return false;
  {
    // Without the lock the file is still read: it is only ever replaced
    // whole, so a reader sees one whole version. Writing needs the lock, so
    // a lock that someone keeps taken leaves the stored GUID standing
    // instead of making every computation a first one.
    std::unique_ptr<StoreLockHold> lock = files_.Lock(path_);
    if (!lock) read_only_ = true;
    for (const auto& [section, entries] : files_.ReadRaw(path_)) {
      for (const std::string& entry : entries) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string value = entry.substr(eq + 1);
        if (value.size() != kValueLength) continue;
        sections_[section][entry.substr(0, eq)] = value;
      }
    }
  }
  std::string checksum = StoreChecksum(sections_);
  if (checksum.empty()) return true;
  std::string stored = Read(kKeySection, kChecksumKey);
  if (stored.empty()) {
    Write(kKeySection, kChecksumKey, checksum);
  } else if (stored != checksum) {
    sections_.clear();  // edited or damaged: nothing in it can be trusted
  }
  return true;
}

std::string ConfigStore::Read(const std::string& section, const std::string& key) const {
  auto s = sections_.find(section);
  if (s == sections_.end()) return {};
  auto k = s->second.find(key);
  return k == s->second.end() ? std::string() : k->second;
}

std::vector<std::string> ConfigStore::ReadList(const std::string& section) const {
  std::vector<std::string> values;
  auto s = sections_.find(section);
  if (s == sections_.end()) return values;
  for (const auto& [key, value] : s->second) values.push_back(value);
  return values;
}

// Writing what is already there changes nothing, so it does not make the
// store dirty: a run that confirms the stored values (a machine without
// disk facts recomputes and writes the same GUID every time) then does
// not rewrite the file that every program on the machine shares.
bool ConfigStore::Write(const std::string& section, const std::string& key,
                        const std::string& value) {
  std::string& slot = sections_[section][key];
  if (slot != value || value.empty()) {
    slot = value;
    dirty_ = true;
  }
  return true;
}

void ConfigStore::WriteList(const std::string& section, const std::vector<std::string>& values) {
  std::map<std::string, std::string> entries;
  char key = 'a';
  for (const std::string& value : values) {
    entries[std::string(1, key)] = value;
    key = char(key + 1);
  }
  auto s = sections_.find(section);
  if (s != sections_.end() && s->second == entries) return;
  sections_[section] = std::move(entries);
  dirty_ = true;
}

bool ConfigStore::Save() {
  PathKind kind = files_.Kind(path_);
  // A directory in the file's place is not ours to clear away.
  if (kind == PathKind::kDirectory) return false;
  if (!dirty_ && kind == PathKind::kFile) return true;
  if (read_only_) return false;
  std::vector<std::unique_ptr<PathHold>> holds;
  if (CheckStorePath(files_, where_, true, &holds) != StoreUse::kReadWrite) return false;
  std::string checksum = StoreChecksum(sections_);
  if (!checksum.empty()) Write(kKeySection, kChecksumKey, checksum);
  std::unique_ptr<StoreLockHold> lock = files_.Lock(path_);
  if (!lock) return false;
  return files_.Replace(path_, sections_);
}

}  // namespace pvx::guid
