// Shortcut listing, matching, retargeting and application-id stamping over
// the shell link object and its persist-file and property-store interfaces.
#include "shell/shortcuts_win.h"

#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/com_win.h"
#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "shell/shell_rules.h"

namespace pvx::shell {

namespace {

// The system's shell link class, spelled out here and passed to CoCreateInstance by both Load and
// CreateShellLink.
const CLSID kShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// System.AppUserModel.ID.
const PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Capacities count UTF-16 units including the terminator, so a target keeps at most 259 units and
// an icon location 1023.
constexpr int kTargetCapacity = 260;
constexpr int kIconCapacity = 1024;

// A shortcut loaded through its link and persist-file faces.
struct LoadedLink {
  ScopedCom<IShellLinkW> link;
  ScopedCom<IPersistFile> file;
};

// `mode` is STGM_READ to look at a shortcut, STGM_READWRITE to change it.
bool Load(const std::wstring& path, DWORD mode, LoadedLink* loaded) {
  if (FAILED(CreateComObject(kShellLinkClass, IID_IShellLinkW, loaded->link.put()))) return false;
  if (FAILED(loaded->link->QueryInterface(IID_IPersistFile,
                                          reinterpret_cast<void**>(loaded->file.put()))))
    return false;
  return SUCCEEDED(loaded->file->Load(path.c_str(), mode));
}

// SLGP_RAWPATH returns the path as stored, with environment variables left unexpanded. A failed
// call and a link without a path both give an empty string.
std::u16string RawTarget(IShellLinkW* link) {
  wchar_t target[kTargetCapacity] = {};
  if (FAILED(link->GetPath(target, kTargetCapacity, nullptr, SLGP_RAWPATH))) return {};
  // Forces a terminator into the last slot, so a path that fills the buffer still ends inside it.
  target[kTargetCapacity - 1] = 0;
  return std::u16string(UpToZero(AsU16(target), kTargetCapacity));
}

}  // namespace

void ForEachShortcutIn(const std::wstring& folder, const ShortcutAction& action) {
  WIN32_FIND_DATAW entry;
  std::wstring pattern = folder + L"\\*.lnk";
  ScopedFindHandle listing(FindFirstFileW(pattern.c_str(), &entry));
  if (!listing) return;
  do {
    std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    action(folder + L"\\" + entry.cFileName);
  } while (FindNextFileW(listing.get(), &entry));
}

void ForEachDesktopShortcut(const ShortcutAction& action) {
  wchar_t desktop[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOP, FALSE) || desktop[0] == 0) return;
  ForEachShortcutIn(desktop, action);
}

bool ShortcutTargetEquals(const std::wstring& file, std::u16string_view path) {
  LoadedLink loaded;
  if (!Load(file, STGM_READ, &loaded)) return false;
  return TargetEquals(RawTarget(loaded.link.get()), path);
}

void RetargetShortcut(const std::wstring& file, std::u16string_view old_path,
                      std::u16string_view new_path) {
  // Most desktop shortcuts are not the browser's: they are only read. The
  // one to change is loaded again for writing, and its target checked on
  // what that load gives.
  if (!ShortcutTargetEquals(file, old_path)) return;
  LoadedLink loaded;
  if (!Load(file, STGM_READWRITE, &loaded)) return;
  IShellLinkW* link = loaded.link.get();
  if (!TargetEquals(RawTarget(link), old_path)) return;

  std::wstring target = ToWide(new_path);
  link->SetPath(target.c_str());

  wchar_t location[kIconCapacity] = {};
  int index = 0;
  if (SUCCEEDED(link->GetIconLocation(location, kIconCapacity, &index))) {
    location[kIconCapacity - 1] = 0;
    std::optional<std::u16string> moved =
        RetargetedIconLocation(UpToZero(AsU16(location), kIconCapacity), new_path);
    if (moved) link->SetIconLocation(AsWide(moved->c_str()), index);
  }
  loaded.file->Save(file.c_str(), FALSE);
}

HRESULT CreateShellLink(IUnknown** link) {
  return CreateComObject(kShellLinkClass, IID_IShellLinkW, link);
}

HRESULT SetShortcutAppId(const std::wstring& file, const wchar_t* app_id, LinkFactory create) {
  ScopedCom<IUnknown> link;
  HRESULT hr = create(link.put());
  if (FAILED(hr) || !link) return FAILED(hr) ? hr : E_POINTER;

  ScopedCom<IPersistFile> persist;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put()));
  if (FAILED(hr)) return hr;
  hr = persist->Load(file.c_str(), STGM_READWRITE);
  if (FAILED(hr)) return hr;

  ScopedCom<IPropertyStore> store;
  hr = persist->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(store.put()));
  if (FAILED(hr)) return hr;
  if (!store) return E_NOINTERFACE;

  ScopedPropVariant value;
  hr = SHStrDupW(app_id, &value.get().pwszVal);
  if (FAILED(hr)) return hr;
  value.get().vt = VT_LPWSTR;

  hr = store->SetValue(kAppUserModelId, value.get());
  if (hr == S_OK) hr = store->Commit();
  HRESULT saved = persist->Save(file.c_str(), TRUE);
  return FAILED(hr) ? hr : saved;
}

void RetargetDesktopShortcuts(std::u16string_view old_path, std::u16string_view new_path) {
  if (!ShortcutPathUsable(old_path) || !ShortcutPathUsable(new_path)) return;
  ForEachDesktopShortcut(
      [&](const std::wstring& file) { RetargetShortcut(file, old_path, new_path); });
}

void DeleteDesktopShortcuts(std::u16string_view path) {
  if (!ShortcutPathUsable(path)) return;
  ForEachDesktopShortcut([&](const std::wstring& file) {
    if (ShortcutTargetEquals(file, path)) DeleteFileW(file.c_str());
  });
}

}  // namespace pvx::shell
