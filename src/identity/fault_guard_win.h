// System handles that a guarded body may hold through a hardware fault:
// the guard that abandons the body closes them, since the body's own
// destructors do not run then.
//
// Error convention: nothing here fails; close errors are ignored.
#pragma once

#include <windows.h>

namespace pvx::guid {

struct GuardFrame;

// Owns a kernel handle (closed with CloseHandle; null or
// INVALID_HANDLE_VALUE hold nothing). Made inside a guarded body, it is
// closed by that guard if the body faults; made outside, it is an ordinary
// owner. Not movable: the guard keeps its address.
class GuardedHandle {
 public:
  explicit GuardedHandle(HANDLE handle);
  ~GuardedHandle();
  GuardedHandle(const GuardedHandle&) = delete;
  GuardedHandle& operator=(const GuardedHandle&) = delete;

  HANDLE get() const { return handle_; }

 private:
  friend struct GuardFrame;
  void Close();

  HANDLE handle_;
  GuardFrame* frame_ = nullptr;
  GuardedHandle* next_ = nullptr;
};

}  // namespace pvx::guid
