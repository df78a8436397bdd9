// Composition, normalisation and encoding of the hardware identifier, and
// the status and capacity rules of the two builders.
#include "identity/hardware_id.h"

#include <gtest/gtest.h>

#include <map>

namespace pvx::guid {
namespace {

// Feeds the identifier functions canned hardware answers, so the expected texts are the same on
// every machine. FakeProbes starts with no readable serial, and tests fill in the facts they need
// before composing. Its processor and adapter probes write their text even when they report
// failure, while the disk and volume probes leave the output alone for a missing letter. Disk
// requests are logged too, so a test can check which drives were tried and in what order.
class FakeProbes : public HardwareIdProbes {
 public:
  std::string cpu = "0";
  bool cpu_ok = false;
  std::map<char, std::string> disks, volumes;
  std::string mac;
  bool mac_ok = false;
  std::string module = "C:\\setup\\installer.exe";
  std::vector<char> disk_letters_asked;

  bool ProcessorSerial(std::string* out) override {
    *out = cpu;
    return cpu_ok;
  }
  bool DiskSerial(char letter, std::string* out) override {
    disk_letters_asked.push_back(letter);
    auto it = disks.find(letter);
    if (it == disks.end()) return false;
    *out = it->second;
    return true;
  }
  bool VolumeSerial(char letter, std::string* out) override {
    auto it = volumes.find(letter);
    if (it == volumes.end()) return false;
    *out = it->second;
    return true;
  }
  bool AdapterAddress(std::string* out) override {
    *out = mac;
    return mac_ok;
  }
  std::string ModulePath() override { return module; }
};

// C comes first in every result, and the letter before the colon follows it unless it is C in
// either case. So "c:\temp\setup.exe" gives one candidate, not two.
TEST(HardwareIdTest, CandidateDriveLetters) {
  struct Case {
    std::string path;
    std::vector<char> letters;
  };
  const Case kCases[] = {
      {"D:\\downloads\\setup.exe", {'C', 'D'}},
      {"e:\\setup.exe", {'C', 'e'}},  // the letter keeps its case
      {"C:\\setup.exe", {'C'}},
      {"c:\\temp\\setup.exe", {'C'}},
      {"\\\\server\\share\\setup.exe", {'C'}},  // a network path has no colon
      {"setup.exe", {'C'}},                     // no backslash: "C:\"
      {":\\odd\\setup.exe", {'C'}},             // a colon first names no letter
      {"\\\\?\\F:\\setup.exe", {'C', 'F'}},
  };
  for (const Case& c : kCases) EXPECT_EQ(CandidateDriveLetters(c.path), c.letters) << c.path;
}

TEST(HardwareIdTest, NormalisationAndEscaping) {
  EXPECT_EQ(NormalizeField(" WD  12 3 "), "WD123");
  EXPECT_EQ(NormalizeField("   "), "0");
  EXPECT_EQ(NormalizeField(""), "0");
  EXPECT_EQ(EscapeIdentifier("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(EscapeIdentifier("a b/c\xE9%"), "a+b%2Fc%E9%25");
  EXPECT_EQ(EscapeIdentifier(std::string("\x01\x7F\xFF", 3)), "%01%7F%FF");
}

TEST(HardwareIdTest, NoReadableFactsGiveZeros) {
  FakeProbes probes;
  probes.cpu = "0";
  EXPECT_EQ(ComposeHardwareId(probes), "C_0-D_0-M_0-V_0");
}

TEST(HardwareIdTest, FieldsInOrderWithTheirRules) {
  FakeProbes probes;
  probes.cpu = "0000ABCD1234567800000686";
  probes.cpu_ok = true;
  probes.disks['C'] = "  WD-WCC4E 1234/567 ";
  probes.volumes['C'] = "43000000";
  probes.mac = "001122334455";
  EXPECT_EQ(ComposeHardwareId(probes),
            "C_0000ABCD1234567800000686-D_WD-WCC4E1234%2F567-M_001122334455-V_43000000");

  // The space goes before the cut to 40 characters: 30 A's and 10 B's remain, and the trailing
  // byte 0xE9 falls outside.
  probes.disks['C'] = std::string(30, 'A') + " " + std::string(30, 'B') + "\xE9";
  std::string id = ComposeHardwareId(probes);
  EXPECT_NE(id.find("-D_" + std::string(30, 'A') + std::string(10, 'B') + "-M_"), std::string::npos)
      << id;

  // Hexadecimal of byte-swapped characters is decoded first.
  probes.disks['C'] = "4457572d3158333220342020";
  // The hex reads "DW", "W-", "1X", "32", " 4" and two spaces; swapping each pair gives
  // "WD-WX1234" plus spaces, which normalisation removes.
  EXPECT_NE(ComposeHardwareId(probes).find("-D_WD-WX1234-M_"), std::string::npos);

  // A failed adapter probe still contributes what it left behind.
  probes.mac = "0A1B2C3D4E5F";
  // This is already the fake's default, so the address 001122334455 above also came from a probe
  // that reported failure.
  probes.mac_ok = false;
  EXPECT_NE(ComposeHardwareId(probes).find("-M_0A1B2C3D4E5F-"), std::string::npos);
}

TEST(HardwareIdTest, TheProgramsDriveIsTriedWhenCHasNoSerial) {
  FakeProbes probes;
  probes.module = "D:\\dl\\setup.exe";
  probes.disks['D'] = "DISK-D";
  probes.volumes['D'] = "0000D00D";
  EXPECT_EQ(ComposeHardwareId(probes), "C_0-D_DISK-D-M_0-V_0000D00D");
  EXPECT_EQ(probes.disk_letters_asked, (std::vector<char>{'C', 'D'}));

  probes.disks['C'] = "DISK-C";
  // Without this the log would read C, D, C and hide that the second run stopped at C.
  probes.disk_letters_asked.clear();
  // Disk and volume choose their drive separately: the disk serial now comes from C while the
  // volume serial still comes from D.
  EXPECT_EQ(ComposeHardwareId(probes), "C_0-D_DISK-C-M_0-V_0000D00D");
  EXPECT_EQ(probes.disk_letters_asked, (std::vector<char>{'C'}));
}

TEST(HardwareIdTest, BuildHardwareIdStatusAndCapacity) {
  FakeProbes probes;  // C_0-D_0-M_0-V_0: 15 characters
  std::u16string buffer(20, u'x');
  uint32_t capacity = 15;
  EXPECT_EQ(BuildHardwareId(probes, &buffer[0], &capacity), 1);
  // The terminator makes 16 units necessary, so 15 is one short. The capacity handed back is the
  // text length plus 1025, here 1040.
  EXPECT_EQ(capacity, 15u + 1025u);
  EXPECT_EQ(buffer, std::u16string(20, u'x'));
  capacity = 100;
  EXPECT_EQ(BuildHardwareId(probes, nullptr, &capacity), 1);
  capacity = 16;
  EXPECT_EQ(BuildHardwareId(probes, &buffer[0], &capacity), 0);
  EXPECT_EQ(capacity, 16u);
  // Exactly 16 units are written; the four x's behind the terminator show that nothing beyond it
  // is touched.
  EXPECT_EQ(buffer, u"C_0-D_0-M_0-V_0" + std::u16string(1, u'\0') + u"xxxx");
}

TEST(HardwareIdTest, GetMachineGuidStatusAndCapacity) {
  int asked = 0;
  auto source = [&] {
    ++asked;
    return std::string("0123456789abcdef0123456789abcdef");
  };
  auto widen = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  uint32_t capacity = 2048;
  EXPECT_EQ(GetMachineGuid(source, widen, nullptr, &capacity), 1);
  EXPECT_EQ(capacity, 33u);
  std::u16string buffer(33, u'x');
  capacity = 32;
  EXPECT_EQ(GetMachineGuid(source, widen, &buffer[0], &capacity), 1);
  EXPECT_EQ(capacity, 33u);
  // Uses the 33 that the failed call just stored: 32 digits and the terminator.
  EXPECT_EQ(GetMachineGuid(source, widen, &buffer[0], &capacity), 0);
  EXPECT_EQ(buffer, u"0123456789abcdef0123456789abcdef" + std::u16string(1, u'\0'));
  EXPECT_EQ(asked, 3) << "every call asks for the GUID";

  auto empty = [] { return std::string(); };
  capacity = 2048;
  EXPECT_EQ(GetMachineGuid(empty, widen, nullptr, &capacity), 1);
  EXPECT_EQ(capacity, 1u);
  std::u16string one(1, u'x');
  // An empty GUID still succeeds, with the terminator alone filling the one unit asked for.
  EXPECT_EQ(GetMachineGuid(empty, widen, &one[0], &capacity), 0);
  EXPECT_EQ(one[0], u'\0');
}

}  // namespace
}  // namespace pvx::guid
