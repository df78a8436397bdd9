// The file, debugger and null devices.
#include "log/devices_file.h"

#include <cstring>
#include <new>
#include <string_view>

#include "base/number.h"
#include "log/clock.h"

namespace pvx::log {
namespace {

// Copies the text, at most `room` units, in one run; returns the units.
size_t CopyRun(char16_t* out, const char16_t* text, size_t room) {
  if (!text) return 0;
  size_t n = 0;
  // Four units per test of the room; nothing beyond the terminator is read.
  for (; n + 4 <= room; n += 4) {
    if (!text[n]) goto done;
    if (!text[n + 1]) {
      n += 1;
      goto done;
    }
    if (!text[n + 2]) {
      n += 2;
      goto done;
    }
    if (!text[n + 3]) {
      n += 3;
      goto done;
    }
  }
  while (n < room && text[n]) ++n;
done:
  std::memcpy(out, text, n * sizeof(char16_t));
  return n;
}

// Copies a short text (a tag) unit by unit, at most `room` units; returns
// the units. For a few units this beats finding the end and then copying.
size_t CopyShort(char16_t* out, const char16_t* text, size_t room) {
  size_t n = 0;
  if (text) {
    for (; n < room && text[n]; ++n) out[n] = text[n];
  }
  return n;
}

// Six decimal digits of a value below 1000000, as three pairs worked on
// side by side in the lanes of one integer: each lane's tens are
// lane * 103 >> 10 (exact below 100; what another lane shifts in is masked
// off), its ones the rest. The units go out in two stores.
void PutSix(char16_t* out, uint32_t value) {
  uint32_t high = value / 10000, low = value % 10000;
  uint32_t mid = low / 100, last = low % 100;
  // Pairs in 32-bit lanes: tens in each lane's low half, ones in its high.
  uint64_t pairs = high | uint64_t(mid) << 32;
  uint64_t tens = (pairs * 103 >> 10) & 0x0000000F0000000Full;
  uint64_t ones = pairs - tens * 10;
  uint64_t first = (tens | ones << 16) + 0x0030003000300030ull;
  uint32_t last_tens = last * 103 >> 10;
  uint32_t second = (last_tens | (last - last_tens * 10) << 16) + 0x00300030u;
  // The lowest bytes are the first unit.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "units as the file holds them");
  std::memcpy(out, &first, sizeof first);
  std::memcpy(out + 4, &second, sizeof second);
}

}  // namespace

Result CLOD_DebugOutput::Write(const LogRecord* record) {
  line_.Reset();
  char16_t time[64];
  size_t n = FormatLogTime(record->seconds, u"Y-m-d H:M:S ", time, 64);
  line_.Append(time, n * sizeof(char16_t));
  const char16_t* text = record->text ? record->text : u"";
  size_t t = 0;
  while (text[t]) ++t;
  line_.Append(text, t * sizeof(char16_t));
  static const char16_t kEnd[2] = {u'\n', 0};
  line_.Append(kEnd, sizeof kEnd);
  system_->DebugOutput(reinterpret_cast<const char16_t*>(line_.data()));
  return kOk;
}

size_t ExpandPathVariables(const char16_t* source, uint32_t process_id, int64_t now, char16_t* out,
                           size_t capacity) {
  size_t n = 0;
  auto put = [&](const char16_t* s, size_t len) {
    for (size_t i = 0; i < len && n < capacity - 1; ++i) out[n++] = s[i];
  };
  const char16_t* p = source;
  while (*p) {
    if (p[0] == u'$' && p[1] == u'{') {
      const char16_t* name = p + 2;
      const char16_t* close = name;
      while (*close && *close != u'}') ++close;
      if (*close == 0) {
        p += 2;  // an unclosed group: drop "${", copy the rest
        continue;
      }
      std::u16string_view variable(name, size_t(close - name));
      char16_t value[32];
      size_t vlen = 0;
      if (variable == u"PID") {
        vlen = PutDigits(value, process_id);
      } else if (variable == u"T") {
        vlen = FormatLogTime(now, u"YmdHMS", value, 32);
      } else if (variable == u"DATE") {
        vlen = FormatLogTime(now, u"Ymd", value, 32);
      } else if (variable == u"TIME") {
        vlen = FormatLogTime(now, u"HMS", value, 32);
      }
      put(value, vlen);
      p = close + 1;
      continue;
    }
    put(p, 1);
    ++p;
  }
  out[n] = 0;
  return n;
}

size_t LineBuilder::BuildInto(const LogRecord& record, char16_t* l) {
  // The last unit of a line buffer is never used: a line is at most 4095
  // units including its line feed.
  constexpr size_t kTextEnd = kLineCapacity - 2;  // text stops before 4094
  if (record.seconds != date_time_ || !date_valid_) {
    char16_t date[21];
    FormatLogTime(record.seconds, u"Y-m-d H:M:S.", date, 21);
    std::memcpy(date_, date, sizeof date_);
    date_time_ = record.seconds;
    date_valid_ = true;
    ++date_formats_;
  }
  std::memcpy(l, date_, sizeof date_);
  uint32_t us = record.microseconds;
  if (us > 999999) us %= 1000000;  // the clock never gives one
  PutSix(l + 20, us);
  if (!head_valid_ || record.level != head_level_ || record.process_id != head_pid_ ||
      record.thread_id != head_tid_) {
    uint32_t level = uint32_t(record.level < 0 ? -int64_t(record.level) : record.level) % 100;
    char16_t* h = head_;
    *h++ = u' ';
    PutFixedDecimal(h, level, 2);
    h += 2;
    *h++ = u' ';
    *h++ = u'[';
    h += PutDigits(h, record.process_id, 16);
    *h++ = u':';
    h += PutDigits(h, record.thread_id, 16);
    *h++ = u']';
    *h++ = u' ';
    *h++ = u'{';
    head_length_ = size_t(h - head_);
    head_level_ = record.level;
    head_pid_ = record.process_id;
    head_tid_ = record.thread_id;
    head_valid_ = true;
  }
  // The whole kept run whatever its length: a copy of fixed size, and the
  // line has room for it.
  std::memcpy(l + 26, head_, sizeof head_);
  size_t n = 26 + head_length_;
  // The tag leaves room for "} " and the line feed.
  n += CopyShort(l + n, record.tag, kTextEnd - 2 - n);
  l[n++] = u'}';
  l[n++] = u' ';
  size_t room = kTextEnd - n;
  size_t t;
  if (record.text_length != LogRecord::kUnknownLength) {
    t = record.text_length < room ? record.text_length : room;
    std::memcpy(l + n, record.text, t * sizeof(char16_t));
  } else {
    t = CopyRun(l + n, record.text, room);
  }
  n += t;
  // The last unit is read from the text, not back from the line: the copy
  // has only just stored it there, in wide stores a narrow load waits for.
  char16_t last = t ? record.text[t - 1] : u' ';
  if (last != u'\n') l[n++] = u'\n';
  return n;
}

CLOD_File::~CLOD_File() { Close(); }

Result CLOD_File::Open(const ILogOption* options) {
  const char16_t* given = options->GetString(u"path", u"");
  bool share = options->GetBool(u"share_read", true);
  bool async = options->GetBool(u"async", false);

  // A path cut to fit would name another file: a path that does not fit,
  // as given or once expanded, is refused like one that cannot be opened.
  // The variables at most multiply a path's length by 3.5 (${T}: 4 units
  // to 14), so the wide buffer never cuts what fits the path field.
  constexpr size_t kWide = kPathCapacity * 4;
  char16_t expanded[kWide];
  size_t n = 0;
  while (given[n] && n < kPathCapacity) ++n;
  std::u16string full(kPathCapacity, u' ');  // refused unless it is expanded
  if (n < kPathCapacity &&
      ExpandPathVariables(given, system_->ProcessId(), system_->WallSeconds(), expanded, kWide) <
          kPathCapacity) {
    full = system_->ExpandEnvironment(expanded, kEnvironmentCapacity);
  }
  if (n >= kPathCapacity || full.size() >= kPathCapacity) {
    LogTrace(u"日志文件路径过长: ", given);
    return ErrorAsResult(206);  // ERROR_FILENAME_EXCED_RANGE
  }

  uint32_t error = 0;
  std::unique_ptr<ILogFile> file(system_->OpenFile(full.c_str(), share, async, &error));
  if (!file) return ErrorAsResult(error ? error : 1);
  Close();
  std::memcpy(path_, full.c_str(), (full.size() + 1) * sizeof(char16_t));
  file_ = std::move(file);

  int32_t size = options->GetInt(u"buffer_size", 1000000);
  buffer_size_ = size > 0 ? uint32_t(size) : 0;
  buffered_ = 0;
  current_ = 0;
  buffers_[0].reset();
  buffers_[1].reset();
  synchronous_ = !async;
  if (buffer_size_ > 0) {
    // A size the memory cannot hold (the registry may ask for anything)
    // falls back to writing every line at once.
    buffers_[0].reset(new (std::nothrow) uint8_t[buffer_size_]);
    if (!synchronous_) buffers_[1].reset(new (std::nothrow) uint8_t[buffer_size_]);
    if (!buffers_[0] || (!synchronous_ && !buffers_[1])) {
      buffers_[0].reset();
      buffers_[1].reset();
      buffer_size_ = 0;
    }
  }
  if (file_->Size() == 0) {
    static const uint8_t kMark[2] = {0xFF, 0xFE};
    Buffered(kMark, 2);
  }
  return kOk;
}

Result CLOD_File::Close() {
  if (file_) {
    Flush();
    file_.reset();
  }
  return kOk;
}

Result CLOD_File::Write(const LogRecord* record) {
  // While the buffer has room for the longest line, the line is built in
  // place: the buffered writer would take it without a flush, and the copy
  // from the device's line is saved.
  constexpr uint32_t kLongest = kLineCapacity * sizeof(char16_t);
  bool in_place = buffered_ + uint64_t(kLongest) <= buffer_size_;
  // buffered_ is even: the mark and every line are whole code units.
  char16_t* out =
      in_place ? reinterpret_cast<char16_t*>(buffers_[current_].get() + buffered_) : line_.buffer();
  auto n = uint32_t(line_.BuildInto(*record, out) * sizeof(char16_t));
  if (!in_place) {
    Buffered(reinterpret_cast<const uint8_t*>(out), n);
  } else {
    if (buffered_ == 0) system_->RequestFlush();
    buffered_ += n;
  }
  return kOk;
}

Result CLOD_File::Flush() {
  Drain(true);
  return kOk;
}

Result CLOD_File::Reconfigure(const ILogOption* options) {
  Close();
  return Open(options);
}

void CLOD_File::Buffered(const uint8_t* bytes, uint32_t n) {
  if (buffered_ + uint64_t(n) >= buffer_size_) Drain(false);
  if (n >= buffer_size_) {
    WriteNow(bytes, n);
    return;
  }
  // The first bytes of a fresh buffer arm the flush timer: lines must not
  // wait in memory for a buffer that may never fill.
  if (buffered_ == 0) system_->RequestFlush();
  std::memcpy(buffers_[current_].get() + buffered_, bytes, n);
  buffered_ += n;
}

void CLOD_File::Drain(bool wait) {
  if (buffered_ > 0) {
    if (!synchronous_ && file_) file_->WaitIdle();  // the other buffer is free again
    uint32_t n = buffered_;
    buffered_ = 0;
    const uint8_t* data = buffers_[current_].get();
    if (!synchronous_) current_ ^= 1;
    uint32_t error = 0;
    if (!file_) {
      LogTraceNumber(u"写文件失败", 6);  // no file: ERROR_INVALID_HANDLE
    } else if (!file_->Write(data, n, &error)) {
      LogTraceNumber(u"写文件失败", error);
    }
  }
  if (wait && !synchronous_ && file_) file_->WaitIdle();
}

void CLOD_File::WriteNow(const uint8_t* bytes, uint32_t n) {
  uint32_t error = 0;
  if (!file_) {
    LogTraceNumber(u"写文件失败", 6);
    return;
  }
  if (!synchronous_) file_->WaitIdle();
  if (!file_->Write(bytes, n, &error)) LogTraceNumber(u"写文件失败", error);
  // The bytes are the device's line, reused by the next record.
  if (!synchronous_) file_->WaitIdle();
}

}  // namespace pvx::log
