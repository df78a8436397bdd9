// Creating a system COM object through the one call every subsystem makes:
// no outer object, and the interface pointer written into the caller's
// owner (`ScopedCom<I>::put()`) or the seam's out parameter.
#pragma once

#include <objbase.h>

namespace pvx {

// In-process unless `context` says otherwise; the result of
// CoCreateInstance, with *out null on failure.
template <typename Interface>
HRESULT CreateComObject(const CLSID& class_id, const IID& interface_id, Interface** out,
                        DWORD context = CLSCTX_INPROC_SERVER) {
  return ::CoCreateInstance(class_id, nullptr, context, interface_id,
                            reinterpret_cast<void**>(out));
}

}  // namespace pvx
