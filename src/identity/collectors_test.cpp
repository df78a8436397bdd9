// The identity collectors over canned replies, and the reconciliation of
// their lists with the store.
#include "identity/collectors.h"

#include <gtest/gtest.h>

#include "identity/device_data.h"
#include "identity/fake_collector_test.h"
#include "identity/fake_platform_test.h"
#include "identity/md5.h"

namespace pvx::guid {
namespace {

using namespace testing;  // NOLINT: the fakes

// Runs the processor, disk and network adapter collectors over canned platform replies, and
// Resolve over a store held in memory. Each test fills its fake first, hands it by reference to a
// new collector, calls Collect once, then compares its code and values. Expected values go through
// this helper, which appends the salt itself instead of calling SaltedHash, so a changed salt or
// digest shows up as a failure. The last test skips the hardware and feeds Resolve fixed lists,
// checking both the result and what the store holds afterwards.
std::string H(const std::string& raw) { return Md5Hex(raw + "FIN.RST"); }

// The collectors keep their lists ordered by hash, an order that cannot be foreseen from the raw
// texts, so expected lists of two hashes must be sorted the same way.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Lays a brand text into leaves 0x80000002-4 (16 bytes each, EAX first).
void SetBrand(FakeCpu* cpu, const std::string& brand) {
  std::string b = brand;
  // 48 bytes are three leaves of 16; the zeros after a shorter brand are what ends the text.
  b.resize(48, '\0');
  // EAX of this leaf is the highest extended leaf supported; 0x80000008 lies above 0x80000004, so
  // the brand leaves count as present.
  cpu->leaves[0x80000000] = {0x80000008, 0, 0, 0};
  for (uint32_t leaf = 0; leaf < 3; ++leaf) {
    std::array<uint32_t, 4> regs{};
    // The first character goes into the lowest byte: "Bran" becomes 0x6E617242. The cast through
    // uint8_t keeps a character above 0x7F from spreading its sign into the higher bytes.
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 4; ++i)
        regs[size_t(r)] |= uint32_t(uint8_t(b[leaf * 16 + size_t(r) * 4 + size_t(i)])) << (8 * i);
    cpu->leaves[0x80000002 + leaf] = regs;
  }
}

TEST(CpuImplTest, BrandAndSerialHashes) {
  FakeCpu cpu;
  SetBrand(&cpu, "      Fake(R) CPU @ 2.00GHz");
  CpuImpl without_serial(cpu);
  EXPECT_EQ(without_serial.Collect(), 0);
  EXPECT_EQ(without_serial.values(), std::vector<std::string>{H("Fake(R) CPU @ 2.00GHz")});

  // EDX bit 18 (0x00040000) announces a processor serial number; without it, as in the first half
  // of the test, only the brand is collected.
  cpu.leaves[1] = {0x00000686, 0, 0, 0x00040000};
  cpu.leaves[3] = {0, 0, 0x0000ABCD, 0x12345678};
  CpuImpl with_serial(cpu);
  EXPECT_EQ(with_serial.Collect(), 0);
  // The serial text is ECX and EDX of leaf 3, then EAX of leaf 1, each as eight upper-case digits:
  // 0000ABCD, 12345678, 00000686.
  EXPECT_EQ(with_serial.values(),
            Sorted({H("Fake(R) CPU @ 2.00GHz"), H("0000ABCD1234567800000686")}));
}

TEST(CpuImplTest, BrandEdgesAndStageFaults) {
  FakeCpu old;  // no extended leaves: no brand, no serial
  CpuImpl none(old);
  EXPECT_EQ(none.Collect(), 0);
  EXPECT_TRUE(none.values().empty());

  FakeCpu spaces;
  SetBrand(&spaces, "    ");
  CpuImpl blank(spaces);
  blank.Collect();
  EXPECT_EQ(blank.values(), std::vector<std::string>{H("    ")}) << "all spaces stay as they are";

  FakeCpu cpu;
  SetBrand(&cpu, "Brand");
  // The brand is gathered before leaf 1 faults, so its hash survives beside the serial stage's
  // code.
  cpu.fault_leaf = 1;
  CpuImpl serial_fault(cpu);
  EXPECT_EQ(serial_fault.Collect(), kCpuSerialFault);
  EXPECT_EQ(serial_fault.values(), std::vector<std::string>{H("Brand")});
  // This is the second of the three brand leaves: text already read from the first one must not be
  // hashed as if it were a whole brand.
  cpu.fault_leaf = 0x80000003;
  CpuImpl brand_fault(cpu);
  EXPECT_EQ(brand_fault.Collect(), kCpuBrandFault);
  EXPECT_TRUE(brand_fault.values().empty());
}

const std::u16string kDrive0 = u"\\\\.\\PhysicalDrive0";
const std::u16string kDrive1 = u"\\\\.\\PhysicalDrive1";

// The serial words as a drive fills them: exactly 20 bytes.
IdentifyData WithSerial(const std::string& twenty) {
  // In IDENTIFY data the serial number is words 10 to 19 and the model words 27 to 46. A serial
  // shorter than 20 bytes is filled up with zeros, which the expected hashes must then include.
  IdentifyData id;
  id.Word(0, 0x0040).Text(10, 19, twenty, '\0').Text(27, 46, "MODEL");
  return id;
}

std::vector<uint8_t> DescriptorWithSerial(const std::string& serial) {
  return Descriptor("", "", "", serial);
}

TEST(DiskImplTest, SmartScanTakesTheFirstAcceptedReply) {
  FakeDeviceIo io;
  // Drive 0 answers with a too-short reply; drive 1 is accepted.
  io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x03)}},
                         {kSmartRcvDriveData, {1, SmartReply(WithSerial("NOPE"), 46)}}};
  io.devices[kDrive1] = {
      {kSmartGetVersion, {0, Version(0x03)}},  // its result is not tested
      {kSmartRcvDriveData, {1, SmartReply(WithSerial("WD-1234   " + std::string(10, ' ')))}}};
  // This drive would be accepted if asked, so the scan's early end is the only thing that keeps
  // its serial out.
  io.devices[u"\\\\.\\PhysicalDrive2"] = {
      {kSmartGetVersion, {1, Version(0x07)}},
      {kSmartRcvDriveData, {1, SmartReply(WithSerial("NEVER"))}}};
  DiskImpl disk(io);
  EXPECT_EQ(disk.Collect(), 0);
  EXPECT_EQ(disk.values(), std::vector<std::string>{H("WD-1234")});
  // Only the SMART data request is ruled out for drive 2; other requests to the same path are not
  // checked here.
  for (const Request& r : io.requests) {
    EXPECT_FALSE(r.path == u"\\\\.\\PhysicalDrive2" && r.code == kSmartRcvDriveData)
        << "the scan ends with the first accepted reply";
  }
}

TEST(DiskImplTest, SmartSerialKeepsItsZerosAndLosesTrailingHexSpaces) {
  struct Case {
    std::string words;  // 20 bytes
    std::vector<std::string> values;
  };
  // Trailing spaces go first, then trailing "20" pairs, the hexadecimal form of a space: "XYZ2020"
  // with 13 spaces becomes "XYZ". "2020" shrinks to nothing and gives no value. Zeros are not
  // trimmed, so "AB" is hashed with its 18 zeros.
  const Case kCases[] = {
      {"AB" + std::string(18, '\0'), {H("AB" + std::string(18, '\0'))}},
      {"XYZ2020" + std::string(13, ' '), {H("XYZ")}},
      {"2020" + std::string(16, ' '), {}},
      {std::string(20, ' '), {}},  // the scan still ends here
  };
  for (const Case& c : kCases) {
    FakeDeviceIo io;
    io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x01)}},
                           {kSmartRcvDriveData, {1, SmartReply(WithSerial(c.words))}}};
    // A good serial on the next drive: its absence from every expected list shows that an accepted
    // reply ends the scan even when its serial trims to nothing.
    io.devices[kDrive1] = {{kSmartGetVersion, {1, Version(0x03)}},
                           {kSmartRcvDriveData, {1, SmartReply(WithSerial("SECOND"))}}};
    DiskImpl disk(io);
    disk.Collect();
    EXPECT_EQ(disk.values(), c.values) << c.words;
  }
  // A control code that answers other than exactly 1 is not accepted.
  FakeDeviceIo io;
  io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x01)}},
                         {kSmartRcvDriveData, {2, SmartReply(WithSerial("ODD"))}}};
  DiskImpl disk(io);
  disk.Collect();
  EXPECT_TRUE(disk.values().empty());
}

TEST(DiskImplTest, DescriptorScanDecodesSwapsAndAccepts) {
  struct Case {
    std::string serial;
    std::vector<std::string> values;
  };
  // Swapping pairs turns SN,-X,YZ into NS,X-,ZY. The hexadecimal case decodes to "DWW-1X32 4  ",
  // swaps to "WD-WX1234   " and loses its trailing spaces. The last two texts are 20 characters
  // long, and their first six do not change when swapped. An x in 20th place moves to 19th and the
  // text is refused; an x in 19th place moves to 20th and it is accepted.
  const Case kCases[] = {
      {"SN-XYZ", {H("NSX-ZY")}},                       // plain, pairs swapped
      {"4457572d3158333220342020", {H("WD-WX1234")}},  // hex, swapped back
      {"--..__" + std::string(13, '.') + "x", {}},     // neither 1st nor 20th
      {"--..__" + std::string(12, '.') + "x.", {H("--..__" + std::string(12, '.') + ".x")}},
  };
  for (const Case& c : kCases) {
    FakeDeviceIo io;
    // Only the storage query is answered, so no other scan can supply a value.
    io.devices[kDrive0] = {{kIoctlStorageQueryProperty, {1, DescriptorWithSerial(c.serial)}}};
    DiskImpl disk(io);
    EXPECT_EQ(disk.Collect(), 0);
    EXPECT_EQ(disk.values(), c.values) << c.serial;
  }
}

TEST(DiskImplTest, OneDiskSeenByTwoScansCountsOnce) {
  FakeDeviceIo io;
  // The descriptor text swaps to "WD123 " and trims to "WD123", the text the SMART scan also
  // yields. Equal texts give equal hashes, and removing duplicates leaves one.
  io.devices[kDrive0] = {
      {kSmartGetVersion, {1, Version(0x01)}},
      {kSmartRcvDriveData, {1, SmartReply(WithSerial("WD123" + std::string(15, ' ')))}},
      {kIoctlStorageQueryProperty, {1, DescriptorWithSerial("DW21 3")}}};
  DiskImpl disk(io);
  disk.Collect();
  EXPECT_EQ(disk.values(), std::vector<std::string>{H("WD123")});
}

// A SCSI miniport reply: the request's buffer with IDENTIFY data at 44.
Reply ScsiReply(const std::vector<uint8_t>& request, const IdentifyData& id) {
  std::vector<uint8_t> reply = request;
  // std::copy does not enlarge its target, so the buffer must have its full reply size before the
  // IDENTIFY bytes go in.
  reply.resize(kScsiRequestBytes, 0);
  std::copy(id.bytes().begin(), id.bytes().end(), reply.begin() + kScsiReplyIdentify);
  return Reply{1, reply};
}

TEST(DiskImplTest, ScsiScanAsksBothDrivesAndDriveOneWins) {
  FakeDeviceIo io;
  // The entry has no canned reply; the responder builds each answer from the request, which lets
  // the two drives of one port answer differently.
  io.devices[u"\\\\.\\Scsi1:"] = {};
  io.responders[u"\\\\.\\Scsi1:"][kIoctlScsiMiniport] = [](const std::vector<uint8_t>& in) {
    EXPECT_EQ(in.size(), kScsiRequestSent);
    // Byte 40 of the request carries the drive number. Both drives answer with a usable serial,
    // yet only drive one's is kept.
    return ScsiReply(in, WithSerial(in[40] == 0 ? "DRIVE-ZERO" : "DRIVE-ONE"));
  };
  io.devices[u"\\\\.\\Scsi2:"] = {};
  io.responders[u"\\\\.\\Scsi2:"][kIoctlScsiMiniport] = [](const std::vector<uint8_t>& in) {
    return ScsiReply(in, WithSerial("NEVER"));
  };
  DiskImpl disk(io);
  EXPECT_EQ(disk.Collect(), 0);
  // "DRIVE-ONE" has 9 characters, so 11 zeros complete the 20 bytes and are hashed with them.
  EXPECT_EQ(disk.values(), std::vector<std::string>{H("DRIVE-ONE" + std::string(11, '\0'))});
  EXPECT_FALSE(io.Opened(u"\\\\.\\Scsi2:"));

  // A model without its second character does not count.
  FakeDeviceIo no_model;
  no_model.devices[u"\\\\.\\Scsi0:"] = {};
  no_model.responders[u"\\\\.\\Scsi0:"][kIoctlScsiMiniport] = [](const std::vector<uint8_t>& in) {
    IdentifyData id;
    // The serial is usable, so the one-character model, followed by zeros, must be what causes the
    // refusal.
    id.Text(10, 19, "SERIAL").Text(27, 46, "M", '\0');
    return ScsiReply(in, id);
  };
  DiskImpl none(no_model);
  none.Collect();
  EXPECT_TRUE(none.values().empty());
}

TEST(DiskImplTest, AFaultEndsCollectWithTheStageCode) {
  FakeDeviceIo io;
  io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x01)}},
                         {kSmartRcvDriveData, {1, SmartReply(WithSerial("KEPT"))}}};
  io.devices[u"\\\\.\\Scsi0:"] = {};
  // The physical drive paths do not match this prefix, so the SMART scan finishes and its value is
  // kept when the later SCSI scan faults.
  io.fault_prefix = u"\\\\.\\Scsi";
  DiskImpl disk(io);
  EXPECT_EQ(disk.Collect(), kDiskScsiFault);
  EXPECT_EQ(disk.values(), std::vector<std::string>{H("KEPT" + std::string(16, '\0'))});

  FakeDeviceIo first;
  first.devices[kDrive0] = {};
  // The SMART and descriptor scans both use these paths; getting the SMART code shows that this
  // scan runs first and that its fault ends Collect.
  first.fault_prefix = u"\\\\.\\PhysicalDrive";
  DiskImpl smart(first);
  EXPECT_EQ(smart.Collect(), kDiskSmartFault);
}

// The GUID is the Windows setup class of network adapters. Below this key an adapter's subkey
// bears its name, and its Connection subkey holds PnpInstanceID.
const std::u16string kNetwork =
    u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Here the subkeys are numbered instead, so NetCfgInstanceId has to link a DeviceInstanceID to an
// adapter.
const std::u16string kClass =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

RawAdapter Adapter(const std::u16string& name, std::vector<uint8_t> address, uint32_t type) {
  return RawAdapter{name, std::move(address), type};
}

TEST(MacImplTest, OnlyPciAdaptersCountByEitherRoute) {
  FakeAdapters adapters;
  // Types are the standard interface numbers: 6 Ethernet, 71 wireless, 24 loopback.
  adapters.addresses = {
      Adapter(u"{ETH}", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 6),
      Adapter(u"{WIFI}", {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, 71),
      Adapter(u"{USB}", {0x02, 0x02, 0x02, 0x02, 0x02, 0x02}, 6),
      Adapter(u"{LOOP}", {0x09, 0x09, 0x09, 0x09, 0x09, 0x09}, 24),
      Adapter(u"{NOADDR}", {}, 6),
      Adapter(u"{ETH2}", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 6),
  };
  FakeRegistry reg;
  // Network route: {ETH} by its connection key, {LOOP} too (but its type rules it out).
  reg.keys[kNetwork];
  reg.Add(kNetwork, u"{ETH}", {});
  // Both the value name and "pci" are in lower case, so this adapter counts only if both are
  // compared without regard to case.
  reg.Add(kNetwork + u"\\{ETH}", u"Connection",
          {FakeRegistry::Text(u"pnpinstanceid", u"pci\\VEN_8086&DEV_15B8")});
  reg.Add(kNetwork, u"{LOOP}", {});
  reg.Add(kNetwork + u"\\{LOOP}", u"Connection", {FakeRegistry::Text(u"PnpInstanceID", u"PCI\\X")});
  reg.Add(kNetwork, u"{USB}", {});
  reg.Add(kNetwork + u"\\{USB}", u"Connection",
          {FakeRegistry::Text(u"PnpInstanceID", u"USB\\VID_0B95")});
  // Class route: {ETH} again, the PCI Wi-Fi adapter, the USB one, and a
  // short DeviceInstanceID that does not count.
  reg.Add(kClass, u"0000",
          {FakeRegistry::Text(u"NetCfgInstanceId", u"{ETH}"),
           FakeRegistry::Text(u"DeviceInstanceID", u"PCI\\VEN_8086")});
  // {WIFI} has no entry on the network route, so its address in the result proves that the class
  // route works alone.
  reg.Add(kClass, u"0001",
          {FakeRegistry::Text(u"NetCfgInstanceId", u"{WIFI}"),
           FakeRegistry::Text(u"DeviceInstanceID", u"PCI\\VEN_168C")});
  reg.Add(kClass, u"0002",
          {FakeRegistry::Text(u"NetCfgInstanceId", u"{USB}"),
           FakeRegistry::Text(u"DeviceInstanceID", u"USB\\VID_0B95")});
  // {ETH2} has an address and an accepted type but no usable device text: one value is a single
  // character, the other has four bytes but is not text.
  RegValue tiny = FakeRegistry::Text(u"DeviceInstanceID", u"P");
  reg.Add(kClass, u"0003",
          {FakeRegistry::Text(u"NetCfgInstanceId", u"{ETH2}"), tiny,
           RegValue{u"DeviceInstanceID", kRegDword, {1, 2, 3, 4}}});

  MacImpl mac(adapters, reg);
  EXPECT_EQ(mac.Collect(), 0);
  // {ETH} is found by both routes yet appears once. Addresses are hashed as upper-case digits
  // without separators.
  EXPECT_EQ(mac.values(), Sorted({H("001122334455"), H("A0B1C2D3E4F5")}));
}

TEST(MacImplTest, NothingWithoutAdaptersOrKeys) {
  FakeRegistry reg;
  reg.Add(kClass, u"0000",
          {FakeRegistry::Text(u"NetCfgInstanceId", u"{ETH}"),
           FakeRegistry::Text(u"DeviceInstanceID", u"PCI\\VEN_8086")});
  FakeAdapters failing;
  failing.addresses = {Adapter(u"{ETH}", {1, 2, 3, 4, 5, 6}, 6)};
  // The list is filled but the call reports failure, so its content must be ignored. That is an
  // empty result, not a fault, and Collect still returns 0.
  failing.addresses_ok = false;
  MacImpl a(failing, reg);
  EXPECT_EQ(a.Collect(), 0);
  EXPECT_TRUE(a.values().empty());

  FakeAdapters adapters;
  adapters.addresses = failing.addresses;
  // Without either key nothing shows that the adapter is a PCI device, so it is left out.
  FakeRegistry no_keys;
  MacImpl b(adapters, no_keys);
  b.Collect();
  EXPECT_TRUE(b.values().empty());
}

class FakeAbsentFiles : public StoreFiles {
 public:
  bool Elevated() override { return false; }
  std::string UserSid() override { return "S-1-5-21-1-2-3-1000"; }
  std::unique_ptr<PathHold> Inspect(const std::u16string&, PathFacts*) override { return nullptr; }
  bool MakeDirectory(const std::u16string&) override { return true; }
  PathKind Kind(const std::u16string&) override { return PathKind::kAbsent; }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override { return nullptr; }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string&) override {
    return {};
  }
  bool MakeParentDirectories(const std::u16string&) override { return false; }
  bool Replace(const std::u16string&, const StoreSections&) override { return false; }
};

TEST(ResolveTest, ReconcilesCurrentAndStoredLists) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    V stored;
    std::string chosen;
    V current;
    std::string value;
    ProbeResult::Status status;
    V list_after;
    std::string chosen_after;
  };
  const auto F = ProbeResult::kFresh;
  const auto R = ProbeResult::kRecognized;
  const Case kCases[] = {
      {"nothing anywhere", {}, "", {}, "", F, {}, ""},
      {"no current, chosen kept", {"x", "y"}, "y", {}, "y", R, {"x", "y"}, "y"},
      {"no current, no chosen", {"y", "x"}, "", {}, "x", R, {"x", "y"}, "x"},
      {"first seen", {}, "", {"a", "b"}, "a", F, {"a", "b"}, "a"},
      {"shared, grows", {"a", "c"}, "c", {"a", "b"}, "c", R, {"a", "b", "c"}, "c"},
      {"shared, no chosen", {"c", "b"}, "", {"c"}, "b", R, {"b", "c"}, "b"},
      {"nothing shared", {"a"}, "a", {"b"}, "b", F, {"a", "b"}, "b"},
      {"unchanged", {"a", "b"}, "b", {"a", "b"}, "b", R, {"a", "b"}, "b"},
  };
  for (const Case& c : kCases) {
    FakeAbsentFiles files;
    ConfigStore store(files);
    if (!c.stored.empty()) store.WriteList("config2", c.stored);
    if (!c.chosen.empty()) store.Write("config4", "config14", c.chosen);
    StoreSections before = store.sections();
    testing::FakeCollector collector(c.current);
    ProbeResult result;
    collector.Resolve(&result, store, "config2", "config14", "config4");
    EXPECT_EQ(result.value, c.value) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(store.ReadList("config2"), c.list_after) << c.name;
    EXPECT_EQ(store.Read("config4", "config14"), c.chosen_after) << c.name;
    if (std::string(c.name) == "unchanged" || std::string(c.name) == "no current, chosen kept") {
      EXPECT_EQ(store.sections(), before) << c.name << ": nothing rewritten";
    }
  }
}

}  // namespace
}  // namespace pvx::guid
