// The hardware identifier's probes over the platform interfaces.
#include "identity/probes.h"

#include <vector>

#include "base/number.h"
#include "base/text.h"
#include "identity/device_data.h"

namespace pvx::guid {

namespace {

// The probes gather identifying numbers from a machine through interfaces passed in by the caller,
// so each result depends only on the replies those interfaces give. Disk probing is the layered
// part: DiskSerial runs three queries that fill one DiskInfo, and takes a serial only when the
// record says the media is fixed. The queries clear that record first, and even a failed one may
// leave a media kind that steers the search. Adapter probing joins the adapter list with the
// registry, matching by name.
constexpr size_t kQueryBuffer = 40960;
constexpr size_t kPlainSmartReply = 545;

const char16_t kAdapterClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";

// Fills serial, revision and media kind from the IDENTIFY data of a SMART
// reply.
void TakeSmartIdentify(const uint8_t* reply, DiskInfo* info) {
  // The serial sits in words 10 to 19 of the identify data and the firmware revision in words 23
  // to 26.
  const uint8_t* identify = reply + kSmartReplyIdentify;
  info->serial = ReadIdentifyString(identify, 10, 19, IdentifyText::kTrimWhiteSpace);
  info->revision = ReadIdentifyString(identify, 23, 26, IdentifyText::kTrimWhiteSpace);
  uint16_t config = IdentifyWord(identify, 0);
  // Bit 6 is tested before bit 7, so 0x00C0 counts as fixed. With neither bit set the kind stays 0
  // from the cleared record, and valid() refuses the disk.
  if (config & 0x40) {
    info->media_kind = kFixedMedia;
  } else if (config & 0x80) {
    info->media_kind = kRemovableMedia;
  }
}

}  // namespace

std::u16string PhysicalDrivePath(int drive) {
  std::u16string path = u"\\\\.\\PhysicalDrive";
  AppendDecimal(&path, drive);
  return path;
}

bool DiskInfo::valid() const { return media_kind == kFixedMedia && !serial.empty(); }

bool ProcessorSerial(Cpu& cpu, std::string* out) {
  uint32_t leaf1[4] = {}, leaf3[4] = {};
  if (!cpu.Cpuid(1, 0, leaf1) || !cpu.Cpuid(3, 0, leaf3)) {
    // A failed call may have filled one array already; zeroing both sends failure down the same
    // path as a missing feature.
    for (int i = 0; i < 4; ++i) leaf1[i] = leaf3[i] = 0;
  }
  // Bit 18 of leaf-1 EDX announces the processor serial number.
  if (!(leaf1[3] & 0x40000)) {
    *out = "0";
    return false;
  }
  out->clear();
  AppendHex(out, leaf3[2], 8);
  AppendHex(out, leaf3[3], 8);
  AppendHex(out, leaf1[0], 8);
  return true;
}

// Returns true if either the descriptor or the media serial request succeeds. Geometry must
// succeed first, and its media kind stays in the record even when both later requests fail.
bool StorageQuery(DeviceIo& io, const std::u16string& path, DiskInfo* info) {
  *info = DiskInfo();
  info->device_path = path;
  std::unique_ptr<Device> device = io.Open(path, kAccessNone, kShareReadWrite);
  if (!device) return false;
  uint8_t geometry[kGeometryBytes] = {};
  uint32_t returned = 0;
  if (!device->Control(kIoctlDiskGetDriveGeometry, nullptr, 0, geometry, sizeof geometry,
                       &returned)) {
    return false;
  }
  info->media_kind = DecodeGeometryMediaType(geometry, sizeof geometry);

  bool found = false;
  std::vector<uint8_t> buffer(kQueryBuffer, 0);
  uint8_t query[kPropertyQueryBytes] = {};  // device property, standard query
  // One byte less than the buffer is offered, 40959 of 40960, so the last byte is left for a
  // terminating zero.
  if (device->Control(kIoctlStorageQueryProperty, query, sizeof query, buffer.data(),
                      uint32_t(kQueryBuffer - 1), &returned)) {
    buffer[kQueryBuffer - 1] = 0;
    DescriptorTexts texts = DecodeStorageDescriptor(buffer.data(), buffer.size());
    info->product = texts.product;
    info->serial = texts.serial;
    info->vendor = texts.vendor;
    info->revision = texts.revision;
    info->bus_type = texts.bus_type;
    found = true;
  }
  // Wiped so that no descriptor bytes are left to be read as part of the media serial.
  std::fill(buffer.begin(), buffer.end(), 0);
  if (device->Control(kIoctlStorageGetMediaSerialNumber, nullptr, 0, buffer.data(),
                      uint32_t(kQueryBuffer - 1), &returned)) {
    buffer[kQueryBuffer - 1] = 0;
    // Replaces the descriptor's serial; the other descriptor fields stay.
    info->serial = DecodeMediaSerial(buffer.data(), buffer.size());
    found = true;
  }
  return found;
}

bool SmartQueryWithMap(DeviceIo& io, int drive, DiskInfo* info) {
  *info = DiskInfo();
  info->device_path = PhysicalDrivePath(drive);
  std::unique_ptr<Device> device = io.Open(info->device_path, kAccessReadWrite, kShareReadWrite);
  if (!device) return false;
  uint8_t version[kGetVersionBytes] = {};
  uint32_t returned = 0;
  // An empty device map means failure here, which leaves the drive to PlainSmartQuery.
  if (!device->Control(kSmartGetVersion, nullptr, 0, version, sizeof version, &returned) ||
      version[kGetVersionDeviceMap] == 0) {
    return false;
  }
  uint8_t command = SmartIdentifyCommandFor(version[kGetVersionDeviceMap], drive);
  auto block = SmartCommand(command, uint8_t(drive), true);
  std::vector<uint8_t> reply(kSmartReplyBytes, 0);
  // Sends 32 bytes of the 33-byte block, whereas PlainSmartQuery sends them all.
  if (!device->Control(kSmartRcvDriveData, block.data(), 32, reply.data(), uint32_t(reply.size()),
                       &returned)) {
    return false;
  }
  TakeSmartIdentify(reply.data(), info);
  return true;
}

bool PlainSmartQuery(DeviceIo& io, int drive, DiskInfo* info) {
  *info = DiskInfo();
  info->device_path = PhysicalDrivePath(drive);
  std::unique_ptr<Device> device =
      io.Open(info->device_path, kAccessReadWrite, kShareReadWriteDelete);
  if (!device) return false;
  uint8_t version[kGetVersionBytes] = {};
  uint32_t returned = 0;
  if (!device->Control(kSmartGetVersion, nullptr, 0, version, sizeof version, &returned)) {
    return false;
  }
  // The drive number passed is 0 whatever the drive; the opened path alone selects the disk.
  auto block = SmartCommand(kIdentifyDevice, 0, false);
  std::vector<uint8_t> reply(kPlainSmartReply, 0);
  if (!device->Control(kSmartRcvDriveData, block.data(), uint32_t(block.size()), reply.data(),
                       uint32_t(reply.size()), &returned)) {
    return false;
  }
  TakeSmartIdentify(reply.data(), info);
  return true;
}

bool DiskSerial(DeviceIo& io, char16_t letter, std::string* out) {
  DiskInfo info;
  std::u16string volume = u"\\\\.\\";
  volume += letter;
  volume += u':';
  // Only a valid record counts here: a volume on fixed media without a serial does not end the
  // search, unlike a physical drive below.
  if (StorageQuery(io, volume, &info) && info.valid()) {
    *out = info.serial;
    return true;
  }
  for (int i = 0; i < 16; ++i) {
    // Latched across the three queries, because the next query clears the media kind that set it.
    // All three still run on a drive before the search ends.
    bool stop = false;
    using Query = bool (*)(DeviceIo&, int, DiskInfo*);
    const Query queries[] = {
        [](DeviceIo& d, int n, DiskInfo* r) { return StorageQuery(d, PhysicalDrivePath(n), r); },
        &SmartQueryWithMap, &PlainSmartQuery};
    for (Query query : queries) {
      bool found = query(io, i, &info);
      if (found && info.valid()) {
        *out = info.serial;
        return true;
      }
      // Checked whether or not the query succeeded, since geometry alone can show a fixed disk.
      if (info.media_kind == kFixedMedia) stop = true;
    }
    if (stop) break;  // a fixed disk without a usable serial ends the search
  }
  return false;
}

bool VolumeSerial(Volumes& volumes, char letter, std::string* out) {
  uint32_t serial = 0;
  std::string device = std::string("\\\\.\\") + letter + ":";
  std::string root = std::string(1, letter) + ":\\";
  if (!volumes.Serial(device, &serial) && !volumes.Serial(root, &serial)) return false;
  out->clear();
  AppendHex(out, serial, 8);
  return true;
}

// The first subkey whose NetCfgInstanceId matches the name, ignoring ASCII case, decides the
// answer; later subkeys are not read.
AdapterClass ClassifyAdapter(Registry& registry, const std::u16string& name) {
  std::vector<std::u16string> subkeys;
  if (!registry.SubKeys(kAdapterClassKey, &subkeys)) return AdapterClass::kUnclassified;
  for (const std::u16string& sub : subkeys) {
    std::u16string key = std::u16string(kAdapterClassKey) + u"\\" + sub;
    std::u16string id;
    if (!registry.ReadText(key, u"NetCfgInstanceId", &id) || !EqualsFoldAZ(id, name)) continue;
    uint32_t characteristics = 0;
    if (!registry.ReadDword(key, u"Characteristics", &characteristics)) {
      return AdapterClass::kUnclassified;
    }
    // Virtual is tested first, so 0x5, which has both bits, is virtual, while 0x84 is physical.
    if (characteristics & 0x1) return AdapterClass::kVirtual;
    if (characteristics & 0x4) return AdapterClass::kPhysical;
    return AdapterClass::kUnclassified;
  }
  return AdapterClass::kUnclassified;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) AppendHex(&text, b, 2);
  return text;
}

bool AdapterAddress(Adapters& adapters, Registry& registry, std::string* out) {
  std::vector<RawAdapter> list;
  if (!adapters.InfoList(&list)) return false;
  for (const RawAdapter& adapter : list) {
    if (ClassifyAdapter(registry, adapter.name) != AdapterClass::kPhysical) continue;
    *out = HexBytes(adapter.address);
    // Type 6 is Ethernet. Another physical type leaves its address in *out and the loop goes on,
    // so a later physical adapter overwrites it.
    if (adapter.type == 6) return true;
  }
  return false;
}

}  // namespace pvx::guid
