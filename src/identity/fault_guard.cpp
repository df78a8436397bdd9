// The guard where only thrown errors can end the work: the native build,
// whose fakes throw to stand for hardware faults.
#include "identity/fault_guard.h"

namespace pvx::guid {

bool RunGuarded(void (*body)(void*), void* context) {
  try {
    body(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pvx::guid
