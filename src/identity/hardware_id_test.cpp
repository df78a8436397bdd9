// Composition, normalisation and encoding of the hardware identifier, and
// the status and capacity rules of the two builders.
#include "identity/hardware_id.h"

#include <gtest/gtest.h>

#include <map>

#include "identity/device_data.h"
#include "identity/fake_platform_test.h"
#include "identity/probes.h"

namespace pvx::guid {
namespace {

using testing::FakeAdapters;
using testing::FakeCpu;
using testing::FakeDeviceIo;
using testing::FakeRegistry;
using testing::FakeVolumes;

const std::u16string kClass =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";

// A machine of canned system replies, with setters for the four facts as
// the system would report them.
struct Machine {
  FakeCpu cpu;
  FakeDeviceIo devices;
  FakeVolumes volumes;
  FakeAdapters adapters;
  FakeRegistry registry;
  std::string module = "C:\\setup\\installer.exe";

  HardwareIdSources sources() { return {cpu, devices, volumes, adapters, registry, module}; }

  // The processor serial feature with leaf-3 ECX, EDX and the leaf-1 signature.
  void ProcessorSerial(uint32_t ecx, uint32_t edx, uint32_t signature) {
    cpu.leaves[1] = {signature, 0, 0, 0x40000};
    cpu.leaves[3] = {0, 0, ecx, edx};
  }
  // A fixed disk behind the volume of `letter` reporting `serial`.
  void Disk(char letter, const std::string& serial) {
    std::u16string path = u"\\\\.\\";
    path += char16_t(letter);
    path += u':';
    devices.devices[path] = {
        {kIoctlDiskGetDriveGeometry, {1, testing::Geometry(kFixedMedia)}},
        {kIoctlStorageQueryProperty, {1, testing::Descriptor("V", "P", "R", serial)}}};
  }
  void Volume(char letter, uint32_t serial) { volumes.serials[std::string(1, letter) + ":\\"] = serial; }
  // An adapter of the system's list, classified physical in the registry.
  void PhysicalAdapter(const std::u16string& name, std::vector<uint8_t> address, uint32_t type) {
    adapters.info.push_back(RawAdapter{name, std::move(address), type});
    registry.Add(kClass, AsciiName(registry.keys[kClass].subkeys.size()),
                 {FakeRegistry::Text(u"NetCfgInstanceId", name),
                  FakeRegistry::Dword(u"Characteristics", 0x84)});
  }
  static std::u16string AsciiName(size_t n) {
    std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
  }
  // The volume device paths the disk probe opened, in order.
  std::vector<std::u16string> VolumesOpened() const {
    std::vector<std::u16string> paths;
    for (const testing::OpenRecord& o : devices.opens)
      if (o.path.size() == 6) paths.push_back(o.path);  // "\\.\X:"
    return paths;
  }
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
  Machine machine;
  EXPECT_EQ(ComposeHardwareId(machine.sources()), "C_0-D_0-M_0-V_0");
}

TEST(HardwareIdTest, FieldsInOrderWithTheirRules) {
  Machine machine;
  machine.ProcessorSerial(0x0000ABCD, 0x12345678, 0x00000686);
  machine.Disk('C', "  WD-WCC4E 1234/567 ");
  machine.Volume('C', 0x43000000);
  machine.PhysicalAdapter(u"{A}", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 6);
  EXPECT_EQ(ComposeHardwareId(machine.sources()),
            "C_0000ABCD1234567800000686-D_WD-WCC4E1234%2F567-M_001122334455-V_43000000");

  machine.Disk('C', std::string(30, 'A') + " " + std::string(30, 'B') + "\xE9");
  std::string id = ComposeHardwareId(machine.sources());
  EXPECT_NE(id.find("-D_" + std::string(30, 'A') + std::string(10, 'B') + "-M_"), std::string::npos)
      << id;

  // Hexadecimal of byte-swapped characters is decoded first.
  machine.Disk('C', "4457572d3158333220342020");
  EXPECT_NE(ComposeHardwareId(machine.sources()).find("-D_WD-WX1234-M_"), std::string::npos);

  // A failed adapter probe (a physical adapter, but not Ethernet) still
  // contributes what it left behind.
  Machine wireless;
  wireless.PhysicalAdapter(u"{W}", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, 71);
  std::string out;
  ASSERT_FALSE(AdapterAddress(wireless.adapters, wireless.registry, &out));
  EXPECT_EQ(ComposeHardwareId(wireless.sources()), "C_0-D_0-M_0A1B2C3D4E5F-V_0");
}

TEST(HardwareIdTest, TheProgramsDriveIsTriedWhenCHasNoSerial) {
  Machine machine;
  machine.module = "D:\\dl\\setup.exe";
  machine.Disk('D', "DISK-D");
  machine.Volume('D', 0x0000D00D);
  EXPECT_EQ(ComposeHardwareId(machine.sources()), "C_0-D_DISK-D-M_0-V_0000D00D");
  EXPECT_EQ(machine.VolumesOpened(), (std::vector<std::u16string>{u"\\\\.\\C:", u"\\\\.\\D:"}));

  machine.Disk('C', "DISK-C");
  machine.devices.opens.clear();
  EXPECT_EQ(ComposeHardwareId(machine.sources()), "C_0-D_DISK-C-M_0-V_0000D00D");
  EXPECT_EQ(machine.VolumesOpened(), (std::vector<std::u16string>{u"\\\\.\\C:"}));
}

TEST(HardwareIdTest, BuildHardwareIdStatusAndCapacity) {
  Machine machine;  // C_0-D_0-M_0-V_0: 15 characters
  std::u16string buffer(20, u'x');
  uint32_t capacity = 15;
  EXPECT_EQ(BuildHardwareId(machine.sources(), &buffer[0], &capacity), 1);
  EXPECT_EQ(capacity, 15u + 1025u);
  EXPECT_EQ(buffer, std::u16string(20, u'x'));
  capacity = 100;
  EXPECT_EQ(BuildHardwareId(machine.sources(), nullptr, &capacity), 1);
  capacity = 16;
  EXPECT_EQ(BuildHardwareId(machine.sources(), &buffer[0], &capacity), 0);
  EXPECT_EQ(capacity, 16u);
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
