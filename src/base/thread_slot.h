// A pointer of each thread's own. On Windows it is a TLS slot of the
// system's: reading it neither allocates nor locks, so an exception
// handler may read it on any thread, whatever that thread was doing when
// it faulted, and it changes no thread's last error. (The compiler's
// thread_local goes through an emulation there that allocates a thread's
// block on its first access and brings its own allocator, key and thread
// code into the DLL.) Natively it is a thread_local array with the same
// rules, for the tests.
//
// A slot takes its index when a value is first set; until then every
// thread reads null. A slot lives for the whole program: declare it at
// namespace scope (its constructor is constant, so it runs no code at
// load).
#pragma once

#include <atomic>
#include <cstdint>

namespace pvx {

class ThreadSlot {
 public:
  constexpr ThreadSlot() = default;
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // Null on a thread that has set nothing, or when no index could be had.
  void* Get() const;
  // False when the system has no index left; the value is then dropped
  // and Get stays null.
  bool Set(void* value);

 private:
  static constexpr uint32_t kNone = 0xffffffffu;
  std::atomic<uint32_t> index_{kNone};
  ThreadSlot* next_ = nullptr;  // the slots that hold an index (for ReleaseThreadSlots)

  friend void ReleaseThreadSlots();
};

// Gives back every slot's index, when the library is unloaded while the
// process goes on. No thread may use a slot afterwards.
void ReleaseThreadSlots();

}  // namespace pvx
