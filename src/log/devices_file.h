// The file, debugger and null output devices, the line layout of the log
// file and the path variables of its name. OS-free: the file itself and the
// debugger are reached through ILogSystem.
//
// Error convention: Open returns 0 or the file's error as an HRESULT; every
// other operation returns 0. Write failures are traced and their bytes
// dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "log/options_filters.h"
#include "log/record.h"
#include "log/system.h"

namespace pvx::log {

class CLOD_Null final : public CLogOutputDeviceBase {
 public:
  Result Open(const ILogOption*) override { return kOk; }
  Result Close() override { return kOk; }
  Result Write(const LogRecord*) override { return kOk; }
  Result Reconfigure(const ILogOption*) override { return kOk; }
};

// Sends "Y-m-d H:M:S " + text + line feed to the debugger per record.
class CLOD_DebugOutput final : public CLogOutputDeviceBase {
 public:
  explicit CLOD_DebugOutput(ILogSystem* system) : system_(system) {}
  Result Open(const ILogOption*) override { return kOk; }
  Result Close() override { return kOk; }
  Result Write(const LogRecord* record) override;
  Result Reconfigure(const ILogOption*) override { return kOk; }

 private:
  ILogSystem* system_;
  GrowBuffer line_;
};

inline constexpr size_t kLineCapacity = 4096;
inline constexpr size_t kPathCapacity = 260;
// The longest text environment references expand to.
inline constexpr size_t kEnvironmentCapacity = 32768;

// Replaces ${PID}, ${T}, ${DATE} and ${TIME} (UTC+8 at `now`); other
// groups are removed; "${" without a later "}" is dropped. Output is cut at
// capacity - 1 units and zero-terminated; returns its length.
size_t ExpandPathVariables(const char16_t* source, uint32_t process_id, int64_t now, char16_t* out,
                           size_t capacity);

// Builds file lines. What stays the same between records is kept ready:
// the date (formatted only when the record's second changes) and the run
// " level [pid:tid] {" (rebuilt only when one of them changes), so that a
// line costs two fixed copies, six digits, the tag and the text.
class LineBuilder {
 public:
  // Writes the line of `record` (no terminator) into `out`, which has room
  // for kLineCapacity units; returns its length (at most kLineCapacity - 1).
  size_t BuildInto(const LogRecord& record, char16_t* out);
  // The line in the builder's own buffer; `*length` code units.
  const char16_t* Build(const LogRecord& record, size_t* length) {
    *length = BuildInto(record, line_);
    return line_;
  }
  // How many times the date was formatted (the cost the cache saves).
  uint32_t date_formats() const { return date_formats_; }
  // The builder's own line buffer (kLineCapacity units).
  char16_t* buffer() { return line_; }

 private:
  char16_t line_[kLineCapacity] = {};
  char16_t date_[20] = {};  // "Y-m-d H:M:S." of date_time_
  int64_t date_time_ = 0;
  bool date_valid_ = false;
  char16_t head_[32] = {};  // " level [pid:tid] {" of the fields below
  size_t head_length_ = 0;
  int32_t head_level_ = 0;
  uint32_t head_pid_ = 0, head_tid_ = 0;
  bool head_valid_ = false;
  uint32_t date_formats_ = 0;
};

// Appends lines to a UTF-16LE file through a write buffer (1000000 bytes
// unless "buffer_size" says otherwise); a buffer that starts to fill asks
// the system for a flush within a second, so that lines are not kept in
// memory for a buffer that may never fill. In "async" mode the file is written
// with overlapped writes from two buffers: a buffer is refilled only after
// its previous write completed, and Flush and Close wait for every pending
// write.
class CLOD_File final : public CLogOutputDeviceBase {
 public:
  explicit CLOD_File(ILogSystem* system) : system_(system) {}
  ~CLOD_File() override;

  Result Open(const ILogOption* options) override;
  Result Close() override;
  Result Write(const LogRecord* record) override;
  Result Flush() override;
  Result Reconfigure(const ILogOption* options) override;

  const char16_t* path() const { return path_; }
  bool synchronous() const { return synchronous_; }
  uint32_t buffer_size() const { return buffer_size_; }
  uint32_t buffered() const { return buffered_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  void Buffered(const uint8_t* bytes, uint32_t n);
  // Hands the filled buffer to the file (and switches buffers when async).
  void Drain(bool wait);
  void WriteNow(const uint8_t* bytes, uint32_t n);

  ILogSystem* system_;
  char16_t path_[kPathCapacity] = {};
  bool synchronous_ = true;
  std::unique_ptr<ILogFile> file_;
  std::unique_ptr<uint8_t[]> buffers_[2];
  int current_ = 0;
  uint32_t buffer_size_ = 0;
  uint32_t buffered_ = 0;
  LineBuilder line_;
};

}  // namespace pvx::log
