// The hardware identifier's probes over canned system replies.
#include "identity/probes.h"

#include <gtest/gtest.h>

#include "identity/device_data.h"
#include "identity/fake_platform_test.h"

namespace pvx::guid {
namespace {

using namespace testing;  // NOLINT: the fakes

// Each test loads fakes with canned replies, runs one probe and checks its result, and often also
// the requests the fakes recorded. The disk tests depend on those records: they show which paths
// were opened, with what access, and which query produced the answer. A device or control code
// left out of a fake stands for one that does not answer, which is how a test steers DiskSerial
// past its earlier queries. Outputs preset to "untouched" reveal whether a failing probe wrote to
// them.
TEST(ProcessorSerialTest, NeedsTheSerialFeature) {
  FakeCpu cpu;
  cpu.leaves[1] = {0x000306A9, 0, 0, 0x00000000};
  std::string out = "untouched";
  EXPECT_FALSE(ProcessorSerial(cpu, &out));
  EXPECT_EQ(out, "0");

  // EDX 0x00040000 is bit 18 alone, the feature bit the probe tests.
  cpu.leaves[1] = {0x00000686, 0, 0, 0x00040000};
  cpu.leaves[3] = {0, 0, 0x0000ABCD, 0x12345678};
  EXPECT_TRUE(ProcessorSerial(cpu, &out));
  EXPECT_EQ(out, "0000ABCD1234567800000686");  // leaf-3 ECX, leaf-3 EDX, leaf-1 EAX
}

// These must match the paths the probe builds character for character, as the fake looks devices
// up by path.
const std::u16string kVolumeC = u"\\\\.\\C:";
const std::u16string kDrive0 = u"\\\\.\\PhysicalDrive0";
const std::u16string kDrive1 = u"\\\\.\\PhysicalDrive1";

// A device whose storage query answers with a geometry and a descriptor.
std::map<uint32_t, Reply> StorageDevice(int32_t media, const std::string& serial) {
  // The first member of each reply is the call's result, where 0 means failure. No media serial or
  // SMART reply is given, so the descriptor is the only source of a serial.
  return {{kIoctlDiskGetDriveGeometry, {1, Geometry(media)}},
          {kIoctlStorageQueryProperty, {1, Descriptor("V", "P", "R", serial)}}};
}

TEST(DiskSerialTest, TheVolumeDeviceComesFirst) {
  FakeDeviceIo io;
  io.devices[kVolumeC] = StorageDevice(kFixedMedia, "VOL-SERIAL");
  io.devices[kDrive0] = StorageDevice(kFixedMedia, "DRIVE0");
  std::string out;
  EXPECT_TRUE(DiskSerial(io, u'C', &out));
  EXPECT_EQ(out, "VOL-SERIAL");
  // Drive 0 also has a valid serial, so only the order of the search keeps it closed.
  EXPECT_FALSE(io.Opened(kDrive0));
  EXPECT_EQ(io.opens[0].access, kAccessNone);
  EXPECT_EQ(io.opens[0].share, kShareReadWrite);
}

// Both sources answer here. The media serial must win, while product, vendor, revision and bus
// type still come from the descriptor.
TEST(DiskSerialTest, MediaSerialReplacesTheDescriptorSerial) {
  FakeDeviceIo io;
  io.devices[kDrive0] = StorageDevice(kFixedMedia, "FROM-DESCRIPTOR");
  std::vector<uint8_t> media(16, 0);
  PutText(&media, 16, "FROM-MEDIA");
  io.devices[kDrive0][kIoctlStorageGetMediaSerialNumber] = {1, media};
  DiskInfo info;
  ASSERT_TRUE(StorageQuery(io, kDrive0, &info));
  EXPECT_EQ(info.serial, "FROM-MEDIA");
  EXPECT_EQ(info.product, "P");
  EXPECT_EQ(info.vendor, "V");
  EXPECT_EQ(info.revision, "R");
  EXPECT_EQ(info.bus_type, 11);
  EXPECT_TRUE(info.valid());
  for (const Request& r : io.requests) {
    if (r.code == kIoctlStorageQueryProperty) {
      EXPECT_EQ(r.in, std::vector<uint8_t>(12, 0));
      // The 40960-byte buffer less the byte kept for the terminating zero.
      EXPECT_EQ(r.out_size, 40959u);
    }
  }
}

// The descriptor would supply the serial "S", so an empty serial proves that the query stopped at
// the failed geometry request.
TEST(DiskSerialTest, StorageQueryNeedsTheGeometry) {
  FakeDeviceIo io;
  io.devices[kDrive0] = StorageDevice(kFixedMedia, "S");
  io.devices[kDrive0][kIoctlDiskGetDriveGeometry].result = 0;
  DiskInfo info;
  EXPECT_FALSE(StorageQuery(io, kDrive0, &info));
  EXPECT_EQ(info.serial, "");
}

// Drive 0 reports fixed media but no serial, which ends the search after its three queries. Drive
// 1 would have succeeded, so its staying closed is the proof.
TEST(DiskSerialTest, AFixedDiskWithoutSerialEndsTheSearch) {
  FakeDeviceIo io;
  io.devices[kDrive0] = StorageDevice(kFixedMedia, "");
  io.devices[kDrive1] = StorageDevice(kFixedMedia, "NEVER-ASKED");
  std::string out = "untouched";
  EXPECT_FALSE(DiskSerial(io, u'C', &out));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(io.Opened(kDrive1));
}

// Removable media fails valid() despite its serial and, unlike a fixed disk, does not stop the
// loop, so drive 1 is reached.
TEST(DiskSerialTest, ARemovableDiskWithSerialIsPassedOver) {
  FakeDeviceIo io;
  io.devices[kDrive0] = StorageDevice(kRemovableMedia, "USB-STICK");
  io.devices[kDrive1] = StorageDevice(kFixedMedia, "FIXED-1");
  std::string out;
  EXPECT_TRUE(DiskSerial(io, u'D', &out));
  EXPECT_EQ(out, "FIXED-1");
  EXPECT_TRUE(io.Opened(u"\\\\.\\D:"));
}

TEST(DiskSerialTest, SmartQueryWithDeviceMapReadsIdentifyData) {
  FakeDeviceIo io;
  IdentifyData id;
  id.Word(0, 0x0040).Text(10, 19, "   ATA-SERIAL-9").Text(23, 26, "FW01");
  // Drive 1: the map's bit 4 shifted by 1 (0x20) asks for IDENTIFY PACKET DEVICE.
  io.devices[kDrive1] = {{kSmartGetVersion, {1, Version(0x22)}},
                         {kSmartRcvDriveData, {1, SmartReply(id)}}};
  std::string out;
  EXPECT_TRUE(DiskSerial(io, u'C', &out));
  EXPECT_EQ(out, "   ATA-SERIAL-9");  // spaces go later, in the identifier's normalisation
  // The last request belongs to the query with the device map, because its valid answer returns
  // before the plain query can run.
  const Request& smart = io.requests.back();
  EXPECT_EQ(smart.code, kSmartRcvDriveData);
  std::array<uint8_t, 33> block = SmartCommand(kIdentifyPacketDevice, 1, true);
  // Only the first 32 of the block's 33 bytes are sent by this query.
  EXPECT_EQ(smart.in, std::vector<uint8_t>(block.begin(), block.begin() + 32));
  EXPECT_EQ(smart.out_size, 528u);
  bool opened_rw = false;
  // The storage query opens the same drive earlier with no access, so the list is searched for the
  // read-write open.
  for (const OpenRecord& o : io.opens)
    if (o.path == kDrive1 && o.access == kAccessReadWrite && o.share == kShareReadWrite)
      opened_rw = true;
  EXPECT_TRUE(opened_rw);
}

TEST(DiskSerialTest, SmartMediaKindComesFromWordZero) {
  struct Case {
    uint16_t word0;
    int32_t kind;
  };
  // 0x00C0 sets both bits and must come out fixed; 0x0000 sets neither and leaves the kind at 0,
  // yet the query itself still succeeds.
  for (Case c : {Case{0x0040, kFixedMedia}, Case{0x0080, kRemovableMedia},
                 Case{0x00C0, kFixedMedia}, Case{0x0000, 0}}) {
    FakeDeviceIo io;
    IdentifyData id;
    id.Word(0, c.word0).Text(10, 19, "SN");
    // The map must not be zero, or SmartQueryWithMap returns false before it asks for the identify
    // data.
    io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x01)}},
                           {kSmartRcvDriveData, {1, SmartReply(id)}}};
    DiskInfo info;
    ASSERT_TRUE(SmartQueryWithMap(io, 0, &info));
    EXPECT_EQ(info.media_kind, c.kind) << c.word0;
    EXPECT_EQ(info.serial, "SN");
  }
}

// The same SMART replies serve both queries. The zero map turns the first one away, and the plain
// query needs only the version request to succeed.
TEST(DiskSerialTest, SmartWithAnEmptyDeviceMapFallsToThePlainQuery) {
  FakeDeviceIo io;
  IdentifyData id;
  id.Word(0, 0x0040).Text(10, 19, "PLAIN-SN");
  io.devices[kDrive0] = {{kSmartGetVersion, {1, Version(0x00)}},
                         {kSmartRcvDriveData, {1, SmartReply(id)}}};
  std::string out;
  EXPECT_TRUE(DiskSerial(io, u'C', &out));
  EXPECT_EQ(out, "PLAIN-SN");
  const Request& plain = io.requests.back();
  std::array<uint8_t, 33> block = SmartCommand(kIdentifyDevice, 0, false);
  // All 33 bytes go out here, with drive number 0.
  EXPECT_EQ(plain.in, std::vector<uint8_t>(block.begin(), block.end()));
  EXPECT_EQ(plain.out_size, 545u);
  // Sharing that includes delete sets the plain query's open apart from the other two, so this
  // confirms which one answered.
  EXPECT_EQ(io.opens.back().share, kShareReadWriteDelete);
}

TEST(VolumeSerialTest, DeviceNameFirstThenRoot) {
  FakeVolumes volumes;
  // Only the root form is known for D, which forces the fallback; E below answers to the device
  // form at once.
  volumes.serials["D:\\"] = 0x0000BEEF;
  std::string out;
  EXPECT_TRUE(VolumeSerial(volumes, 'D', &out));
  EXPECT_EQ(out, "0000BEEF");
  EXPECT_EQ(volumes.asked, (std::vector<std::string>{"\\\\.\\D:", "D:\\"}));
  volumes.serials["\\\\.\\E:"] = 0xA1B2C3D4;
  EXPECT_TRUE(VolumeSerial(volumes, 'E', &out));
  EXPECT_EQ(out, "A1B2C3D4");
  out = "untouched";
  EXPECT_FALSE(VolumeSerial(volumes, 'F', &out));
  EXPECT_EQ(out, "untouched");
}

// Repeats the key from the probe, where it is private to its file; the two must stay equal or no
// entry is found.
const std::u16string kClass =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";

RawAdapter Adapter(const std::u16string& name, std::vector<uint8_t> address, uint32_t type) {
  return RawAdapter{name, std::move(address), type};
}

// Adds one adapter subkey with both values ClassifyAdapter reads. A case with a missing value has
// to call Add itself.
void AddClassEntry(FakeRegistry* reg, const std::u16string& sub, const std::u16string& id,
                   uint32_t characteristics) {
  reg->Add(kClass, sub,
           {FakeRegistry::Text(u"NetCfgInstanceId", id),
            FakeRegistry::Dword(u"Characteristics", characteristics)});
}

TEST(AdapterAddressTest, ClassificationByCharacteristics) {
  FakeRegistry reg;
  // 0x84 carries the physical bit 0x4 beside another bit, so the test is for the bit and not for
  // equality.
  AddClassEntry(&reg, u"0000", u"{AAAA}", 0x84);
  AddClassEntry(&reg, u"0001", u"{BBBB}", 0x5);  // virtual wins over physical
  AddClassEntry(&reg, u"0002", u"{CCCC}", 0x2);
  // The name matches but Characteristics is absent, which gives unclassified.
  reg.Add(kClass, u"0003", {FakeRegistry::Text(u"NetCfgInstanceId", u"{DDDD}")});
  EXPECT_EQ(ClassifyAdapter(reg, u"{aaaa}"), AdapterClass::kPhysical);  // case folded
  EXPECT_EQ(ClassifyAdapter(reg, u"{BBBB}"), AdapterClass::kVirtual);
  EXPECT_EQ(ClassifyAdapter(reg, u"{CCCC}"), AdapterClass::kUnclassified);
  EXPECT_EQ(ClassifyAdapter(reg, u"{DDDD}"), AdapterClass::kUnclassified);
  EXPECT_EQ(ClassifyAdapter(reg, u"{EEEE}"), AdapterClass::kUnclassified);
  FakeRegistry empty;
  EXPECT_EQ(ClassifyAdapter(empty, u"{AAAA}"), AdapterClass::kUnclassified);
}

TEST(AdapterAddressTest, FirstPhysicalEthernetWinsAndWirelessAloneFails) {
  FakeRegistry reg;
  AddClassEntry(&reg, u"0000", u"{WIFI}", 0x4);
  AddClassEntry(&reg, u"0001", u"{ETH}", 0x4);
  AddClassEntry(&reg, u"0002", u"{VIRT}", 0x1);
  FakeAdapters adapters;
  // The virtual adapter is Ethernet and comes first, so only its class excludes it. The wireless
  // one is physical but has type 71, so its address is written and then replaced by the Ethernet
  // one.
  adapters.info = {Adapter(u"{VIRT}", {0x02, 0, 0, 0, 0, 1}, 6),
                   Adapter(u"{WIFI}", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}, 71),
                   Adapter(u"{ETH}", {0x00, 0x11, 0x22, 0x33, 0x44, 0x05}, 6)};
  std::string out;
  EXPECT_TRUE(AdapterAddress(adapters, reg, &out));
  EXPECT_EQ(out, "001122334405");

  // Removes the Ethernet adapter, leaving wireless as the only physical one.
  adapters.info.pop_back();
  out.clear();
  EXPECT_FALSE(AdapterAddress(adapters, reg, &out));
  EXPECT_EQ(out, "0A1B2C3D4E5F") << "the last physical adapter's address stays";

  // Only the virtual adapter is left, and it never writes an address.
  adapters.info.pop_back();
  out.clear();
  EXPECT_FALSE(AdapterAddress(adapters, reg, &out));
  EXPECT_EQ(out, "");

  adapters.info_ok = false;
  EXPECT_FALSE(AdapterAddress(adapters, reg, &out));
}

}  // namespace
}  // namespace pvx::guid
