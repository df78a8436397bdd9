// The log record, the interface through which the controller drives an
// output device, the device base with its reference count, and the small
// growable byte buffer that devices build their output in. OS-free.
//
// Error convention: device operations return 32-bit result codes (0 is
// success); the controller does not examine them. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx::log {

using Result = uint32_t;

// Result codes of the library. Win32 errors travel as HRESULTs (0x8007xxxx).
inline constexpr Result kOk = 0;
inline constexpr Result kNoSection = 0x810D0001;
inline constexpr Result kNotInitialized = 0x810D0003;
inline constexpr Result kDestroying = 0x810D0004;
inline constexpr Result kAlreadyInitialized = 0x810D0005;
inline constexpr Result kDuplicateName = 0x810D0006;
inline constexpr Result kNoSuchDevice = 0x810D0007;
inline constexpr Result kTableFull = 0x810D0008;
inline constexpr Result kNotConstructed = 0x810D0009;
inline constexpr Result kNoConfigKey = 0x810D000A;

// A Win32 error number in HRESULT form.
constexpr Result ErrorAsResult(uint32_t error) {
  return error == 0 ? kOk : (0x80070000u | (error & 0xFFFFu));
}

// One log statement; lives on the caller's stack for one call.
struct LogRecord {
  uint64_t sequence;
  int64_t seconds;        // since 1970-01-01 00:00 UTC
  uint32_t microseconds;  // 0 to 999999
  int32_t level;
  const char16_t* tag;  // items separated by ';'
  const char16_t* text;
  uint32_t thread_id;
  uint32_t process_id;
  uint32_t depth;
  const char16_t* source;
  // Behind the fixed fields: the units of `text` before its zero when its
  // maker knows them (the file device then copies the text without
  // scanning it), kUnknownLength otherwise.
  static constexpr size_t kUnknownLength = SIZE_MAX;
  size_t text_length = kUnknownLength;
};

class ILogOption;

// An output device. The slot order is fixed: callers depend on it.
class ILogOutputDevice {
 public:
  virtual Result Open(const ILogOption* options) = 0;
  virtual Result Close() = 0;
  virtual Result Write(const LogRecord* record) = 0;
  virtual Result Flush() = 0;
  virtual Result Reconfigure(const ILogOption* options) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual ~ILogOutputDevice() = default;
};

// Reference counting for devices; the count starts at 0 and the device
// destroys itself when Release brings it back to 0. Plain counter: every
// call arrives under the controller's lock. Flush does nothing unless the
// device buffers (the file device does).
class CLogOutputDeviceBase : public ILogOutputDevice {
 public:
  void AddRef() override { ++references_; }
  void Release() override {
    if (--references_ == 0) delete this;
  }
  uint32_t references() const { return references_; }
  // A device that hands each record on as it is written holds nothing back.
  Result Flush() override { return kOk; }

 private:
  uint32_t references_ = 0;
};

// Bytes with 256 of inner storage, doubling onto the heap when they grow.
class GrowBuffer {
 public:
  static constexpr size_t kInner = 256;

  GrowBuffer() = default;
  ~GrowBuffer();
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // Copies n bytes behind the content, growing the storage when needed.
  void Append(const void* bytes, size_t n);
  void Reset() { length_ = 0; }

  const uint8_t* data() const { return data_; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool on_heap() const { return data_ != inner_; }

 private:
  uint8_t inner_[kInner] = {};
  uint8_t* data_ = inner_;
  size_t capacity_ = kInner;
  size_t length_ = 0;
};

}  // namespace pvx::log
