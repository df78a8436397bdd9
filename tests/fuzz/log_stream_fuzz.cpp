// The viewer's pipe stream: any bytes, fed whole or in any pieces, decode
// to the same records and the same verdict as a reference decoder that
// reads the whole stream at once; decoded records encode back (through the
// pipe device's own encoder) to a stream that decodes to them again; the
// outdated-viewer notice is recognised in both its forms.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log/devices_viewer.h"
#include "log/viewer/stream_decoder.h"

namespace {

using pvx::log::viewer::DecodedRecord;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;  // little-endian host
}

struct Verdict {
  bool failed = false;
  bool header = false;
  uint32_t pid = 0;
  std::vector<DecodedRecord> records;
};

Verdict Reference(const std::vector<uint8_t>& b) {
  Verdict v;
  if (b.size() < 12) return v;
  if (Le32(b, 0) != 2 || Le32(b, 4) != 4) {
    v.failed = true;
    return v;
  }
  v.header = true;
  v.pid = Le32(b, 8);
  size_t at = 12;
  while (b.size() - at >= 4) {
    uint64_t length = Le32(b, at);
    if (length < 44) {
      v.failed = true;
      return v;
    }
    if (b.size() - at - 4 < length) break;
    size_t end = at + 4 + size_t(length), f = at + 4;
    DecodedRecord r;
    std::memcpy(&r.sequence, &b[f], 8);
    std::memcpy(&r.seconds, &b[f + 8], 8);
    std::memcpy(&r.microseconds, &b[f + 16], 4);
    std::memcpy(&r.thread_id, &b[f + 20], 4);
    std::memcpy(&r.level, &b[f + 24], 4);
    std::memcpy(&r.depth, &b[f + 28], 4);
    f += 32;
    std::u16string* fields[] = {&r.tag, &r.text, &r.source};
    for (std::u16string* field : fields) {
      if (end - f < 4) {
        v.failed = true;
        return v;
      }
      uint32_t bytes = Le32(b, f);
      f += 4;
      if (bytes % 2 != 0 || bytes > end - f) {
        v.failed = true;
        return v;
      }
      field->resize(bytes / 2);
      std::memcpy(field->data(), &b[f], bytes);
      f += bytes;
    }
    if (f != end) {
      v.failed = true;
      return v;
    }
    v.records.push_back(r);
    at = end;
  }
  return v;
}

bool Same(const DecodedRecord& a, const DecodedRecord& b) {
  return a.sequence == b.sequence && a.seconds == b.seconds && a.microseconds == b.microseconds &&
         a.thread_id == b.thread_id && a.level == b.level && a.depth == b.depth && a.tag == b.tag &&
         a.text == b.text && a.source == b.source;
}

void Expect(const Verdict& want, pvx::log::viewer::StreamDecoder& d,
            const std::vector<DecodedRecord>& got) {
  if (d.failed() != want.failed || d.has_header() != want.header) abort();
  if (want.header && d.process_id() != want.pid) abort();
  if (got.size() != want.records.size()) abort();
  for (size_t i = 0; i < got.size(); ++i) {
    if (!Same(got[i], want.records[i])) abort();
  }
}

bool HasZero(const std::u16string& s) { return s.find(u'\0') != std::u16string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte sets the piece sizes; the rest is the stream.
  uint8_t pieces = data[0];
  std::vector<uint8_t> stream(data + 1, data + size);
  // Streams of well-formed messages are rare by chance: half the inputs
  // get a header in front.
  if (pieces & 0x80) {
    static const uint8_t kHeader[8] = {2, 0, 0, 0, 4, 0, 0, 0};
    stream.insert(stream.begin(), kHeader, kHeader + 8);
  }
  Verdict want = Reference(stream);

  pvx::log::viewer::StreamDecoder whole;
  whole.Feed(stream.data(), stream.size());
  Expect(want, whole, whole.TakeRecords());

  pvx::log::viewer::StreamDecoder split;
  std::vector<DecodedRecord> got;
  size_t step = (pieces & 0x7F) % 17 + 1;
  for (size_t at = 0; at < stream.size();) {
    size_t n = std::min(step, stream.size() - at);
    std::vector<uint8_t> piece(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + n));
    split.Feed(piece.data(), piece.size());
    for (auto& r : split.TakeRecords()) got.push_back(std::move(r));
    at += n;
    step = step * 5 % 23 + 1;
  }
  Expect(want, split, got);

  // Encode the decoded records again and decode them.
  pvx::log::GrowBuffer encoded;
  pvx::log::AppendConnectionHeader(&encoded, want.pid);
  std::vector<DecodedRecord> sent;
  for (const DecodedRecord& r : want.records) {
    if (HasZero(r.tag) || HasZero(r.text) || HasZero(r.source)) continue;
    pvx::log::LogRecord lr{};
    lr.sequence = r.sequence;
    lr.seconds = r.seconds;
    lr.microseconds = r.microseconds;
    lr.thread_id = r.thread_id;
    lr.level = r.level;
    lr.depth = r.depth;
    lr.tag = r.tag.c_str();
    lr.text = r.text.c_str();
    lr.source = r.source.c_str();
    pvx::log::AppendRecordMessage(&encoded, lr);
    sent.push_back(r);
    (void)pvx::log::viewer::FormatRecordLine(want.pid, r);
  }
  pvx::log::viewer::StreamDecoder again;
  if (!again.Feed(encoded.data(), encoded.length())) abort();
  std::vector<DecodedRecord> back = again.TakeRecords();
  if (back.size() != sent.size()) abort();
  for (size_t i = 0; i < back.size(); ++i) {
    if (!Same(back[i], sent[i])) abort();
  }

  // The notice, in both forms, and the raw bytes read as one.
  std::u16string text;
  (void)pvx::log::viewer::ReadOutdatedNotice(stream.data(), stream.size(), &text);
  for (bool with_pid : {false, true}) {
    pvx::log::GrowBuffer notice;
    pvx::log::AppendOutdatedNotice(&notice, with_pid, want.pid);
    text.clear();
    if (!pvx::log::viewer::ReadOutdatedNotice(notice.data(), notice.length(), &text) ||
        text != pvx::log::kOutdatedViewerText)
      abort();
  }
  return 0;
}
