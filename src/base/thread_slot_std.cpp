// The native slots: indexes handed out in order, each thread's values in a
// thread_local array, as the system's TLS slots behave.
#include "base/thread_slot.h"

namespace pvx {
namespace {
constexpr uint32_t kSlots = 8;
std::atomic<uint32_t> g_next{0};
std::atomic<ThreadSlot*> g_held{nullptr};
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
    if (index_.compare_exchange_strong(index, made, std::memory_order_acq_rel)) {
      index = made;
      next_ = g_held.load(std::memory_order_relaxed);
      while (!g_held.compare_exchange_weak(next_, this, std::memory_order_release)) {
      }
    }
  }
  if (index >= kSlots) return false;
  t_values[index] = value;
  return true;
}

// The slots read null again; their indexes are not handed out again.
void ReleaseThreadSlots() {
  for (ThreadSlot* s = g_held.exchange(nullptr); s != nullptr; s = s->next_) {
    s->index_.store(ThreadSlot::kNone, std::memory_order_release);
  }
}

}  // namespace pvx
