// The replacement sequence over an in-memory file system that can fail
// any one step: the target always holds its old bytes or all the new ones,
// and no temporary file is left behind.
#include "config/file_replace.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pvx::config {
namespace {

enum class Step { kNone, kCreate, kWrite, kFlush, kClose, kMove };

class FakeSteps final : public IReplaceSteps {
 public:
  uint32_t Seed() override { return 0xC0FFEE; }
  Created CreateNew(const std::u16string& path) override {
    if (fail == Step::kCreate) return Created::kFailed;
    if (files.count(path) || folders.count(path)) return Created::kNameTaken;
    files[path];
    open = path;
    return Created::kYes;
  }
  bool Write(const uint8_t* bytes, size_t size) override {
    // A failed write may leave part of the bytes in the file.
    std::string& content = files.at(open);
    content.append(reinterpret_cast<const char*>(bytes), fail == Step::kWrite ? size / 2 : size);
    return fail != Step::kWrite;
  }
  bool Flush() override { return fail != Step::kFlush; }
  bool Close() override {
    open.clear();
    return fail != Step::kClose;
  }
  bool Move(const std::u16string& from, const std::u16string& to, bool replace) override {
    if (fail == Step::kMove || folders.count(to) || (!replace && files.count(to))) return false;
    files[to] = files.at(from);
    files.erase(from);
    return true;
  }
  void Remove(const std::u16string& path) override { files.erase(path); }

  Step fail = Step::kNone;
  std::map<std::u16string, std::string> files;
  std::set<std::u16string> folders;
  std::u16string open;
};

const std::u16string kTarget = u"C:\\dir\\browserconfig";
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

TEST(FileReplaceTest, EveryFailingStepLeavesTheOldFileOrNone) {
  for (Step fail :
       {Step::kNone, Step::kCreate, Step::kWrite, Step::kFlush, Step::kClose, Step::kMove}) {
    for (bool had_old : {true, false}) {
      FakeSteps fs;
      if (had_old) fs.files[kTarget] = "old";
      fs.fail = fail;
      bool replaced = ReplaceFileWhole(fs, kTarget, kNew);
      SCOPED_TRACE(testing::Message() << "step " << int(fail) << ", old file " << had_old);
      EXPECT_EQ(replaced, fail == Step::kNone);
      std::map<std::u16string, std::string> want;
      if (replaced)
        want[kTarget] = std::string(kNew.begin(), kNew.end());
      else if (had_old)
        want[kTarget] = "old";
      EXPECT_EQ(fs.files, want);  // nothing else: no temporary file left
      EXPECT_TRUE(fs.open.empty());
    }
  }
}

TEST(FileReplaceTest, StrayEntriesDoNotBlockTheReplacement) {
  FakeSteps fs;
  fs.files[kTarget] = "old";
  // What earlier versions used, and the first temporary names taken by
  // folders and by a file another writer left.
  fs.folders = {kTarget + u".new", TemporaryName(kTarget, fs.Seed(), 0),
                TemporaryName(kTarget, fs.Seed(), 1)};
  fs.files[TemporaryName(kTarget, fs.Seed(), 2)] = "someone else's";
  ASSERT_TRUE(ReplaceFileWhole(fs, kTarget, kNew));
  EXPECT_EQ(fs.files[kTarget], std::string(kNew.begin(), kNew.end()));
  EXPECT_EQ(fs.files[TemporaryName(kTarget, fs.Seed(), 2)], "someone else's");
  EXPECT_EQ(fs.files.size(), 2u);
  EXPECT_EQ(fs.folders.size(), 3u);

  // Every name taken: the call gives up and the old file stays.
  for (int i = 0; i < kTemporaryNameAttempts; ++i)
    fs.folders.insert(TemporaryName(kTarget, fs.Seed(), i));
  fs.files[kTarget] = "old";
  EXPECT_FALSE(ReplaceFileWhole(fs, kTarget, kNew));
  EXPECT_EQ(fs.files[kTarget], "old");
}

TEST(FileReplaceTest, WithoutReplaceAnExistingTargetIsKept) {
  FakeSteps fs;
  fs.files[kTarget] = "old";
  EXPECT_FALSE(ReplaceFileWhole(fs, kTarget, kNew, /*replace=*/false));
  EXPECT_EQ(fs.files, (std::map<std::u16string, std::string>{{kTarget, "old"}}));
  fs.files.clear();
  EXPECT_TRUE(ReplaceFileWhole(fs, kTarget, kNew, /*replace=*/false));
  EXPECT_EQ(fs.files[kTarget], std::string(kNew.begin(), kNew.end()));
}

TEST(FileReplaceTest, TemporaryNamesSitBesideTheTargetAndDiffer) {
  std::set<std::u16string> names;
  for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu})
    for (int i = 0; i < kTemporaryNameAttempts; ++i) {
      std::u16string name = TemporaryName(kTarget, seed, i);
      EXPECT_EQ(name.substr(0, kTarget.size() + 2), kTarget + u".~");
      EXPECT_EQ(name.size(), kTarget.size() + 2 + 8 + 4);
      EXPECT_EQ(name.substr(name.size() - 4), u".tmp");
      names.insert(name);
    }
  EXPECT_EQ(names.size(), 3u * kTemporaryNameAttempts);
}

}  // namespace
}  // namespace pvx::config
