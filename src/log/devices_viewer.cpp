// The pipe and shared-memory devices.
#include "log/devices_viewer.h"

#include <cstring>

#include "base/number.h"
#include "log/clock.h"

namespace pvx::log {
namespace {

// Shifts rather than a memory copy fix the order as little-endian on any machine.
void Put32(GrowBuffer* out, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out->Append(b, 4);
}

void Put64(GrowBuffer* out, uint64_t v) {
  Put32(out, uint32_t(v));
  Put32(out, uint32_t(v >> 32));
}

// A null text counts as empty, and PutText with zero units never touches the pointer.
size_t Units(const char16_t* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// UTF-16LE bytes of a text, whatever the machine's byte order.
void PutText(GrowBuffer* out, const char16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b[2] = {uint8_t(s[i]), uint8_t(s[i] >> 8)};
    out->Append(b, 2);
  }
}

void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t Load32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
  // into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Sent once per connection, in the same write as the first record.
void AppendConnectionHeader(GrowBuffer* out, uint32_t process_id) {
  Put32(out, 2);
  Put32(out, 4);
  Put32(out, process_id);
}

void AppendRecordMessage(GrowBuffer* out, const LogRecord& r) {
  size_t tag = Units(r.tag), text = Units(r.text), source = Units(r.source);
  // The length leaves out its own four bytes. The 44 are two 64-bit fields, four 32-bit fields and
  // the three text lengths: 16 + 16 + 12. Tag "ab", text "hi" and an empty source give 44 + 8 =
  // 52.
  Put32(out, uint32_t(44 + 2 * (tag + text + source)));
  Put64(out, r.sequence);
  Put64(out, uint64_t(r.seconds));
  Put32(out, r.microseconds);
  Put32(out, r.thread_id);
  Put32(out, uint32_t(r.level));
  Put32(out, r.depth);
  // Text lengths are in bytes, and no terminator follows the text.
  Put32(out, uint32_t(2 * tag));
  PutText(out, r.tag, tag);
  Put32(out, uint32_t(2 * text));
  PutText(out, r.text, text);
  Put32(out, uint32_t(2 * source));
  PutText(out, r.source, source);
}

void AppendOutdatedNotice(GrowBuffer* out, bool with_process_id, uint32_t process_id) {
  if (with_process_id) Put32(out, process_id);
  static const uint8_t kZeros[24] = {};
  out->Append(kZeros, sizeof kZeros);
  Put32(out, 64);
  // Byte length of "error": five units of two bytes.
  Put32(out, 10);
  PutText(out, u"error", 5);
  size_t n = Units(kOutdatedViewerText);
  Put32(out, uint32_t(2 * n));
  PutText(out, kOutdatedViewerText, n);
}

bool PipeNameAcceptable(const std::u16string& name) {
  return name.find_first_of(u"\\/:") == std::u16string::npos &&
         name.find(u"..") == std::u16string::npos;
}

Result CLOD_Pipe::SetName(const std::u16string& name) {
  name_ = name;
  refused_ = !PipeNameAcceptable(name_);
  if (!refused_) return kOk;
  LogTrace(u"管道名称无效，管道设备不工作: ", name_.c_str());
  return ErrorAsResult(123);  // ERROR_INVALID_NAME
}

Result CLOD_Pipe::Open(const ILogOption* options) {
  Close();
  notify_old_ = options->GetBool(u"notify_old", false);
  notified_ = false;
  return SetName(options->GetString(u"name", kDefaultPipeName));
}

Result CLOD_Pipe::Close() {
  pipe_.reset();
  return kOk;
}

Result CLOD_Pipe::Write(const LogRecord* record) {
  if (notify_old_ && notified_) return 1;
  if (refused_) return kOk;
  bool fresh = false;
  if (!pipe_) {
    int64_t now = system_->WallSeconds();
    if (now < last_attempt_ + 10) return kOk;
    last_attempt_ = now;
    std::u16string full = std::u16string(kPipePrefix) + name_;
    if (full.size() > 1023) full.resize(1023);
    uint32_t error = 0;
    pipe_.reset(system_->ConnectPipe(full.c_str(), &error));
    if (!pipe_) {
      LogTraceNumber(u"管道打开失败:", error);
      return kOk;
    }
    fresh = true;
  }
  message_.Reset();
  if (notify_old_) {
    AppendOutdatedNotice(&message_, fresh, record->process_id);
    pipe_->Write(message_.data(), uint32_t(message_.length()));
    notified_ = true;
    Close();
    return kOk;
  }
  if (fresh) AppendConnectionHeader(&message_, record->process_id);
  AppendRecordMessage(&message_, *record);
  if (!pipe_->Write(message_.data(), uint32_t(message_.length()))) Close();
  return kOk;
}

Result CLOD_Pipe::Reconfigure(const ILogOption* options) {
  std::u16string name = options->GetString(u"name", name_.c_str());
  if (name == name_) return kOk;
  Close();
  return SetName(name);
}

void InitRing(uint8_t* ring) {
  Store32(ring + 0, kRingBytes);
  Store32(ring + 4, kRingSlots);
  Store32(ring + 8, kRingSlotBytes);
  // Read index at 12 and write index at 16; equal indices mean an empty ring.
  Store32(ring + 12, 0);
  Store32(ring + 16, 0);
}

void RingWrite(uint8_t* ring, const LogRecord& r) {
  // The indices live in shared memory, so the remainder keeps the slot inside the ring whatever
  // they hold.
  uint32_t read = Load32(ring + 12) % kRingSlots;
  uint32_t write = Load32(ring + 16) % kRingSlots;
  uint8_t* slot = ring + kRingHeaderBytes + kRingSlotBytes * write;
  uint64_t seconds = uint64_t(r.seconds);
  Store32(slot + 0, uint32_t(seconds));
  Store32(slot + 4, uint32_t(seconds >> 32));
  Store32(slot + 8, r.microseconds / 1000);
  Store32(slot + 12, r.thread_id);
  size_t n = Units(r.text);
  if (n > kRingTextUnits) n = kRingTextUnits;
  // Clears what a longer earlier text left behind in this slot.
  std::memset(slot + 16, 0, kRingSlotBytes - 16);
  for (size_t i = 0; i < n; ++i) {
    slot[16 + 2 * i] = uint8_t(r.text[i]);
    slot[17 + 2 * i] = uint8_t(r.text[i] >> 8);
  }
  uint32_t next = (write + 1) % kRingSlots;
  // One slot stays unused so that full and empty differ. When the write index would catch up with
  // the read index, the oldest record is given up by moving the read index on.
  if (next == read) Store32(ring + 12, (read + 1) % kRingSlots);
  Store32(ring + 16, next);
}

std::u16string CLOD_ShareMemory::SectionName(const ILogOption* options) {
  std::u16string name = options->GetString(u"nameprefix", kDefaultRingPrefix);
  AppendUnsigned(&name, system_->ProcessId());
  if (name.size() > 255) name.resize(255);
  return name;
}

Result CLOD_ShareMemory::OpenSection() {
  Result result = kOk;
  section_.reset(system_->OpenSection(name_.c_str(), kRingBytes, &result));
  // A failure that reports no code still has to return something other than success.
  if (!section_) return result ? result : kNoSection;
  // The header is written even when a reader keeps the mutex: readers
  // depend on it, and the indices it resets belong to this writer.
  bool locked = section_->Lock();
  InitRing(section_->data());
  if (locked) section_->Unlock();
  return kOk;
}

Result CLOD_ShareMemory::Open(const ILogOption* options) {
  section_.reset();
  name_ = SectionName(options);
  return OpenSection();
}

Result CLOD_ShareMemory::Close() {
  section_.reset();
  // With the name cleared, a later Reconfigure sees a difference and opens the section again.
  name_.clear();
  return kOk;
}

Result CLOD_ShareMemory::Write(const LogRecord* record) {
  if (!section_) return kNoSection;
  // A reader that keeps the mutex beyond the bound costs this record only.
  if (!section_->Lock()) return kOk;
  RingWrite(section_->data(), *record);
  section_->Unlock();
  return kOk;
}

Result CLOD_ShareMemory::Reconfigure(const ILogOption* options) {
  std::u16string name = SectionName(options);
  // An unchanged name leaves the section alone, since opening it again would reset the indices and
  // lose unread records. If the new section cannot be opened, later writes return kNoSection.
  if (name != name_) {
    name_ = name;
    section_.reset();
    OpenSection();
  }
  return kOk;
}

}  // namespace pvx::log
