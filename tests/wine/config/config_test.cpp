// The configuration document exports and the portal link under Wine:
// files written are compared with golden bytes made by an independent
// cipher implementation, channel documents it enciphered are read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fake_replace_steps.h"
#include "base/file_replace_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "plugin_host.h"
#include "scratch_folder.h"

namespace pvx::test {
namespace {

using Words = std::vector<std::wstring>;
using Bytes = std::vector<char>;

const std::wstring kPortal = L"" PVX_PORTAL_ADDRESS;

std::wstring Fixture(const std::wstring& name) { return TestDataPath(L"config_fixtures\\" + name); }

Bytes ReadBytes(const std::wstring& path) {
  ScopedFile h(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return {};
  Bytes out(GetFileSize(h.get(), nullptr));
  DWORD read = 0;
  if (!out.empty()) ReadFile(h.get(), out.data(), DWORD(out.size()), &read, nullptr);
  out.resize(read);
  return out;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  ScopedFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(h);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A scratch folder of the test's own, removed afterwards.
class ConfigExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"pvx_config_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(counter_++);
    CreateDirectoryW(dir_.c_str(), nullptr);
  }
  void TearDown() override { RemoveTree(dir_); }
  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  // The names in the scratch folder, sorted.
  Words Entries() const { return FolderNames(dir_); }
  std::wstring Plain(const std::string& items) {
    std::wstring p = Path(L"plain.xml");
    WriteBytes(p, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BrowserConfig>" + items +
                      "</BrowserConfig>\n");
    return p;
  }

  std::wstring dir_;
  static int counter_;
};
int ConfigExportsTest::counter_ = 0;

const Words kDefaultPushes = {L"0", L"1", L"", L"", L"", L"", L"", L""};

TEST_F(ConfigExportsTest, MissingDocumentGivesDefaultsAndTheGoldenFile) {
  PluginHost host;
  EXPECT_EQ(host.Run("GetDefaultDatas", {Path(L"absent.xml"), dir_}), kDefaultPushes);
  EXPECT_EQ(ReadBytes(Path(L"browserconfig")), ReadBytes(Fixture(L"browserconfig_defaults.bin")));
  EXPECT_FALSE(ReadBytes(Fixture(L"browserconfig_defaults.bin")).empty());
  EXPECT_EQ(Entries(), Words{L"browserconfig"});
}

TEST_F(ConfigExportsTest, DocumentItemsArePushedAndWritten) {
  PluginHost host;
  std::wstring plain = Plain(
      "<Check1>1|0|x|%E4%B8%AD</Check1><Check2>a||b|c|%B0%A1</Check2>"
      "<AutoStart>TRUE</AutoStart><SetDefault>1</SetDefault>"
      "<KeepDefaultBrower>true</KeepDefaultBrower><BrowserType>3</BrowserType>");
  // Top first: AutoStart, SetDefault, Check1 2 and 1, Check2 2 and 1, then
  // the decoded fourth fields of Check1 and Check2 (not UTF-8: read in the
  // ANSI code page, 1252 here).
  EXPECT_EQ(host.Run("GetDefaultDatas", {plain, dir_}),
            (Words{L"1", L"0", L"0", L"1", L"b", L"a", L"\u4E2D", L"\u00B0\u00A1"}));
  EXPECT_EQ(ReadBytes(Path(L"browserconfig")), ReadBytes(Fixture(L"browserconfig_stamped.bin")));
}

TEST_F(ConfigExportsTest, ShortCheckEntryEndsTheLoadButTheExportCompletes) {
  PluginHost host;
  std::wstring plain = Plain("<Check1>1|0</Check1><AutoStart>true</AutoStart>");
  EXPECT_EQ(host.Run("GetDefaultDatas", {plain, dir_}),
            (Words{L"0", L"1", L"0", L"1", L"", L"", L"", L""}));
  EXPECT_EQ(ReadBytes(Path(L"browserconfig")), ReadBytes(Fixture(L"browserconfig_defaults.bin")));
}

TEST_F(ConfigExportsTest, HostileDocumentsLeaveTheDefaults) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  std::string huge = "<BrowserConfig><AutoStart>true</AutoStart>";
  huge.resize(2u << 20, ' ');
  huge += "</BrowserConfig>";
  const std::string cases[] = {
      "<BrowserConfig><AutoStart>true</AutoStart>",  // truncated
      "<BrowserConfig><AutoStart>true</AutoStart></BrowserConfig",
      "<BrowserConfig>" + deep,
      huge,
      std::string("\xFF\xFE<\0B\0", 6),  // UTF-16: not what the parser reads
      "<BrowserConfig><AutoStart>\xFFtrue</AutoStart></BrowserConfig>",  // ill-formed UTF-8
      "",
  };
  PluginHost host;
  for (const std::string& text : cases) {
    WriteBytes(Path(L"plain.xml"), text);
    EXPECT_EQ(host.Run("GetDefaultDatas", {Path(L"plain.xml"), dir_}), kDefaultPushes)
        << text.substr(0, 40);
    EXPECT_EQ(ReadBytes(Path(L"browserconfig")), ReadBytes(Fixture(L"browserconfig_defaults.bin")));
  }
}

TEST_F(ConfigExportsTest, EncipheredCopyIsReplacedWholeOrNotAtAll) {
  PluginHost host;
  std::wstring target = Path(L"browserconfig");
  // A longer old file leaves nothing of itself behind.
  WriteBytes(target, std::string(4000, 'x'));
  host.Run("GetDefaultDatas", {Path(L"absent.xml"), dir_});
  EXPECT_EQ(ReadBytes(target), ReadBytes(Fixture(L"browserconfig_defaults.bin")));

  // When the old copy cannot be replaced (here another program holds it
  // open) it stays as it was, and no half-written file is left beside it.
  WriteBytes(target, "previous good copy");
  ScopedFile reader(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader);
  EXPECT_EQ(host.Run("GetDefaultDatas", {Path(L"absent.xml"), dir_}), kDefaultPushes);
  reader.reset();
  Bytes kept = ReadBytes(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous good copy");
  EXPECT_EQ(Entries(), Words{L"browserconfig"});

  // Leftovers of an earlier run (folders of the names that replacement
  // files had) do not block the update.
  ASSERT_TRUE(CreateDirectoryW((target + L".new").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Path(L"conf.db.new").c_str(), nullptr));
  host.Run("GetDefaultDatas", {Path(L"absent.xml"), dir_});
  EXPECT_EQ(ReadBytes(target), ReadBytes(Fixture(L"browserconfig_defaults.bin")));
  EXPECT_EQ(Entries(), (Words{L"browserconfig", L"browserconfig.new", L"conf.db.new"}));

  // A folder that does not exist: nothing is written, the pushes stand.
  EXPECT_EQ(host.Run("GetDefaultDatas", {Path(L"absent.xml"), Path(L"no\\such")}), kDefaultPushes);
  EXPECT_FALSE(Exists(Path(L"no\\such\\browserconfig")));
}

// The system's replacement steps, one of which fails: a failed write
// writes part of its bytes first. Unlike base's in-memory FakeReplaceSteps
// (whose step names it shares), every step that does not fail is the real
// one, so the old file's survival is seen on the disk.
using Fault = pvx::testing::ReplaceStep;

class FakeFaultySteps final : public IReplaceSteps {
 public:
  explicit FakeFaultySteps(Fault fault) : fault_(fault) {}
  uint32_t Seed() override { return real_.Seed(); }
  Created CreateNew(const std::u16string& path) override {
    return fault_ == Fault::kCreate ? Created::kFailed : real_.CreateNew(path);
  }
  bool Write(const uint8_t* bytes, size_t size) override {
    if (fault_ != Fault::kWrite) return real_.Write(bytes, size);
    real_.Write(bytes, size / 2);
    return false;
  }
  bool Flush() override { return real_.Flush() && fault_ != Fault::kFlush; }
  bool Close() override { return real_.Close() && fault_ != Fault::kClose; }
  bool Move(const std::u16string& from, const std::u16string& to, bool replace) override {
    return fault_ != Fault::kMove && real_.Move(from, to, replace);
  }
  void Remove(const std::u16string& path) override { real_.Remove(path); }

 private:
  WinReplaceSteps real_;
  Fault fault_;
};

TEST_F(ConfigExportsTest, ReplacementFailingAtAnyStepKeepsTheOldFileWhole) {
  const std::wstring target = Path(L"browserconfig");
  const std::vector<uint8_t> fresh(5000, 0xA5);  // larger than the old file
  for (Fault fault :
       {Fault::kCreate, Fault::kWrite, Fault::kFlush, Fault::kClose, Fault::kMove, Fault::kNone}) {
    WriteBytes(target, "old whole file");
    FakeFaultySteps steps(fault);
    bool replaced = ReplaceFileWhole(steps, ToU16(target), fresh);
    EXPECT_EQ(replaced, fault == Fault::kNone) << int(fault);
    Bytes now = ReadBytes(target);
    if (replaced)
      EXPECT_EQ(Bytes(fresh.begin(), fresh.end()), now);
    else
      EXPECT_EQ(std::string(now.begin(), now.end()), "old whole file") << int(fault);
    EXPECT_EQ(Entries(), Words{L"browserconfig"}) << int(fault);
  }
}

// With no directory (an empty text or an empty stack) nothing is written:
// "\browserconfig" would be the root of the current drive. The test runs
// with its current directory in the prefix's C: drive.
TEST_F(ConfigExportsTest, NoDirectoryWritesNoFile) {
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  wchar_t root[MAX_PATH];
  ASSERT_GT(GetFullPathNameW(L"\\browserconfig", MAX_PATH, root, nullptr), 0u);
  DeleteFileW(root);
  PluginHost host;
  EXPECT_EQ(host.Run("GetDefaultDatas", {Path(L"absent.xml"), L""}), kDefaultPushes);
  host.Call("GetDefaultDatas");
  EXPECT_EQ(host.PopAll(), kDefaultPushes);
  host.Call("GetDefaultDatas", nullptr, /*null_stack=*/true);
  EXPECT_EQ(host.Depth(), 0u);
  EXPECT_FALSE(Exists(root)) << "written at the drive's root";
  DeleteFileW(root);
  SetCurrentDirectoryW(before);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ConfigExportsTest, LoadXmlConfitItemReadsOneElement) {
  std::wstring plain = Plain("<AutoStart>yes &amp; no</AutoStart><A><B>deep</B></A>");
  struct Case {
    std::wstring path, element, want;
  };
  const Case cases[] = {
      {plain, L"BrowserConfig\\AutoStart", L"yes & no"},
      {plain, L"BrowserConfig\\A\\B\\", L"deep"},
      {plain, L"browserconfig\\AutoStart", L""},
      {plain, L"BrowserConfig\\Missing", L""},
      {plain, L"", L""},
      {Path(L"absent.xml"), L"BrowserConfig\\AutoStart", L""},
  };
  PluginHost host;
  for (const Case& c : cases)
    EXPECT_EQ(host.Run("LoadXmlConfitItem", {c.path, c.element}), Words{c.want}) << c.element;
}

TEST_F(ConfigExportsTest, PortalLinkFromEncipheredChannelDocuments) {
  struct Case {
    std::wstring dir, suffix;
  };
  const Case cases[] = {
      {Fixture(L"tn_browser"), L"?tn=abc_wexo_pg&bar=1013"},
      {Fixture(L"tn_list"), L"?from=def_wexo_pg&bar=1013"},
      {Fixture(L"tn_off"), L""},
      {Fixture(L"tn_wrong_key"), L""},
      {Path(L"empty"), L""},
      {L"", L""},
  };
  PluginHost host;
  for (const Case& c : cases)
    EXPECT_EQ(host.Run("GetWexo77Link", {c.dir}), Words{kPortal + c.suffix}) << c.dir.c_str();
}

TEST_F(ConfigExportsTest, DamagedChannelDocumentsGiveTheAddressAlone) {
  Bytes good = ReadBytes(Fixture(L"tn_browser\\18ec850dfaf2f945a6b9d75134d4e20c"));
  ASSERT_GT(good.size(), 64u);
  std::string whole(good.begin(), good.end());
  const std::string cases[] = {
      whole.substr(0, 40),                                // truncated: no end tag
      whole.substr(0, whole.size() - 5),                  // odd length, cut inside the end tag
      std::string(64, '\0'), std::string(2u << 20, 'z'),  // far larger than a document
  };
  PluginHost host;
  std::wstring file = Path(L"18ec850dfaf2f945a6b9d75134d4e20c");
  for (const std::string& bytes : cases) {
    WriteBytes(file, bytes);
    EXPECT_EQ(host.Run("GetWexo77Link", {dir_}), Words{kPortal}) << bytes.size() << " bytes";
  }
  WriteBytes(file, whole);
  EXPECT_EQ(host.Run("GetWexo77Link", {dir_}), Words{kPortal + L"?tn=abc_wexo_pg&bar=1013"});
}

// This test program carries no version resource, so the channel
// identifier is empty. GetDefaultDatas has a test of its own above.
TEST(ConfigFrameTest, EmptyAndNullStacks) {
  struct Case {
    const char* name;
    Words pushed;
  };
  const Case cases[] = {
      {"IsHaveTn", {L"false", L"", L""}}, {"GetMainTn", {L""}},
      {"GetChannelName", {L""}},          {"GetTn", {L"", L""}},
      {"GetOriginalTn", {L""}},           {"ConvertTnIfNeed", {L"", L"", L""}},
      {"LoadXmlConfitItem", {L""}},       {"GetWexo77Link", {kPortal}},
  };
  for (const Case& c : cases) {
    PluginHost host;
    host.Call(c.name);
    EXPECT_EQ(host.PopAll(), c.pushed) << c.name;
    host.Call(c.name, nullptr, /*null_stack=*/true);
    EXPECT_EQ(host.Depth(), 0u) << c.name;
  }
  // What it finds depends on the registry; it pushes exactly one text.
  PluginHost host;
  host.Call("GetPreInstMainTn");
  EXPECT_EQ(host.PopAll().size(), 1u);
}

}  // namespace
}  // namespace pvx::test
