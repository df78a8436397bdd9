// The four probes of the readable hardware identifier: processor serial,
// disk serial, volume serial and adapter address. OS-free over the
// platform interfaces; each probe keeps no state and closes what it opens.
//
// Error convention: each probe returns true on success and writes its
// output only then (the adapter probe may leave an address on failure).
#pragma once

#include <string>

#include "identity/platform.h"

namespace pvx::guid {

// One disk probe's findings; valid when the media is fixed and the serial
// is not empty.
struct DiskInfo {
  std::u16string device_path;
  std::string serial, product, vendor, revision;
  int32_t media_kind = 0;
  int32_t bus_type = 0;

  bool valid() const;
};

// 24 upper-case hexadecimal digits; "0" and false without the processor
// serial number feature (or when CPUID cannot run).
bool ProcessorSerial(Cpu& cpu, std::string* out);

// The serial of the first valid disk found through the volume of `letter`
// and then physical drives 0 to 15.
bool DiskSerial(DeviceIo& io, char16_t letter, std::string* out);

// "\\.\PhysicalDrive<drive>", the device path of a physical drive.
std::u16string PhysicalDrivePath(int drive);

// The steps of DiskSerial, each on a cleared record; true when found.
bool StorageQuery(DeviceIo& io, const std::u16string& path, DiskInfo* info);
bool SmartQueryWithMap(DeviceIo& io, int drive, DiskInfo* info);
bool PlainSmartQuery(DeviceIo& io, int drive, DiskInfo* info);

// "%08X" of the serial of the volume of `letter`.
bool VolumeSerial(Volumes& volumes, char letter, std::string* out);

// What the adapter class registry says of an adapter name.
enum class AdapterClass { kUnclassified, kVirtual, kPhysical };
AdapterClass ClassifyAdapter(Registry& registry, const std::u16string& name);

// The address of the first physical Ethernet adapter; on failure *out
// holds the last physical adapter's address, or nothing.
bool AdapterAddress(Adapters& adapters, Registry& registry, std::string* out);

// "%02X" per byte.
std::string HexBytes(const std::vector<uint8_t>& bytes);

}  // namespace pvx::guid
