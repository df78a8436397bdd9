// The identity store's rules over an in-memory file system: what Load
// takes, the checksum, and when Save writes, gives up or leaves things be.
#include "identity/config_store.h"

#include <gtest/gtest.h>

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

// The public fields before `raw` and `raw` itself set the behaviour, except the counters;
// `replaced` records the outcome. Paths are ignored, so a store works here even when Open was
// never called to set one.
class MemoryFiles : public StoreFiles {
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

  PathKind Kind(const std::u16string&) override { return kind; }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override {
    // Counted before the outcome is known, so refused attempts are included.
    ++locks;
    return lock_free ? std::make_unique<StoreLockHold>() : nullptr;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string&) override {
    if (fault) throw std::runtime_error("read fault");
    return raw;
  }
  bool MakeParentDirectories(const std::u16string&) override {
    ++dir_calls;
    return dirs_ok;
  }
  bool Replace(const std::u16string&, const StoreSections& sections) override {
    if (replace_ok) replaced.push_back(sections);
    return replace_ok;
  }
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
  MemoryFiles files;
  // Only "a" survives from this section: "short" has 5 characters, the third entry has no '=', and
  // the value of "c" has 33 characters. Bad entries are skipped one by one and do not spoil the
  // rest.
  files.raw = {{"config1", {"a=" + k32a, "b=short", "no equals sign", "c=" + k32b + "x"}},
               {"other", {"k=" + k32c.substr(0, 30) + "==", "e=" + k32c}},
               {"config4", {"config11=" + k32b}}};
  ConfigStore store(files);
  ASSERT_TRUE(store.Open(u"C:\\x\\conf.db"));
  EXPECT_EQ(store.ReadList("config1"), std::vector<std::string>{k32a});
  EXPECT_EQ(store.Read("other", "k"), k32c.substr(0, 30) + "==") << "split at the first '='";
  EXPECT_EQ(store.Read("other", "e"), k32c);
  EXPECT_EQ(store.Read("config4", "config11"), k32b);
  EXPECT_EQ(store.Read("config4", "missing"), "");
  EXPECT_EQ(store.Read("missing", "a"), "");
  // A file without a checksum gets one, so it will be saved.
  EXPECT_EQ(store.Read("config4", "config15"), StoreChecksum(store.sections()));
  EXPECT_TRUE(store.dirty());
  // Load takes the lock once for the whole read; adding the missing checksum in memory needs no
  // second one.
  EXPECT_EQ(files.locks, 1);
}

TEST(ConfigStoreTest, ChecksumDecidesWhetherTheFileIsKept) {
  // The sum is taken before config15 exists, which gives the same result as taking it afterwards.
  StoreSections good = {{"config2", {{"a", k32a}}}, {"config4", {{"config11", k32b}}}};
  std::string sum = StoreChecksum(good);
  MemoryFiles files;
  files.raw = {{"config2", {"a=" + k32a}}, {"config4", {"config11=" + k32b, "config15=" + sum}}};
  ConfigStore kept(files);
  kept.Open(u"C:\\conf.db");
  EXPECT_EQ(kept.Read("config2", "a"), k32a);
  // A matching checksum is not written again, so loading an intact file gives Save nothing to do.
  EXPECT_FALSE(kept.dirty());

  // The value still has 32 characters and passes the entry checks, so only the old checksum can
  // reveal the change.
  files.raw[0].second[0] = "a=" + k32c;  // edited by hand
  ConfigStore discarded(files);
  // Open still returns true, since it reports only faults. Callers see a discarded file as an
  // empty store.
  EXPECT_TRUE(discarded.Open(u"C:\\conf.db"));
  EXPECT_TRUE(discarded.sections().empty());
}

TEST(ConfigStoreTest, NothingLoadsFromADirectoryAnAbsentOrALockedFile) {
  for (PathKind kind : {PathKind::kAbsent, PathKind::kDirectory}) {
    MemoryFiles files;
    files.kind = kind;
    files.raw = {{"config4", {"config11=" + k32b}}};
    ConfigStore store(files);
    EXPECT_FALSE(store.Load());
    // The kind of path is tested before the mutex, so no lock is requested when there is no file
    // to read.
    EXPECT_EQ(files.locks, 0);
    EXPECT_TRUE(store.sections().empty());
  }
  MemoryFiles locked;
  // The file exists here, so Load gets as far as the lock and is refused before it reads anything.
  locked.lock_free = false;
  locked.raw = {{"config4", {"config11=" + k32b}}};
  ConfigStore store(locked);
  EXPECT_FALSE(store.Load());
  EXPECT_TRUE(store.sections().empty());

  MemoryFiles faulty;
  // The exception leaves Load and is stopped by the guard in Open; a direct call to Load would let
  // it through.
  faulty.fault = true;
  ConfigStore after_fault(faulty);
  EXPECT_FALSE(after_fault.Open(u"C:\\conf.db")) << "only a fault makes Open fail";
}

TEST(ConfigStoreTest, WriteListReplacesTheSectionWithLetteredKeys) {
  MemoryFiles files;
  ConfigStore store(files);
  store.WriteList("config3", {k32a, k32b, k32c});
  EXPECT_EQ(store.sections().at("config3"),
            (std::map<std::string, std::string>{{"a", k32a}, {"b", k32b}, {"c", k32c}}));
  // The section is replaced, not merged: the one value gets key "a" again, and "b" and "c" are
  // gone.
  store.WriteList("config3", {k32c});
  EXPECT_EQ(store.sections().at("config3"), (std::map<std::string, std::string>{{"a", k32c}}));
  EXPECT_TRUE(store.dirty());
}

TEST(ConfigStoreTest, WritingWhatIsThereLeavesTheStoreClean) {
  StoreSections good = {{"config3", {{"a", k32a}, {"b", k32b}}}, {"config4", {{"config11", k32c}}}};
  MemoryFiles files;
  // With a matching checksum in the file, loading leaves the store clean, so a dirty flag later
  // can come only from the writes under test.
  files.raw = {{"config3", {"a=" + k32a, "b=" + k32b}},
               {"config4", {"config11=" + k32c, "config15=" + StoreChecksum(good)}}};
  ConfigStore store(files);
  store.Open(u"C:\\conf.db");
  store.Write("config4", "config11", k32c);
  store.WriteList("config3", {k32a, k32b});
  EXPECT_FALSE(store.dirty());
  // Clean and with the file present, Save reports success without writing.
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(files.replaced.empty());

  ConfigStore changed(files);
  changed.Open(u"C:\\conf.db");
  // Leaving out k32b makes the new entries differ from the stored ones, although "a" itself is
  // unchanged.
  changed.WriteList("config3", {k32a});
  EXPECT_TRUE(changed.dirty());
  ConfigStore emptied(files);
  emptied.Open(u"C:\\conf.db");
  // An empty value replaces the stored text but does not remove the key.
  emptied.Write("config4", "config11", "");
  EXPECT_TRUE(emptied.dirty());
}

TEST(ConfigStoreTest, SaveWritesWhenDirtyOrMissingAndOtherwiseLeavesTheFile) {
  MemoryFiles files;
  ConfigStore clean(files);
  EXPECT_TRUE(clean.Save());
  EXPECT_TRUE(files.replaced.empty());
  // The early return for a clean store comes before the lock, so a run that changes nothing does
  // not hold up other programs.
  EXPECT_EQ(files.locks, 0);

  ConfigStore dirty(files);
  dirty.Write("config4", "config11", k32b);
  EXPECT_TRUE(dirty.Save());
  ASSERT_EQ(files.replaced.size(), 1u);
  // Save adds the checksum to the sections before handing them to Replace. The expected sum is
  // computed from config11 alone, because config15 never counts.
  EXPECT_EQ(files.replaced[0].at("config4").at("config15"),
            StoreChecksum({{"config4", {{"config11", k32b}}}}));

  MemoryFiles absent;
  // Only an existing file lets a clean store skip the write. With no values there is no checksum
  // either, so Replace receives an empty set of sections.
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
  // Each row has a single obstacle, in effect one for each place where Save can give up: the
  // directory test, the lock, the parent folders and the write itself.
  const Case kCases[] = {
      {"a directory at the path", PathKind::kDirectory, true, true, true},
      {"the lock is taken", PathKind::kFile, false, true, true},
      {"the folder cannot be made", PathKind::kAbsent, true, false, true},
      {"the write fails", PathKind::kFile, true, true, false},
  };
  for (const Case& c : kCases) {
    MemoryFiles files;
    files.kind = c.kind;
    files.lock_free = c.lock_free;
    files.dirs_ok = c.dirs_ok;
    files.replace_ok = c.replace_ok;
    ConfigStore store(files);
    // Needed to make the store dirty: with a file present and nothing changed, Save would return
    // true before it reached the lock or the write.
    store.Write("config4", "config11", k32b);
    EXPECT_FALSE(store.Save()) << c.name;
    EXPECT_TRUE(files.replaced.empty()) << c.name;
  }
  MemoryFiles dir;
  dir.kind = PathKind::kDirectory;
  ConfigStore store(dir);
  store.Write("config4", "config11", k32b);
  store.Save();
  // The directory test comes first, so not even a parent folder is created or a lock requested.
  EXPECT_EQ(dir.dir_calls, 0);
  EXPECT_EQ(dir.locks, 0);
}

TEST(ConfigStoreTest, AFileThatWasLockedAtLoadIsNotOverwritten) {
  MemoryFiles files;
  files.lock_free = false;
  files.raw = {{"config4", {"config11=" + k32b}}};
  ConfigStore store(files);
  // The refused lock marks the store as unread, and that mark outlasts the lock itself.
  store.Open(u"C:\\conf.db");
  files.lock_free = true;  // the other program is done by the time of saving
  store.Write("config4", "config11", k32c);
  // The store knows only k32c and never saw the k32b in the file, so writing now would lose the
  // old value.
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(files.replaced.empty());

  MemoryFiles absent;  // nothing there to lose: a first run saves as usual
  absent.kind = PathKind::kAbsent;
  // Has no effect on Open: Load returns at the missing file before it asks for the lock, so the
  // store is not marked unread and can be saved.
  absent.lock_free = false;
  ConfigStore first(absent);
  first.Open(u"C:\\conf.db");
  absent.lock_free = true;
  first.Write("config4", "config11", k32c);
  EXPECT_TRUE(first.Save());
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
class SteppedFiles : public StoreFiles {
 public:
  // Stores built on the same steps object see the same files, which lets a later store read back
  // what an earlier one saved.
  explicit SteppedFiles(testing::FakeReplaceSteps& fs) : fs_(fs) {}
  PathKind Kind(const std::u16string& path) override {
    return fs_.files.count(path) ? PathKind::kFile : PathKind::kAbsent;
  }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override {
    return std::make_unique<StoreLockHold>();
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string& path) override {
    std::vector<std::pair<std::string, std::vector<std::string>>> raw;
    // at() throws for a path that is not there; Load calls this only after Kind has reported a
    // file.
    const std::string& text = fs_.files.at(path);
    // Each turn steps over the two characters of CR LF. A last line without them sets `end` to the
    // text's size, and adding 2 then ends the loop.
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
      end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      // A header needs at least two characters, so that a lone "[" is not cut to a negative
      // length. Lines before the first header belong to no section and are dropped.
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
  const std::u16string path = u"C:\\Zorvi\\conf.db";
  for (testing::ReplaceStep fail : testing::kEveryReplaceStep) {
    SCOPED_TRACE(int(fail));
    testing::FakeReplaceSteps fs;
    SteppedFiles files(fs);
    ConfigStore first(files);
    first.Open(path);
    first.WriteList("config1", {k32b});
    first.Write("config4", "config11", k32a);
    ASSERT_TRUE(first.Save());
    // A copy, not a reference, because the second save may replace these bytes.
    const std::string old_text = fs.files.at(path);

    // Set only after the first save, so each failure meets a complete older file that can be lost.
    fs.fail = fail;
    ConfigStore second(files);
    ASSERT_TRUE(second.Open(path));
    ASSERT_EQ(second.Read("config4", "config11"), k32a) << "the saved store reads back whole";
    second.Write("config4", "config11", k32c);
    bool saved = second.Save();
    EXPECT_EQ(saved, fail == testing::ReplaceStep::kNone);
    EXPECT_EQ(fs.files.size(), 1u) << "no temporary file left beside the store";
    // Save has put the new checksum into second's sections by now, so their text must equal the
    // file byte for byte.
    EXPECT_EQ(fs.files.at(path), saved ? StoreFileText(second.sections()) : old_text);

    fs.fail = testing::ReplaceStep::kNone;
    ConfigStore reread(files);
    reread.Open(path);
    // A wrong checksum would have emptied the store on loading, so finding either value here also
    // proves that the sum matches.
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
