// System libraries that only a few exports use, loaded from the system
// folder when first needed.
//
// A static import would load them with the installer (costing the first
// call of every export) and through the standard search order, which
// starts at the installer's own folder: a planted copy in a downloads
// folder would run inside an elevated installer.
//
// Error convention: null when the library or the function is not there;
// callers treat that as the call having failed.
#pragma once

#include <windows.h>

namespace pvx {

// Loads `name` (for example L"iphlpapi.dll") from the system folder only.
// The module stays loaded for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A function of a system library, typed: SystemFunction<decltype(&::GetAdaptersInfo)>(...)
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace pvx
