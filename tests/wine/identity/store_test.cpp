// The identity store's scenarios over the real profile functions and the
// real named mutex, with the hardware facts given exactly through the
// collectors' seam and the store in a folder of its own.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "child_process.h"
#include "identity/collectors.h"
#include "identity/config_store.h"
#include "identity/fake_collector_test.h"
#include "identity/guid_manager.h"
#include "identity/md5.h"
#include "identity/platform_win.h"
#include "plugin_host.h"
#include "scratch_folder.h"

namespace pvx::guid {
namespace {

using test::RemoveTree;
using List = std::vector<std::string>;

class FakeFixedRandom : public RandomGuids {
 public:
  bool ok = true;
  GuidFields fields;
  bool Create(GuidFields* guid) override {
    *guid = fields;
    return ok;
  }
};

struct Hardware {
  List cpu, disk, mac;
};

// Realistic values: hashes of names, so their order is not their names'.
std::string V(const char* name) { return Md5Hex(name); }
// Takes the list by value and needs at least one element, since the result of min_element is
// dereferenced. Tests use it to predict which of several processor values goes into the digest.
std::string Smallest(List l) { return *std::min_element(l.begin(), l.end()); }

// The test folders are ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class StoreScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    folder_ = std::wstring(temp) + L"pvx_identity_store\\" + std::wstring(name.begin(), name.end());
    // A run that was cut short may have left its folder, and the first-run expectations need it
    // gone.
    RemoveTree(folder_);
    path_ = folder_ + L"\\nested\\conf.db";  // the folders are made by Save
    // With the remaining fields left at their defaults, these give the text
    // 0A1B2C3D4E5Fabcd0000000000000000 that the random-GUID tests expect; the third field comes
    // out in lower case.
    random_.fields.data1 = 0x0A1B2C3D;
    random_.fields.data2 = 0x4E5F;
    random_.fields.data3 = 0xABCD;
  }
  void TearDown() override { RemoveTree(folder_); }

  // Checked from the test's own folder down, as the real store is from the
  // all-users documents folder down.
  StorePath Path() const {
    return StorePath{std::u16string(folder_.begin(), folder_.end()), u"\\nested\\conf.db"};
  }

  std::string Compute(const Hardware& hw) {
    // Sorted, as the system's collectors give them.
    auto given = [](List values) {
      std::sort(values.begin(), values.end());
      return std::make_unique<testing::FakeCollector>(std::move(values));
    };
    GuidManager manager(files_, Path(), given(hw.cpu), given(hw.disk), given(hw.mac), random_);
    return manager.Compute();
  }

  // What the file says, read independently with the narrow profile function.
  std::string Stored(const char* section, const char* key) const {
    // A missing file, a missing key and an empty value all read as empty text, so callers cannot
    // tell them apart.
    char value[256] = {};
    std::string path(path_.begin(), path_.end());
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path.c_str());
    return value;
  }
  List StoredList(const char* section) const {
    List values;
    // Lists are stored under the keys a, b, c and so on. Reading ends at the first missing or
    // empty key, so a gap would hide whatever follows it.
    for (char key = 'a';; ++key) {
      std::string v = Stored(section, std::string(1, key).c_str());
      if (v.empty()) return values;
      values.push_back(v);
    }
  }
  // Changes one entry behind ConfigStore's back. The checksum in config15 is not brought up to
  // date, so unless the caller edits that too, the store will no longer match it.
  void Edit(const char* section, const char* key, const char* value) {
    std::string path(path_.begin(), path_.end());
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, path.c_str()));
    // The call with three nulls flushes the profile cache, so that later reads of the raw file see
    // the edit.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  }
  // Binary mode keeps the carriage returns, so a comparison covers the exact bytes. A file that
  // cannot be opened reads as empty.
  std::string Bytes() const {
    std::ifstream in(Narrow(path_), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Append(const std::string& text) {
    std::ofstream out(Narrow(path_), std::ios::binary | std::ios::app);
    out << text;
  }
  // The names in the store's folder, sorted.
  std::vector<std::wstring> FolderNames() const { return test::FolderNames(folder_ + L"\\nested"); }
  bool Exists(const std::wstring& p) const {
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  SystemStoreFiles files_;
  FakeFixedRandom random_;
  std::wstring folder_, path_;

  // Two processor values against one disk and one adapter: the digest takes one value of each
  // kind, so only the processor needs Smallest in the expectations.
  const Hardware base_{{V("cpu brand"), V("cpu serial")}, {V("disk 1")}, {V("nic 1")}};
};

TEST_F(StoreScenarioTest, FirstRunWritesEveryListAndTheDigest) {
  std::string guid = Compute(base_);
  std::string p = Smallest(base_.cpu), d = V("disk 1"), m = V("nic 1");
  // The digest is the MD5 of the chosen processor, disk and adapter values in that order, followed
  // by a fixed suffix. Changing the order or the suffix would change the GUID of every machine.
  EXPECT_EQ(guid, Md5Hex(p + d + m + "RST.FIN"));
  List cpu_sorted = base_.cpu;
  std::sort(cpu_sorted.begin(), cpu_sorted.end());
  EXPECT_EQ(StoredList("config1"), cpu_sorted);
  EXPECT_EQ(StoredList("config2"), List{d});
  EXPECT_EQ(StoredList("config3"), List{m});
  EXPECT_EQ(Stored("config4", "config11"), guid);
  // Beside the GUID, config4 records which values it was made from: config12 the adapter, config13
  // the processor and config14 the disk.
  EXPECT_EQ(Stored("config4", "config12"), m);
  EXPECT_EQ(Stored("config4", "config13"), p);
  EXPECT_EQ(Stored("config4", "config14"), d);
  ConfigStore reread(files_);
  reread.Open(Path());
  EXPECT_EQ(Stored("config4", "config15"), StoreChecksum(reread.sections()));
  EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"conf.db"}) << "nothing left beside it";
}

TEST_F(StoreScenarioTest, TheFileHoldsWhatTheProfileFunctionsWouldWrite) {
  Compute(base_);
  ConfigStore store(files_);
  store.Open(Path());
  ASSERT_FALSE(store.sections().empty());
  // The same sections written by the system's own profile writer into an
  // empty file, as the other programs sharing the store write it.
  std::wstring twin = folder_ + L"\\twin.ini";
  ScopedFile(CreateFileW(twin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)).reset();
  for (const auto& [section, entries] : store.sections()) {
    for (const auto& [key, value] : entries) {
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                             Narrow(twin).c_str()));
    }
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, Narrow(twin).c_str());
  std::ifstream in(Narrow(twin), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            Bytes());
}

TEST_F(StoreScenarioTest, AnUnchangedSecondRunLeavesTheFileAlone) {
  std::string guid = Compute(base_);
  // This line acts as a marker: a rewrite with identical values would still drop it, so equal
  // bytes afterwards mean that the file was not written at all.
  Append("; a line the profile functions would not write back\r\n");
  std::string before = Bytes();
  EXPECT_EQ(Compute(base_), guid);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(StoreScenarioTest, AnAddedAdapterGrowsTheListAndKeepsTheGuid) {
  std::string guid = Compute(base_);
  Hardware more = base_;
  // The first adapter is still present, so the stored choice still matches the hardware; the
  // second one is merely added to the list.
  more.mac.push_back(V("nic 2"));
  EXPECT_EQ(Compute(more), guid);
  List macs = more.mac;
  std::sort(macs.begin(), macs.end());
  EXPECT_EQ(StoredList("config3"), macs);
  EXPECT_EQ(Stored("config4", "config12"), V("nic 1")) << "the chosen adapter stays";
}

TEST_F(StoreScenarioTest, AReplacedDiskRecomputesAndKeepsTheOldDisk) {
  std::string guid = Compute(base_);
  Hardware replaced = base_;
  // The one known disk is gone, and that alone is enough to decide the GUID again. The processor
  // and adapter parts of the digest stay as they were.
  replaced.disk = {V("disk 2")};
  std::string again = Compute(replaced);
  EXPECT_NE(again, guid);
  EXPECT_EQ(again, Md5Hex(Smallest(base_.cpu) + V("disk 2") + V("nic 1") + "RST.FIN"));
  List disks = {V("disk 1"), V("disk 2")};
  std::sort(disks.begin(), disks.end());
  EXPECT_EQ(StoredList("config2"), disks);
  EXPECT_EQ(Stored("config4", "config11"), again);
}

TEST_F(StoreScenarioTest, ProcessorAndAdapterBothReplacedRecomputeOnlyOneDoesNot) {
  std::string guid = Compute(base_);
  Hardware cpu_only = base_;
  cpu_only.cpu = {V("new cpu")};
  EXPECT_EQ(Compute(cpu_only), guid);
  Hardware mac_only = base_;
  mac_only.mac = {V("new nic")};
  EXPECT_EQ(Compute(mac_only), guid);

  // The names must differ from the ones above: those two runs may already have added "new cpu" and
  // "new nic" to the stored lists, and a known value would not count as replaced.
  Hardware both = base_;
  both.cpu = {V("newer cpu")};
  both.mac = {V("newer nic")};
  EXPECT_EQ(Compute(both), Md5Hex(V("newer cpu") + V("disk 1") + V("newer nic") + "RST.FIN"));
}

TEST_F(StoreScenarioTest, NoDiskAndNoAdapterGiveARandomGuidThatIsKept) {
  Hardware cpu_only{{V("cpu brand")}, {}, {}};
  std::string guid = Compute(cpu_only);
  EXPECT_EQ(guid, "0A1B2C3D4E5Fabcd0000000000000000");
  // A different value from the source makes an unwanted new GUID visible: it would begin with
  // 11111111 instead of 0A1B2C3D.
  random_.fields.data1 = 0x11111111;
  // The disk kind is fresh every time, so the GUID is decided again; it is
  // the stored one, and the file is not rewritten for it.
  Append("; a line the profile functions would not write back\r\n");
  std::string before = Bytes();
  EXPECT_EQ(Compute(cpu_only), guid);
  EXPECT_EQ(Stored("config4", "config11"), guid);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(StoreScenarioTest, AnEmptyStoredGuidCountsAsMissing) {
  Hardware cpu_only{{V("cpu brand")}, {}, {}};
  // The source fails although its fields are filled in, so the result and the stored entry are
  // both empty.
  random_.ok = false;
  EXPECT_EQ(Compute(cpu_only), "");
  EXPECT_EQ(Stored("config4", "config11"), "");
  random_.ok = true;
  // The empty entry from the failed run must not be taken for a stored GUID, or this machine would
  // keep an empty one for good.
  EXPECT_EQ(Compute(cpu_only), "0A1B2C3D4E5Fabcd0000000000000000");
  EXPECT_EQ(Stored("config4", "config11"), "0A1B2C3D4E5Fabcd0000000000000000");
}

TEST_F(StoreScenarioTest, AHandEditedValueRebuildsTheFileFromTheHardware) {
  Compute(base_);
  Hardware moved = base_;
  moved.disk = {V("disk 2")};
  Compute(moved);  // config2 now lists both disks
  // The forged adapter no longer agrees with the checksum in config15, so nothing in the file can
  // be relied on, the lists included.
  Edit("config3", "a", V("forged nic").c_str());
  // "cpu serial" and "disk 1" are left out on purpose. Both are in the edited file, so if its
  // lists were merged instead of dropped, they would show up in the checks below.
  Hardware now{{V("cpu brand")}, {V("disk 2")}, {V("nic 1")}};
  std::string guid = Compute(now);
  EXPECT_EQ(guid, Md5Hex(V("cpu brand") + V("disk 2") + V("nic 1") + "RST.FIN"));
  EXPECT_EQ(StoredList("config1"), List{V("cpu brand")});
  EXPECT_EQ(StoredList("config2"), List{V("disk 2")}) << "the old disk went with the edited file";
  EXPECT_EQ(StoredList("config3"), List{V("nic 1")});
}

TEST_F(StoreScenarioTest, TwoCallsInOneProcessGiveOneGuidAndTouchTheFileOnce) {
  GuidPublisher publisher;
  int computed = 0;
  auto compute = [&] {
    ++computed;
    return Compute(base_);
  };
  auto sleep = [](uint32_t ms) { Sleep(ms); };
  std::string first = publisher.Get(compute, sleep);
  // Plants a different GUID in the file between the calls. The second Get still returns the first
  // text, which shows that it comes from the publisher's memory and not from the store.
  Edit("config4", "config11", std::string(32, 'f').c_str());
  std::string changed = Bytes();
  EXPECT_EQ(std::string(publisher.Get(compute, sleep)), first);
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(Bytes(), changed);
}

TEST_F(StoreScenarioTest, NothingLeftBesideTheStoreBlocksAnUpdate) {
  Compute(base_);
  // What an earlier version or a crashed run may have left in the folder.
  ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
  // The temporary stream closes at the end of the statement, so no open handle is left to disturb
  // the update.
  std::ofstream(Narrow(folder_ + L"\\nested\\cdb1.tmp")) << "stale";
  std::vector<std::wstring> before = FolderNames();
  Hardware replaced = base_;
  replaced.disk = {V("disk 2")};
  std::string guid = Compute(replaced);
  EXPECT_EQ(Stored("config4", "config11"), guid) << "the update went through";
  EXPECT_EQ(StoredList("config2").size(), 2u);
  EXPECT_EQ(FolderNames(), before) << "no new file beside the store, the old ones untouched";
}

TEST_F(StoreScenarioTest, OtherProgramsSectionsSurviveHoweverManyAndLong) {
  std::string guid = Compute(base_);
  // Section names far beyond 260 units in all, and one section with more
  // entries than 4096 units hold; each value has the 32 characters that
  // keep it.
  StoreSections others;
  // Each name has 42 or 43 characters, 1280 over the thirty sections.
  for (int i = 0; i < 30; ++i) {
    std::string name = "another_program_with_a_long_section_name_" + std::to_string(i);
    others[name]["k"] = V(name.c_str());
  }
  // An entry takes at least 37 characters (a key of four, the equals sign and 32 for the value),
  // so 150 of them come to more than 5550.
  for (int i = 0; i < 150; ++i)
    others["big"]["key" + std::to_string(i)] = V(("big " + std::to_string(i)).c_str());
  ConfigStore current(files_);
  current.Open(Path());
  // Taken before the other programs' entries are written. They are merged into this copy below, so
  // that the checksum can be computed over the complete contents.
  StoreSections all = current.sections();
  ASSERT_FALSE(all.empty());
  std::string path(path_.begin(), path_.end());
  for (const auto& [section, entries] : others) {
    for (const auto& [key, value] : entries) {
      ASSERT_TRUE(
          WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
    }
  }
  for (const auto& [section, entries] : others) all[section] = entries;
  all["config4"]["config15"] = StoreChecksum(all);
  // Without a checksum that matches the added sections, Compute would treat the file as
  // hand-edited and rebuild it, as in the test above.
  Edit("config4", "config15", all["config4"]["config15"].c_str());

  Hardware more = base_;
  more.mac.push_back(V("nic 2"));  // something to write back
  EXPECT_EQ(Compute(more), guid) << "recognised, not discarded";
  EXPECT_EQ(StoredList("config3").size(), 2u);
  for (const auto& [section, entries] : others) {
    for (const auto& [key, value] : entries) {
      EXPECT_EQ(Stored(section.c_str(), key.c_str()), value) << section << " " << key;
    }
  }
}

TEST_F(StoreScenarioTest, ADirectoryAtTheStorePathIsLeftAlone) {
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\nested").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  // A file inside shows that the folder was neither emptied nor replaced.
  std::wstring inside = path_ + L"\\keep.txt";
  std::ofstream(Narrow(inside)) << "kept";
  std::string guid = Compute(base_);
  EXPECT_EQ(guid, Md5Hex(Smallest(base_.cpu) + V("disk 1") + V("nic 1") + "RST.FIN"))
      << "computed as on a first run";
  EXPECT_TRUE(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(Exists(inside));
}

TEST_F(StoreScenarioTest, ATakenLockLetsTheStoreBeReadButNotWritten) {
  std::string guid = Compute(base_);
  std::string before = Bytes();
  ScopedHandle held(CreateMutexW(nullptr, TRUE, L"Global\\Mutex_ZRVII18NGUID_conf.db"));
  ASSERT_TRUE(held);
  ConfigStore store(files_);
  DWORD t0 = GetTickCount();
  store.Open(Path());
  DWORD load_ms = GetTickCount() - t0;
  EXPECT_EQ(store.Read("config4", "config11"), guid) << "read after the five attempts";
  store.Write("config4", "config11", std::string(32, '9'));
  EXPECT_FALSE(store.Save());
  EXPECT_GE(load_ms, 400u) << "five attempts 100 ms apart";
  EXPECT_LT(load_ms, 3000u);

  // Locked while loading, free again when saving: the unread file stays.
  ConfigStore late(files_);
  late.Open(Path());
  held.reset();  // its only handle: the lock is gone
  late.Write("config4", "config11", std::string(32, '9'));
  EXPECT_FALSE(late.Save());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Compute(base_), guid) << "the lock is free again";
}

// The store's lock kept by another process whose mutex denies everyone
// (so that no other process can even open it): the stored GUID still
// stands, computation after computation, and the file is left as it was.
TEST_F(StoreScenarioTest, ASquattedLockLeavesTheGuidAsStored) {
  Hardware cpu_only{{V("cpu brand")}, {}, {}};  // as under Wine: a random-form GUID
  std::string guid = Compute(cpu_only);
  ASSERT_EQ(guid, "0A1B2C3D4E5Fabcd0000000000000000");
  std::string before = Bytes();
  random_.fields.data1 = 0x22222222;  // what a fresh computation would give now

  ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, L"pvx_identity_squatter_ready"));
  ASSERT_TRUE(ready);
  {
    test::ChildProcess squatter(test::TestDataPath(L"pvx_identity_peer.exe"),
                                L"squat-lock pvx_identity_squatter_ready");
    ASSERT_TRUE(squatter.started());
    ASSERT_EQ(WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);
    ScopedHandle probe(CreateMutexW(nullptr, TRUE, L"Global\\Mutex_ZRVII18NGUID_conf.db"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << "the squatter's DACL holds";
    EXPECT_FALSE(probe);
    probe.reset();

    Hardware changed = cpu_only;
    changed.cpu.push_back(V("a second processor value"));  // something that would be written
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Compute(i == 0 ? cpu_only : changed), guid) << "computation " << i;
    }
    EXPECT_EQ(Bytes(), before) << "nothing written without the lock";
  }
  ready.reset();
  EXPECT_EQ(Compute(cpu_only), guid) << "and the store is written again once the lock is free";
}

// A second hard link to conf.db would let the store's name stand for a
// file elsewhere: the store is then neither read nor written.
TEST_F(StoreScenarioTest, AStoreWithASecondLinkIsNeitherReadNorWritten) {
  Hardware cpu_only{{V("cpu brand")}, {}, {}};
  std::string guid = Compute(cpu_only);
  std::wstring twin = folder_ + L"\\twin.db";
  ASSERT_TRUE(CreateHardLinkW(twin.c_str(), path_.c_str(), nullptr));
  std::string before = Bytes();
  random_.fields.data1 = 0x33333333;
  std::string fresh = Compute(cpu_only);
  EXPECT_NE(fresh, guid) << "the stored GUID was read";
  EXPECT_EQ(fresh, "333333334E5Fabcd0000000000000000") << "computed as without a store";
  EXPECT_EQ(Bytes(), before) << "written";
  {
    std::ifstream in(Narrow(twin), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              before);
  }
  EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"conf.db"}) << "nothing beside it";

  ASSERT_TRUE(DeleteFileW(twin.c_str()));
  EXPECT_EQ(Compute(cpu_only), guid) << "one link again: the store is used";
}

}  // namespace
}  // namespace pvx::guid
