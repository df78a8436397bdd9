// The log viewer's reading of the pipe stream: a connection header, then
// length-prefixed record messages, fed in whatever pieces the pipe gives.
// OS-free.
//
// Error convention: Feed returns false once the stream is malformed (a
// wrong header or a length that disagrees with its fields); the decoder
// then takes nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/record.h"

namespace pvx::log::viewer {

struct DecodedRecord {
  uint64_t sequence = 0;
  int64_t seconds = 0;
  uint32_t microseconds = 0;
  uint32_t thread_id = 0;
  int32_t level = 0;
  uint32_t depth = 0;
  std::u16string tag, text, source;
};

class StreamDecoder {
 public:
  bool Feed(const uint8_t* data, size_t n);
  bool has_header() const { return has_header_; }
  uint32_t process_id() const { return process_id_; }
  bool failed() const { return failed_; }
  // The records completed so far, oldest first; they are handed over once.
  std::vector<DecodedRecord> TakeRecords();

 private:
  bool Parse();

  std::vector<uint8_t> pending_;
  std::vector<DecodedRecord> records_;
  bool has_header_ = false;
  bool failed_ = false;
  uint32_t process_id_ = 0;
};

// The text of an outdated-viewer notice (with or without the process id in
// front); false when the bytes are not one.
bool ReadOutdatedNotice(const uint8_t* data, size_t n, std::u16string* text);

// The record as the log file shows it: time (UTC+8) with microseconds,
// level, [pid:tid], {tag} and text, without the final line feed.
std::u16string FormatRecordLine(uint32_t process_id, const DecodedRecord& record);

}  // namespace pvx::log::viewer
