// The controller's statement path: the check of a level, the choice of
// the devices and the record handed to them. Built for speed in the
// shipped DLL (it runs for every statement), unlike the rest of the
// controller.
#include "log/controller.h"

namespace pvx::log {

Result CLogController::Check(bool want_initialized) const {
  if (!constructed_) return kNotConstructed;
  if (destroying_) return kDestroying;
  if (initialized_ != want_initialized) {
    return want_initialized ? kNotInitialized : kAlreadyInitialized;
  }
  return kOk;
}

uint32_t CLogController::Wanting(const LogRecord& record) const {
  uint32_t wanted = unfiltered_;
  for (uint32_t rest = filtered_; rest; rest &= rest - 1) {
    int i = __builtin_ctz(rest);
    if (entries_[i]->filter->Match(&record)) wanted |= 1u << i;
  }
  return wanted;
}

void CLogController::Dispatch(LogRecord* record, uint32_t wanted) {
  system_->ReadClock(clock_, &record->seconds, &record->microseconds);
  record->sequence = sequence_;
  record->thread_id = system_->ThreadId();
  record->process_id = process_id_;
  record->depth = system_->GetDepth();
  record->source = source_;
  for (; wanted; wanted &= wanted - 1) entries_[__builtin_ctz(wanted)]->device->Write(record);
  ++sequence_;
}

Result CLogController::LogIfWanted(int32_t level, const char16_t* tag, TextSource text,
                                   void* context) {
  if (level < lowest_level_.load(std::memory_order_relaxed)) return kOk;
  std::lock_guard<ReentrantLock> hold(lock_);
  if (Result r = Check(true)) return r;
  LogRecord record = Record(level, tag);
  uint32_t wanted = Wanting(record);
  if (!wanted) return kOk;
  size_t length = 0;
  const char16_t* made = text(context, &length);
  if (made) {
    record.text = made;
    record.text_length = length;
  }
  Dispatch(&record, wanted);
  return kOk;
}

}  // namespace pvx::log
