// System handles that a guarded body may hold through a hardware fault:
// the guard that abandons the body closes them, since the body's own
// destructors do not run then.
//
// Error convention: nothing here fails; close errors are ignored.
#pragma once

#include <windows.h>

#include "base/unique_win.h"

namespace pvx::guid {

struct GuardFrame;

// Owns a kernel handle (null or INVALID_HANDLE_VALUE hold nothing). Made
// inside a guarded body, it is closed by that guard if the body faults;
// made outside, it is an ordinary owner. The release itself is the owner
// family's ScopedHandle; the guard needs more than that owner gives: a
// faulted body's destructors never run, so each handle must be found from
// the guard's frame, and this class links itself into the frame's list
// for it. Not movable: the guard keeps its address.
class GuardedHandle {
 public:
  explicit GuardedHandle(HANDLE handle);
  ~GuardedHandle();
  GuardedHandle(const GuardedHandle&) = delete;
  GuardedHandle& operator=(const GuardedHandle&) = delete;

  HANDLE get() const { return handle_.get(); }

 private:
  friend struct GuardFrame;
  void Close() { handle_.reset(); }

  ScopedHandle handle_;
  GuardFrame* frame_ = nullptr;
  GuardedHandle* next_ = nullptr;
};

}  // namespace pvx::guid
