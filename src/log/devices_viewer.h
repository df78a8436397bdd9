// The two devices that feed a separate log viewer: CLOD_Pipe streams
// length-prefixed record messages to the viewer's named pipe, and
// CLOD_ShareMemory keeps the latest 1000 records in a named ring. The
// stream and ring formats are here too, shared with the viewer's reader.
// OS-free: the pipe and the section are reached through ILogSystem.
//
// Error convention: result codes; CLOD_Pipe::Write answers 1 once the
// outdated-viewer notice has been sent, CLOD_ShareMemory::Write 0x810D0001
// without a section. Failed connections are traced and records dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "log/options_filters.h"
#include "log/record.h"
#include "log/system.h"

namespace pvx::log {

// ---- pipe stream ----

inline constexpr char16_t kDefaultPipeName[] = u"zvlog_receiver";
inline constexpr char16_t kPipePrefix[] = u"\\\\.\\pipe\\";
inline constexpr char16_t kOutdatedViewerText[] =
    u"您目前的日志查看器版本较旧，日志内容无法显示，请获取最新的日志查看器版本使用。";
inline constexpr uint32_t kConnectionHeaderBytes = 12;

// Appends the connection header: 2, 4 and the process id.
void AppendConnectionHeader(GrowBuffer* out, uint32_t process_id);
// Appends one record message (length, fixed fields, tag, text, source).
void AppendRecordMessage(GrowBuffer* out, const LogRecord& record);
// Appends the outdated-viewer notice, with the process id first when the
// connection is new.
void AppendOutdatedNotice(GrowBuffer* out, bool with_process_id, uint32_t process_id);

// A name that stays inside the pipe folder: no "\\", "/", ":" or "..",
// with which "\\.\pipe\" + name could reach a file or another device.
bool PipeNameAcceptable(const std::u16string& name);

// A name that is not acceptable leaves the device off (traced): it drops
// its records without trying to connect until a good name is configured.
class CLOD_Pipe final : public CLogOutputDeviceBase {
 public:
  explicit CLOD_Pipe(ILogSystem* system) : system_(system), name_(kDefaultPipeName) {}
  ~CLOD_Pipe() override = default;

  Result Open(const ILogOption* options) override;
  Result Close() override;
  Result Write(const LogRecord* record) override;
  Result Reconfigure(const ILogOption* options) override;

  const std::u16string& name() const { return name_; }
  bool connected() const { return pipe_ != nullptr; }
  bool refused() const { return refused_; }

 private:
  // Takes `name`, refusing it (traced) when it is not acceptable.
  Result SetName(const std::u16string& name);

  ILogSystem* system_;
  std::unique_ptr<ILogPipe> pipe_;
  int64_t last_attempt_ = 0;
  std::u16string name_;
  bool notify_old_ = false;
  bool notified_ = false;
  bool refused_ = false;
  GrowBuffer message_;
};

// ---- shared-memory ring ----

inline constexpr char16_t kDefaultRingPrefix[] = u"ZVXLOG_SHAREMEMORY_V1.0_";
inline constexpr uint32_t kRingBytes = 256020;
inline constexpr uint32_t kRingSlots = 1000;
inline constexpr uint32_t kRingSlotBytes = 256;
inline constexpr uint32_t kRingHeaderBytes = 20;
inline constexpr uint32_t kRingTextUnits = 119;

// Writes the header: sizes, read index 0, write index 0.
void InitRing(uint8_t* ring);
// Adds one record: the slot is filled first, then the oldest record is
// dropped when the ring is full, then the write index is advanced. The
// caller holds the section's mutex, which readers take too; a writer that
// cannot get it within a short bound drops the record instead.
void RingWrite(uint8_t* ring, const LogRecord& record);

class CLOD_ShareMemory final : public CLogOutputDeviceBase {
 public:
  explicit CLOD_ShareMemory(ILogSystem* system) : system_(system) {}

  Result Open(const ILogOption* options) override;
  Result Close() override;
  Result Write(const LogRecord* record) override;
  Result Reconfigure(const ILogOption* options) override;

  const std::u16string& name() const { return name_; }

 private:
  std::u16string SectionName(const ILogOption* options);
  Result OpenSection();

  ILogSystem* system_;
  std::unique_ptr<ILogSection> section_;
  std::u16string name_;
};

}  // namespace pvx::log
