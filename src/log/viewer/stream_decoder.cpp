// Pipe stream decoding for the log viewer.
#include "log/viewer/stream_decoder.h"

#include "log/devices_file.h"

namespace pvx::log::viewer {
namespace {

// Rebuilds log records from a byte stream that may be cut anywhere. Feed appends each piece to the
// pending bytes and Parse consumes the header once, then every complete message, leaving a partial
// one for the next call. Finished records wait until TakeRecords, and a malformed stream stops the
// decoder for good. ReadOutdatedNotice handles the one message that lacks the stream header, and
// FormatRecordLine renders a record through the log file's own line builder.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

std::u16string Text(const uint8_t* p, uint32_t bytes) {
  std::u16string s(bytes / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  return s;
}

// Reads a length-prefixed text at p[*at], within `end`.
bool Field(const uint8_t* p, size_t end, size_t* at, std::u16string* out) {
  if (*at + 4 > end) return false;
  uint32_t bytes = U32(p + *at);
  *at += 4;
  // Comparing with the bytes left, rather than adding `bytes` to the position, keeps a huge length
  // from overflowing. An odd length can't hold whole UTF-16 units.
  if (bytes % 2 || bytes > end - *at) return false;
  *out = Text(p + *at, bytes);
  *at += bytes;
  return true;
}

}  // namespace

bool StreamDecoder::Feed(const uint8_t* data, size_t n) {
  if (failed_) return false;
  pending_.insert(pending_.end(), data, data + n);
  if (!Parse()) failed_ = true;
  return !failed_;
}

bool StreamDecoder::Parse() {
  size_t at = 0;
  const uint8_t* p = pending_.data();
  size_t size = pending_.size();
  if (!has_header_) {
    // Too few bytes is not an error: nothing is consumed and the next Feed tries again.
    if (size < 12) return true;
    if (U32(p) != 2 || U32(p + 4) != 4) return false;
    process_id_ = U32(p + 8);
    has_header_ = true;
    at = 12;
  }
  while (size - at >= 4) {
    uint32_t length = U32(p + at);
    // 44 is the smallest message: 32 bytes of fixed fields plus three 4-byte text lengths, all
    // texts empty.
    if (length < 44) return false;
    // The length prefix stays pending along with the partial body, so the next call reads the
    // message from its start.
    if (size - at - 4 < length) break;
    size_t start = at + 4, end = start + length, f = start;
    DecodedRecord r;
    r.sequence = U64(p + f);
    r.seconds = int64_t(U64(p + f + 8));
    r.microseconds = U32(p + f + 16);
    r.thread_id = U32(p + f + 20);
    r.level = int32_t(U32(p + f + 24));
    r.depth = U32(p + f + 28);
    f += 32;
    // The three texts must end exactly at the message's end; leftover bytes mean the length and
    // the fields disagree.
    if (!Field(p, end, &f, &r.tag) || !Field(p, end, &f, &r.text) ||
        !Field(p, end, &f, &r.source) || f != end) {
      return false;
    }
    records_.push_back(std::move(r));
    at = end;
  }
  pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(at));
  return true;
}

std::vector<DecodedRecord> StreamDecoder::TakeRecords() {
  std::vector<DecodedRecord> out;
  out.swap(records_);
  return out;
}

bool ReadOutdatedNotice(const uint8_t* data, size_t n, std::u16string* text) {
  // The layout with a process id in front is tried first, then the one without; each candidate
  // must match through to the last byte.
  for (size_t start : {size_t(4), size_t(0)}) {
    size_t at = start + 24;
    if (n < at + 8) continue;
    bool zeros = true;
    for (size_t i = start; i < start + 24; ++i) zeros = zeros && data[i] == 0;
    if (!zeros || U32(data + at) != 64) continue;
    at += 4;
    std::u16string tag;
    if (!Field(data, n, &at, &tag) || tag != u"error") continue;
    if (Field(data, n, &at, text) && at == n) return true;
  }
  return false;
}

std::u16string FormatRecordLine(uint32_t process_id, const DecodedRecord& record) {
  // The LogRecord only borrows the strings of `record`, and the built line is copied before the
  // builder goes away.
  LogRecord r{};
  r.sequence = record.sequence;
  r.seconds = record.seconds;
  r.microseconds = record.microseconds;
  r.level = record.level;
  r.tag = record.tag.c_str();
  r.text = record.text.c_str();
  r.thread_id = record.thread_id;
  r.process_id = process_id;
  r.depth = record.depth;
  r.source = record.source.c_str();
  LineBuilder builder;
  size_t n = 0;
  const char16_t* line = builder.Build(r, &n);
  std::u16string s(line, n);
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r')) s.pop_back();
  return s;
}

}  // namespace pvx::log::viewer
