#include <windows.h>

#include "base/thread_slot.h"

namespace pvx {
namespace {
std::atomic<ThreadSlot*> g_held{nullptr};
}  // namespace

void* ThreadSlot::Get() const {
  uint32_t index = index_.load(std::memory_order_acquire);
  if (index == kNone) return nullptr;
  DWORD error = ::GetLastError();  // TlsGetValue clears it on success
  void* value = ::TlsGetValue(index);
  ::SetLastError(error);
  return value;
}

bool ThreadSlot::Set(void* value) {
  uint32_t index = index_.load(std::memory_order_acquire);
  if (index == kNone) {
    DWORD made = ::TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return false;
    if (index_.compare_exchange_strong(index, made, std::memory_order_acq_rel)) {
      index = made;
      next_ = g_held.load(std::memory_order_relaxed);
      while (!g_held.compare_exchange_weak(next_, this, std::memory_order_release)) {
      }
    } else {
      ::TlsFree(made);  // another thread's index won; `index` holds it now
    }
  }
  return ::TlsSetValue(index, value) != FALSE;
}

void ReleaseThreadSlots() {
  for (ThreadSlot* s = g_held.exchange(nullptr); s != nullptr; s = s->next_) {
    ::TlsFree(s->index_.exchange(ThreadSlot::kNone));
  }
}

}  // namespace pvx
