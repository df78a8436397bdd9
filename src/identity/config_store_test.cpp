// The identity store's rules over an in-memory file system: what Load
// takes, the checksum, and when Save writes, gives up or leaves things be.
#include "identity/config_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "base/fake_replace_steps.h"
#include "identity/md5.h"

namespace pvx::guid {
namespace {

// Drives ConfigStore through loading, writing and saving, and checks the checksum, list reading
// and path helpers by themselves. Most tests use a fake whose switches decide what the file system
// grants and whose counters show what the store asked for; one runs real file text through the
// replacement steps, failing each in turn. A store keeps a reference to its file system, so a test
// can change the switches between Open and Save. The values here are 32 characters long because
// Load drops any other length.
const std::string k32a(32, 'a'), k32b(32, 'b'), k32c(32, 'c');

const StorePath kStore{u"C:", u"\\conf.db"};

class FakeMemoryFiles : public StoreFiles {
 public:
  PathKind kind = PathKind::kFile;
  // A false lock_free makes Lock return null, as when another program owns the mutex; fault makes
  // ReadRaw throw, which happens only after the lock was granted.
  bool lock_free = true, dirs_ok = true, replace_ok = true, fault = false;
  int locks = 0, dir_calls = 0;
  std::vector<std::pair<std::string, std::vector<std::string>>> raw;
  // A copy of the sections from each successful Replace; a refused one leaves no trace, so an
  // empty list means that nothing was written.
  std::vector<StoreSections> replaced;

  // The checks of an elevated process: the facts of each name (a name
  // missing here is absent), the folders made (they get `made_facts`),
  // and the names held when the file was read and when it was replaced.
  bool elevated = false;
  std::string user = "S-1-5-21-7-8-9-1000";
  std::map<std::u16string, PathFacts> names;
  PathFacts made_facts = Folder("S-1-5-32-544");
  std::vector<std::u16string> made, made_from_drive;
  int held = 0, held_at_read = -1, held_at_replace = -1;

  static PathFacts Folder(const std::string& owner) {
    PathFacts f;
    f.kind = PathKind::kDirectory;
    f.known = true;
    f.owner = owner;
    return f;
  }

  bool Elevated() override { return elevated; }
  std::string UserSid() override { return user; }
  std::unique_ptr<PathHold> Inspect(const std::u16string& path, PathFacts* facts) override {
    auto it = names.find(path);
    *facts = it == names.end() ? PathFacts() : it->second;
    if (!facts->known) return nullptr;
    return std::make_unique<FakeHold>(&held);
  }
  bool MakeDirectory(const std::u16string& path) override {
    made.push_back(path);
    if (dirs_ok) names[path] = made_facts;
    return dirs_ok;
  }
  PathKind Kind(const std::u16string&) override { return kind; }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override {
    ++locks;
    return lock_free ? std::make_unique<StoreLockHold>() : nullptr;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string&) override {
    if (fault) throw std::runtime_error("read fault");
    held_at_read = held;
    return raw;
  }
  bool MakeParentDirectories(const std::u16string& path) override {
    ++dir_calls;
    made_from_drive.push_back(path);
    return dirs_ok;
  }
  bool Replace(const std::u16string&, const StoreSections& sections) override {
    held_at_replace = held;
    if (replace_ok) replaced.push_back(sections);
    return replace_ok;
  }

 private:
  class FakeHold : public PathHold {
   public:
    explicit FakeHold(int* count) : count_(count) { ++*count_; }
    ~FakeHold() override { --*count_; }

   private:
    int* count_;
  };
};

TEST(StoreChecksumTest, MaskedDigestOfAllButTheChecksum) {
  // Sections and keys are taken in map order, so the text under the mask is k32a followed by k32b.
  StoreSections s = {{"config1", {{"a", k32a}}}, {"config4", {{"config11", k32b}}}};
  std::string sum = StoreChecksum(s);
  ASSERT_EQ(sum.size(), 32u);
  EXPECT_NE(sum, Md5Hex(k32a + k32b)) << "the mask is applied";
  // The bytes of the mask are part of the file format shared with other
  // programs: this digest must never change.
  EXPECT_EQ(sum, "ef51d2c07ed41eb819f25494e8ad455e");

  StoreSections with_sum = s;
  // The checksum entry is skipped when summing; otherwise storing the checksum would change the
  // very value it has to match.
  with_sum["config4"]["config15"] = k32c;
  EXPECT_EQ(StoreChecksum(with_sum), sum);
  StoreSections edited = s;
  // One changed character in one value is enough to change the digest.
  edited["config1"]["a"][31] = 'b';
  EXPECT_NE(StoreChecksum(edited), sum);
  // Empty means there are no values to protect; a lone checksum entry counts as none. Load and
  // Save test for this before they store a checksum.
  EXPECT_EQ(StoreChecksum({}), "");
  EXPECT_EQ(StoreChecksum({{"config4", {{"config15", k32c}}}}), "");
}

TEST(ConfigStoreTest, LoadTakesOnlyWellFormedEntries) {
  FakeMemoryFiles files;
  files.raw = {{"config1", {"a=" + k32a, "b=short", "no equals sign", "c=" + k32b + "x"}},
               {"other", {"k=" + k32c.substr(0, 30) + "==", "e=" + k32c}},
               {"config4", {"config11=" + k32b}}};
  ConfigStore store(files);
  ASSERT_TRUE(store.Open(StorePath{u"C:\\x", u"\\conf.db"}));
  EXPECT_EQ(store.ReadList("config1"), std::vector<std::string>{k32a});
  EXPECT_EQ(store.Read("other", "k"), k32c.substr(0, 30) + "==") << "split at the first '='";
  EXPECT_EQ(store.Read("other", "e"), k32c);
  EXPECT_EQ(store.Read("config4", "config11"), k32b);
  EXPECT_EQ(store.Read("config4", "missing"), "");
  EXPECT_EQ(store.Read("missing", "a"), "");
  // A file without a checksum gets one, so it will be saved.
  EXPECT_EQ(store.Read("config4", "config15"), StoreChecksum(store.sections()));
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(files.locks, 1);
}

TEST(ConfigStoreTest, ChecksumDecidesWhetherTheFileIsKept) {
  StoreSections good = {{"config2", {{"a", k32a}}}, {"config4", {{"config11", k32b}}}};
  std::string sum = StoreChecksum(good);
  FakeMemoryFiles files;
  files.raw = {{"config2", {"a=" + k32a}}, {"config4", {"config11=" + k32b, "config15=" + sum}}};
  ConfigStore kept(files);
  kept.Open(kStore);
  EXPECT_EQ(kept.Read("config2", "a"), k32a);
  EXPECT_FALSE(kept.dirty());

  files.raw[0].second[0] = "a=" + k32c;  // edited by hand
  ConfigStore discarded(files);
  EXPECT_TRUE(discarded.Open(kStore));
  EXPECT_TRUE(discarded.sections().empty());
}

TEST(ConfigStoreTest, NothingLoadsFromADirectoryOrAnAbsentFileAndALockedOneIsStillRead) {
  for (PathKind kind : {PathKind::kAbsent, PathKind::kDirectory}) {
    FakeMemoryFiles files;
    files.kind = kind;
    files.raw = {{"config4", {"config11=" + k32b}}};
    ConfigStore store(files);
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(files.locks, 0);
    EXPECT_TRUE(store.sections().empty());
  }
  // The file is only ever replaced whole, so reading it without the lock
  // sees one whole version: the stored GUID still stands.
  FakeMemoryFiles locked;
  locked.lock_free = false;
  locked.raw = {{"config4", {"config11=" + k32b}}};
  ConfigStore store(locked);
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.Read("config4", "config11"), k32b);

  FakeMemoryFiles faulty;
  faulty.fault = true;
  ConfigStore after_fault(faulty);
  EXPECT_FALSE(after_fault.Open(kStore)) << "only a fault makes Open fail";
}

TEST(ConfigStoreTest, WriteListReplacesTheSectionWithLetteredKeys) {
  FakeMemoryFiles files;
  ConfigStore store(files);
  store.WriteList("config3", {k32a, k32b, k32c});
  EXPECT_EQ(store.sections().at("config3"),
            (std::map<std::string, std::string>{{"a", k32a}, {"b", k32b}, {"c", k32c}}));
  store.WriteList("config3", {k32c});
  EXPECT_EQ(store.sections().at("config3"), (std::map<std::string, std::string>{{"a", k32c}}));
  EXPECT_TRUE(store.dirty());
}

TEST(ConfigStoreTest, WritingWhatIsThereLeavesTheStoreClean) {
  StoreSections good = {{"config3", {{"a", k32a}, {"b", k32b}}}, {"config4", {{"config11", k32c}}}};
  FakeMemoryFiles files;
  files.raw = {{"config3", {"a=" + k32a, "b=" + k32b}},
               {"config4", {"config11=" + k32c, "config15=" + StoreChecksum(good)}}};
  ConfigStore store(files);
  store.Open(kStore);
  store.Write("config4", "config11", k32c);
  store.WriteList("config3", {k32a, k32b});
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(files.replaced.empty());

  ConfigStore changed(files);
  changed.Open(kStore);
  changed.WriteList("config3", {k32a});
  EXPECT_TRUE(changed.dirty());
  ConfigStore emptied(files);
  emptied.Open(kStore);
  emptied.Write("config4", "config11", "");
  EXPECT_TRUE(emptied.dirty());
}

TEST(ConfigStoreTest, SaveWritesWhenDirtyOrMissingAndOtherwiseLeavesTheFile) {
  FakeMemoryFiles files;
  ConfigStore clean(files);
  EXPECT_TRUE(clean.Save());
  EXPECT_TRUE(files.replaced.empty());
  EXPECT_EQ(files.locks, 0);

  ConfigStore dirty(files);
  dirty.Write("config4", "config11", k32b);
  EXPECT_TRUE(dirty.Save());
  ASSERT_EQ(files.replaced.size(), 1u);
  EXPECT_EQ(files.replaced[0].at("config4").at("config15"),
            StoreChecksum({{"config4", {{"config11", k32b}}}}));

  FakeMemoryFiles absent;
  absent.kind = PathKind::kAbsent;
  ConfigStore first(absent);
  EXPECT_TRUE(first.Save());
  EXPECT_EQ(absent.replaced.size(), 1u) << "a missing file is written even when clean";
}

TEST(ConfigStoreTest, SaveGivesUpWithoutTouchingAnything) {
  struct Case {
    const char* name;
    PathKind kind;
    bool lock_free, dirs_ok, replace_ok;
  };
  const Case kCases[] = {
      {"a directory at the path", PathKind::kDirectory, true, true, true},
      {"the lock is taken", PathKind::kFile, false, true, true},
      {"the folder cannot be made", PathKind::kAbsent, true, false, true},
      {"the write fails", PathKind::kFile, true, true, false},
  };
  for (const Case& c : kCases) {
    FakeMemoryFiles files;
    files.kind = c.kind;
    files.lock_free = c.lock_free;
    files.dirs_ok = c.dirs_ok;
    files.replace_ok = c.replace_ok;
    ConfigStore store(files);
    store.Write("config4", "config11", k32b);
    EXPECT_FALSE(store.Save()) << c.name;
    EXPECT_TRUE(files.replaced.empty()) << c.name;
  }
  FakeMemoryFiles dir;
  dir.kind = PathKind::kDirectory;
  ConfigStore store(dir);
  store.Write("config4", "config11", k32b);
  store.Save();
  EXPECT_EQ(dir.dir_calls, 0);
  EXPECT_EQ(dir.locks, 0);
}

TEST(ConfigStoreTest, AFileThatWasLockedAtLoadIsNotOverwritten) {
  FakeMemoryFiles files;
  files.lock_free = false;
  files.raw = {{"config4", {"config11=" + k32b}}};
  ConfigStore store(files);
  store.Open(kStore);
  EXPECT_EQ(store.Read("config4", "config11"), k32b) << "read without the lock";
  EXPECT_TRUE(store.dirty()) << "the checksum it lacks would be written";
  files.lock_free = true;  // the other program is done by the time of saving
  store.Write("config4", "config11", k32c);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(files.replaced.empty());
  EXPECT_EQ(files.locks, 1) << "saving does not even try the lock";

  FakeMemoryFiles absent;  // nothing there to lose: a first run saves as usual
  absent.kind = PathKind::kAbsent;
  absent.lock_free = false;
  ConfigStore first(absent);
  first.Open(kStore);
  absent.lock_free = true;
  first.Write("config4", "config11", k32c);
  EXPECT_TRUE(first.Save());
}

// The store where it lives, as an elevated process finds it: the root
// (the system's), three folders below it and the file.
const StorePath kPublic{u"C:\\Users\\Public\\Documents", u"\\Zorvi\\Common\\I18N\\conf.db"};
const std::u16string kRoot = kPublic.root, kZorvi = kRoot + u"\\Zorvi",
                     kCommon = kZorvi + u"\\Common", kI18N = kCommon + u"\\I18N",
                     kFile = kPublic.full();
const char kAdministrators[] = "S-1-5-32-544", kOtherUser[] = "S-1-5-21-7-8-9-1001";

// Every name present, folders owned by Administrators, the file holding a
// GUID but no checksum yet (so that loading makes the store dirty).
void Elevated(FakeMemoryFiles* files) {
  files->elevated = true;
  for (const std::u16string& folder : {kRoot, kZorvi, kCommon, kI18N})
    files->names[folder] = FakeMemoryFiles::Folder(kAdministrators);
  PathFacts file = FakeMemoryFiles::Folder(files->user);
  file.kind = PathKind::kFile;
  files->names[kFile] = file;
  files->raw = {{"config4", {"config11=" + k32b}}};
}

TEST(StorePathCheckTest, WhatAnElevatedProcessReadsAndWrites) {
  struct Case {
    const char* name;
    std::u16string at;
    std::function<void(PathFacts*)> change;
    bool read, written;
  };
  auto reparse = [](PathFacts* f) { f->reparse_point = true; };
  auto owner = [](const std::string& sid) { return [sid](PathFacts* f) { f->owner = sid; }; };
  const Case kCases[] = {
      {"nothing wrong", kZorvi, [](PathFacts*) {}, true, true},
      {"the root is a reparse point", kRoot, reparse, false, false},
      {"Zorvi is a reparse point", kZorvi, reparse, false, false},
      {"I18N is a reparse point", kI18N, reparse, false, false},
      {"the file is a reparse point", kFile, reparse, false, false},
      {"the file has a second link", kFile, [](PathFacts* f) { f->links = 2; }, false, false},
      {"a folder cannot be inspected", kCommon,
       [](PathFacts* f) {
         *f = PathFacts();
         f->kind = PathKind::kFile;
       },
       false, false},
      {"a file where a folder belongs", kCommon, [](PathFacts* f) { f->kind = PathKind::kFile; },
       false, false},
      {"Zorvi owned by another user", kZorvi, owner(kOtherUser), true, false},
      {"I18N owned by another user", kI18N, owner(kOtherUser), true, false},
      {"Common's owner unknown", kCommon, owner(""), true, false},
      {"the root's owner is not asked", kRoot, owner(kOtherUser), true, true},
      {"the file's owner is not asked", kFile, owner(kOtherUser), true, true},
      {"Zorvi owned by SYSTEM", kZorvi, owner("S-1-5-18"), true, true},
      {"Zorvi owned by the user", kZorvi, owner("S-1-5-21-7-8-9-1000"), true, true},
      {"Zorvi owned by TrustedInstaller", kZorvi,
       owner("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"), true, true},
  };
  for (const Case& c : kCases) {
    FakeMemoryFiles files;
    Elevated(&files);
    c.change(&files.names[c.at]);
    ConfigStore store(files);
    store.Open(kPublic);
    EXPECT_EQ(store.Read("config4", "config11"), c.read ? k32b : "") << c.name;
    EXPECT_EQ(files.held_at_read, c.read ? 5 : -1) << c.name << ": every name held while reading";
    store.Write("config4", "config12", k32a);  // something to write in every case
    EXPECT_EQ(store.Save(), c.written) << c.name;
    EXPECT_EQ(files.replaced.size(), c.written ? 1u : 0u) << c.name;
    if (c.written) {
      EXPECT_EQ(files.held_at_replace, 4) << c.name << ": the folders, not the file";
    }
    EXPECT_TRUE(files.made.empty()) << c.name;

    // Not elevated: nothing is asked and the store is used as it always was.
    files.elevated = false;
    files.replaced.clear();
    ConfigStore plain(files);
    plain.Open(kPublic);
    EXPECT_EQ(plain.Read("config4", "config11"), k32b) << c.name;
    plain.Write("config4", "config12", k32a);
    EXPECT_TRUE(plain.Save()) << c.name;
    EXPECT_EQ(files.replaced.size(), 1u) << c.name;
  }
}

TEST(StorePathCheckTest, FoldersAreMadeOnlyBelowOnesToWriteInAndCheckedOnceMade) {
  struct Case {
    const char* name;
    std::u16string first_missing;
    std::string zorvi_owner;
    PathFacts made_facts;
    std::vector<std::u16string> made;
    bool written;
  };
  PathFacts made_by_other = FakeMemoryFiles::Folder(kOtherUser);
  PathFacts made_reparse = FakeMemoryFiles::Folder(kAdministrators);
  made_reparse.reparse_point = true;
  const Case kCases[] = {
      {"Common and I18N made",
       kCommon,
       kAdministrators,
       FakeMemoryFiles::Folder(kAdministrators),
       {kCommon, kI18N},
       true},
      {"nothing made below another user's Zorvi",
       kCommon,
       kOtherUser,
       FakeMemoryFiles::Folder(kAdministrators),
       {},
       false},
      {"another user made Common first", kCommon, kAdministrators, made_by_other, {kCommon}, false},
      {"Common turned out a reparse point",
       kCommon,
       kAdministrators,
       made_reparse,
       {kCommon},
       false},
  };
  for (const Case& c : kCases) {
    FakeMemoryFiles files;
    Elevated(&files);
    files.kind = PathKind::kAbsent;
    files.names.erase(kFile);
    for (const std::u16string& gone : {kCommon, kI18N})
      if (gone.size() >= c.first_missing.size()) files.names.erase(gone);
    files.names[kZorvi].owner = c.zorvi_owner;
    files.made_facts = c.made_facts;
    ConfigStore store(files);
    store.Open(kPublic);
    store.Write("config4", "config11", k32c);
    EXPECT_EQ(store.Save(), c.written) << c.name;
    EXPECT_EQ(files.made, c.made) << c.name;
    EXPECT_EQ(files.replaced.size(), c.written ? 1u : 0u) << c.name;
    EXPECT_EQ(files.dir_calls, 0) << c.name << ": no folder made from the drive down";
  }

  // A missing root is made as before, from the drive down; without a root
  // (the shell folder unknown) no folder is made at all, and the folders
  // there are checked, owner included, from the first.
  FakeMemoryFiles no_root;
  Elevated(&no_root);
  no_root.kind = PathKind::kAbsent;
  no_root.names.clear();
  ConfigStore made_root(no_root);
  made_root.Open(kPublic);
  made_root.Write("config4", "config11", k32c);
  EXPECT_FALSE(made_root.Save()) << "the made root is not there in this fake";
  EXPECT_EQ(no_root.made_from_drive, std::vector<std::u16string>{kRoot + u"\\"});

  FakeMemoryFiles driveless;
  Elevated(&driveless);
  const StorePath relative{u"", kPublic.relative};
  driveless.names[relative.full()] = driveless.names[kFile];
  driveless.names[u"\\Zorvi"] = FakeMemoryFiles::Folder(kOtherUser);
  driveless.names[u"\\Zorvi\\Common"] = FakeMemoryFiles::Folder(kAdministrators);
  driveless.names[u"\\Zorvi\\Common\\I18N"] = FakeMemoryFiles::Folder(kAdministrators);
  ConfigStore read_only(driveless);
  read_only.Open(relative);
  EXPECT_EQ(read_only.Read("config4", "config11"), k32b);
  read_only.Write("config4", "config11", k32c);
  EXPECT_FALSE(read_only.Save());
  EXPECT_TRUE(driveless.made.empty());
}

TEST(StorePathCheckTest, FoldersAndOwners) {
  using L = std::vector<std::u16string>;
  EXPECT_EQ(StoreFolders(kPublic), (L{kRoot, kZorvi, kCommon, kI18N}));
  EXPECT_EQ(StoreFolders(StorePath{u"", u"\\Zorvi\\conf.db"}), L{u"\\Zorvi"});
  EXPECT_EQ(StoreFolders(StorePath{u"C:\\r", u"\\a//b\\conf.db"}),
            (L{u"C:\\r", u"C:\\r\\a", u"C:\\r\\a//b"}));
  EXPECT_EQ(StoreFolders(StorePath{u"C:\\r", u"\\conf.db"}), L{u"C:\\r"});

  const std::string user = "S-1-5-21-7-8-9-1000";
  struct Case {
    const char* owner;
    bool trusted;
  };
  const Case kCases[] = {
      {"S-1-5-32-544", true},
      {"S-1-5-18", true},
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},
      {"S-1-5-21-7-8-9-1000", true},
      {"S-1-5-21-7-8-9-1001", false},
      {"S-1-5-32-545", false},  // Users
      {"S-1-1-0", false},       // Everyone
      {"S-1-5-32-5440", false},
      {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(IsTrustedOwner(c.owner, user), c.trusted) << c.owner;
  EXPECT_FALSE(IsTrustedOwner("", "")) << "an unknown owner is nobody's";
}

// GetPrivateProfileSectionNamesW's contract over a given list: as much as
// fits, each text zero-terminated and the list too, and size - 2 when cut.
uint32_t ProfileRead(const std::vector<std::u16string>& list, char16_t* buffer, uint32_t size,
                     std::vector<uint32_t>* sizes) {
  // Every call records the size it was given, so the test can check which buffer size the growth
  // started from.
  sizes->push_back(size);
  std::u16string all;
  for (const std::u16string& text : list) all += text + u'\0';
  // The extra unit is the zero that ends the list; it needs room but is not part of the returned
  // count.
  if (all.size() + 1 <= size) {
    std::copy(all.begin(), all.end(), buffer);
    buffer[all.size()] = 0;
    return uint32_t(all.size());
  }
  // Reached only when the text is at least `size` units long, so size - 2 of them can be copied.
  // The two zeros then end both the cut text and the list.
  std::copy(all.begin(), all.begin() + (size - 2), buffer);
  buffer[size - 2] = buffer[size - 1] = 0;
  return size - 2;
}

// The store file as bytes in the replacement steps' in-memory file system,
// read back line by line as the profile functions read it.
class FakeSteppedFiles : public StoreFiles {
 public:
  explicit FakeSteppedFiles(testing::FakeReplaceSteps& fs) : fs_(fs) {}
  bool Elevated() override { return false; }
  std::string UserSid() override { return {}; }
  std::unique_ptr<PathHold> Inspect(const std::u16string&, PathFacts*) override { return nullptr; }
  bool MakeDirectory(const std::u16string&) override { return true; }
  PathKind Kind(const std::u16string& path) override {
    return fs_.files.count(path) ? PathKind::kFile : PathKind::kAbsent;
  }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override {
    return std::make_unique<StoreLockHold>();
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string& path) override {
    std::vector<std::pair<std::string, std::vector<std::string>>> raw;
    const std::string& text = fs_.files.at(path);
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
      end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.size() > 1 && line.front() == '[' && line.back() == ']')
        raw.emplace_back(line.substr(1, line.size() - 2), std::vector<std::string>{});
      else if (!raw.empty())
        raw.back().second.push_back(line);
    }
    return raw;
  }
  bool MakeParentDirectories(const std::u16string&) override { return true; }
  bool Replace(const std::u16string& path, const StoreSections& sections) override {
    return ReplaceStoreFile(fs_, path, sections);
  }

 private:
  testing::FakeReplaceSteps& fs_;
};

TEST(StoreReplaceTest, ASaveFailingAtAnyStepLeavesTheOldStoreOrTheWholeNewOne) {
  const StorePath path{u"C:\\Zorvi", u"\\conf.db"};
  for (testing::ReplaceStep fail : testing::kEveryReplaceStep) {
    SCOPED_TRACE(int(fail));
    testing::FakeReplaceSteps fs;
    FakeSteppedFiles files(fs);
    ConfigStore first(files);
    first.Open(path);
    first.WriteList("config1", {k32b});
    first.Write("config4", "config11", k32a);
    ASSERT_TRUE(first.Save());
    const std::string old_text = fs.files.at(path.full());

    fs.fail = fail;
    ConfigStore second(files);
    ASSERT_TRUE(second.Open(path));
    ASSERT_EQ(second.Read("config4", "config11"), k32a) << "the saved store reads back whole";
    second.Write("config4", "config11", k32c);
    bool saved = second.Save();
    EXPECT_EQ(saved, fail == testing::ReplaceStep::kNone);
    EXPECT_EQ(fs.files.size(), 1u) << "no temporary file left beside the store";
    EXPECT_EQ(fs.files.at(path.full()), saved ? StoreFileText(second.sections()) : old_text);

    fs.fail = testing::ReplaceStep::kNone;
    ConfigStore reread(files);
    reread.Open(path);
    EXPECT_EQ(reread.Read("config4", "config11"), saved ? k32c : k32a) << "and its checksum holds";
    EXPECT_EQ(reread.ReadList("config1"), std::vector<std::string>{k32b});
  }
}

TEST(ReadProfileListTest, GrowsUntilEveryTextFits) {
  struct Case {
    const char* name;
    size_t count, length;
  };
  // 260 units hold 23 names of 10 characters (11 units each, then the final
  // zero); the names of other programs sharing the file can be many and long.
  const Case kCases[] = {
      {"empty", 0, 0},          {"well inside", 3, 8},       {"one unit short", 23, 10},
      {"exactly full", 1, 257}, {"many long names", 40, 60}, {"one huge", 1, 9000}};
  for (const Case& c : kCases) {
    std::vector<std::u16string> list;
    for (size_t i = 0; i < c.count; ++i) {
      std::u16string name(c.length, char16_t(u'a' + i % 26));
      // Indexing the first character is valid because the only case of length 0 also has a count
      // of 0 and never enters the loop.
      name[0] = char16_t(u'A' + i % 26);
      list.push_back(name);
    }
    std::vector<uint32_t> sizes;
    auto read = [&](char16_t* buffer, uint32_t size) {
      return ProfileRead(list, buffer, size, &sizes);
    };
    EXPECT_EQ(ReadProfileList(read, 260), list) << c.name;
    EXPECT_EQ(sizes.front(), 260u) << c.name;
  }
}

TEST(StorePathTest, LockNameAndDirectoryLevels) {
  // Only the file name enters the mutex name, so stores with the same file name in different
  // folders share one lock.
  EXPECT_EQ(StoreLockName(u"C:\\users\\Public\\Documents\\Zorvi\\Common\\I18N\\conf.db"),
            u"Global\\Mutex_ZRVII18NGUID_conf.db");
  EXPECT_EQ(StoreLockName(u"C:/a/other.db"), u"Global\\Mutex_ZRVII18NGUID_other.db");

  using L = std::vector<std::u16string>;
  // Both separators end a level, and each level keeps them as they were written.
  EXPECT_EQ(ParentDirectoryLevels(u"C:\\a\\b/c\\conf.db"),
            (L{u"C:\\a", u"C:\\a\\b", u"C:\\a\\b/c"}));
  // The second of two separators in a row adds no level, but stays in the text of the deeper one.
  EXPECT_EQ(ParentDirectoryLevels(u"C:\\a\\\\b\\conf.db"), (L{u"C:\\a", u"C:\\a\\\\b"}));
  EXPECT_EQ(ParentDirectoryLevels(u"\\Zorvi\\Common\\I18N\\conf.db"), L{}) << "no drive";
  EXPECT_EQ(ParentDirectoryLevels(u"conf.db"), L{});
  // The part before the file name is "C:", shorter than 3 characters: a drive root has nothing to
  // create.
  EXPECT_EQ(ParentDirectoryLevels(u"C:\\conf.db"), L{});
}

}  // namespace
}  // namespace pvx::guid
