// The native slots: indexes handed out in order, each thread's values in a
// thread_local array, as the system's TLS slots behave.
#include "base/thread_slot.h"

namespace pvx {
namespace {
constexpr uint32_t kSlots = 8;
std::atomic<uint32_t> g_next{0};
thread_local void* t_values[kSlots];
}  // namespace

void* ThreadSlot::Get() const {
  uint32_t index = index_.load(std::memory_order_acquire);
  return index < kSlots ? t_values[index] : nullptr;
}

bool ThreadSlot::Set(void* value) {
  uint32_t index = index_.load(std::memory_order_acquire);
  if (index == kNone) {
    uint32_t made = g_next.fetch_add(1);
    if (made >= kSlots) return false;
    // Indexes are not reused natively: the loser's is simply lost.
    if (index_.compare_exchange_strong(index, made, std::memory_order_acq_rel)) index = made;
  }
  if (index >= kSlots) return false;
  t_values[index] = value;
  return true;
}

void ReleaseThreadSlots() {}

}  // namespace pvx
