// The byte layouts of the disk device replies and requests the probes and
// collectors use, and the pure decoding of them: ATA IDENTIFY words, the
// SMART command block and its reply, the storage device descriptor, the
// media serial reply, the drive geometry, the SCSI miniport identify
// request, and the two serial text decodings. OS-free: every function
// reads only within the buffer it is given.
//
// Error convention: decoders return empty text (or false) for what they
// cannot read; nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvx::guid {

// Values of the system's MEDIA_TYPE enumeration that matter here.
inline constexpr int32_t kRemovableMedia = 11;
inline constexpr int32_t kFixedMedia = 12;

// Device control codes.
inline constexpr uint32_t kIoctlDiskGetDriveGeometry = 0x70000;
inline constexpr uint32_t kIoctlStorageQueryProperty = 0x2D1400;
inline constexpr uint32_t kIoctlStorageGetMediaSerialNumber = 0x2D0C10;
inline constexpr uint32_t kSmartGetVersion = 0x74080;
inline constexpr uint32_t kSmartRcvDriveData = 0x7C088;
inline constexpr uint32_t kIoctlScsiMiniport = 0x4D008;
inline constexpr uint32_t kIoctlScsiMiniportIdentify = 0x1B0501;

// ATA commands.
inline constexpr uint8_t kIdentifyDevice = 0xEC;
inline constexpr uint8_t kIdentifyPacketDevice = 0xA1;

// Sizes and offsets of the system structures (packed, little-endian).
inline constexpr size_t kIdentifyBytes = 512;      // 256 words
inline constexpr size_t kSmartCommandBytes = 33;   // SENDCMDINPARAMS with its 1-byte buffer
inline constexpr size_t kSmartReplyBytes = 528;    // SENDCMDOUTPARAMS + 512
inline constexpr size_t kSmartReplyIdentify = 16;  // IDENTIFY data in the reply
inline constexpr size_t kGetVersionBytes = 24;     // GETVERSIONINPARAMS
inline constexpr size_t kGetVersionDeviceMap = 3;  // bIDEDeviceMap
inline constexpr size_t kGeometryBytes = 24;       // DISK_GEOMETRY
inline constexpr size_t kGeometryMediaType = 8;
inline constexpr size_t kPropertyQueryBytes = 12;  // STORAGE_PROPERTY_QUERY
inline constexpr size_t kMediaSerialData = 16;     // MEDIA_SERIAL_NUMBER_DATA's serial bytes
inline constexpr size_t kScsiRequestBytes = 557;   // SRB_IO_CONTROL + SENDCMDOUTPARAMS + 512 + 1
inline constexpr size_t kScsiRequestSent = 60;
inline constexpr size_t kScsiSmartBlock = 28;  // SENDCMDINPARAMS / OUTPARAMS after the header
inline constexpr size_t kScsiReplyIdentify = 44;

// Little-endian reads within a buffer; 0 when out of range.
uint32_t ReadU32(const uint8_t* data, size_t size, size_t offset);
uint16_t IdentifyWord(const uint8_t* identify, int word);

// The two ways texts are read from IDENTIFY word ranges (first to last
// word inclusive, high byte of each word first).
enum class IdentifyText {
  // Up to the first zero byte, trailing white space removed (never the
  // first character): the hardware identifier's probes.
  kTrimWhiteSpace,
  // Every byte as it comes, zeros included, then trailing spaces only
  // removed: the identity collectors, whose hashes depend on it.
  kKeepZerosTrimSpaces,
};
std::string ReadIdentifyString(const uint8_t* identify, int first_word, int last_word,
                               IdentifyText form);

// A SMART command block (33 bytes, all zero but what is set here). With
// `addressed` the buffer size is 512, the sector count 1 and the drive/head
// register 0xA0 plus 0x10 for odd drives, and the drive number is set;
// without it only the command register is set.
std::array<uint8_t, kSmartCommandBytes> SmartCommand(uint8_t command, uint8_t drive,
                                                     bool addressed);

// The command a SMART scan sends drive `drive` given the device map byte.
uint8_t SmartIdentifyCommandFor(uint8_t device_map, int drive);

// The SCSI miniport identify request for drive 0 or 1 (557 bytes; the
// first 60 are sent).
std::vector<uint8_t> ScsiIdentifyRequest(uint8_t drive);

// The texts and bus type of a STORAGE_DEVICE_DESCRIPTOR reply. Offsets of
// 0 or outside the reply leave their text empty; texts end at a zero byte
// or at the end of the reply.
struct DescriptorTexts {
  std::string vendor, product, revision, serial;
  uint32_t serial_offset = 0;
  int32_t bus_type = 0;
};
DescriptorTexts DecodeStorageDescriptor(const uint8_t* reply, size_t size);

// The serial text of a MEDIA_SERIAL_NUMBER_DATA reply (offset 16, to the
// first zero byte or the end).
std::string DecodeMediaSerial(const uint8_t* reply, size_t size);

// The media type of a DISK_GEOMETRY reply.
int32_t DecodeGeometryMediaType(const uint8_t* reply, size_t size);

// The hexadecimal-or-plain serial decoding of descriptor texts: reads from
// `offset` in `text` (0 or less gives empty text), at most 255 characters,
// optionally swapping each pair, trimmed of white space at both ends.
std::string DecodeDeviceSerial(const std::string& text, int offset, bool swap);

// The decoding of a disk serial reported as hexadecimal text of its
// byte-swapped bytes; other texts come back unchanged.
std::string DecodeSerialText(const std::string& text);

// The collectors' serial filter: strips trailing "20" pairs; false when
// nothing is left (or the serial was empty).
bool FilterSerial(std::string* serial);

}  // namespace pvx::guid
