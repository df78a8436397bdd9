// The replacement sequence over an in-memory file system that can fail
// any one step: the target always holds its old bytes or all the new ones,
// and no temporary file is left behind.
#include "base/file_replace.h"

#include "base/fake_replace_steps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pvx {
namespace {

using testing::FakeReplaceSteps;
using testing::ReplaceStep;

const std::u16string kTarget = u"C:\\dir\\browserconfig";
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

TEST(FileReplaceTest, EveryFailingStepLeavesTheOldFileOrNone) {
  for (ReplaceStep fail : testing::kEveryReplaceStep) {
    for (bool had_old : {true, false}) {
      FakeReplaceSteps fs;
      if (had_old) fs.files[kTarget] = "old";
      fs.fail = fail;
      bool replaced = ReplaceFileWhole(fs, kTarget, kNew);
      SCOPED_TRACE(::testing::Message() << "step " << int(fail) << ", old file " << had_old);
      EXPECT_EQ(replaced, fail == ReplaceStep::kNone);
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
  FakeReplaceSteps fs;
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
  FakeReplaceSteps fs;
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
}  // namespace pvx
