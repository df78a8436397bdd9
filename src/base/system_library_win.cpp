#include "base/system_library_win.h"

#include <cwchar>

namespace pvx {

HMODULE LoadSystemLibrary(const wchar_t* name) {
  // By its full path in the system folder: no search, and no match with a
  // module of the same name loaded from elsewhere. The altered search path
  // makes the library's own imports start at the system folder too. (The
  // LOAD_LIBRARY_SEARCH_SYSTEM32 flag says the same, but Windows 7 without
  // its search-path update refuses it.)
  wchar_t path[MAX_PATH];
  UINT size = ::GetSystemDirectoryW(path, MAX_PATH);
  size_t length = std::wcslen(name);
  if (size == 0 || size + 1 + length >= MAX_PATH) return nullptr;
  path[size] = L'\\';
  std::wmemcpy(path + size + 1, name, length + 1);
  return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace pvx
