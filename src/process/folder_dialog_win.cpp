// The folder dialog over the shell's folder browser.
#include "process/folder_dialog_win.h"

#include <windows.h>

#include <shlobj.h>

#include "base/unique_win.h"
#include "base/wide_win.h"
#include "process/setup_rules.h"

namespace pvx::process {

namespace {

// The folder the dialog starts on and returns into; zero at load.
wchar_t g_selected_folder[MAX_PATH] = {};

constexpr wchar_t kDialogTitle[] = L"\n选择要安装 佐维浏览器 的文件夹位置：";
constexpr UINT kDialogFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;  // 0x41

int CALLBACK BrowseForFolderCallback(HWND dialog, UINT message, LPARAM data, LPARAM) {
  if (message == BFFM_INITIALIZED) {
    ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_selected_folder));
    return 1;
  }
  if (message == BFFM_SELCHANGED) {
    wchar_t path[MAX_PATH] = {};
    wchar_t network[MAX_PATH] = {};
    bool enable = false;
    if (::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(data), path)) {
      ::SHGetSpecialFolderPathW(nullptr, network, CSIDL_NETHOOD, FALSE);
      enable = !BeginsWithFolder(AsU16(path), AsU16(network));
    }
    ::SendMessageW(dialog, BFFM_ENABLEOK, 0, enable ? 1 : 0);
  }
  return 0;
}

}  // namespace

void SelectFordDialog(frame::Call& call) {
  call.PopInto(g_selected_folder, MAX_PATH);
  BROWSEINFOW info = {};
  info.hwndOwner = call.parent();
  info.pidlRoot = nullptr;
  info.pszDisplayName = g_selected_folder;
  info.lpszTitle = kDialogTitle;
  info.ulFlags = kDialogFlags;
  info.lpfn = &BrowseForFolderCallback;
  ScopedCoTaskMem item(::SHBrowseForFolderW(&info));
  bool chosen =
      item && ::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(item.get()), g_selected_folder);
  if (!chosen) {
    call.Push(u"error");
    return;
  }
  g_selected_folder[MAX_PATH - 1] = 0;
  // The kept folder loses the trailing backslash too, as it is returned.
  std::u16string result = ChosenFolderResult(AsU16(g_selected_folder));
  g_selected_folder[result.size()] = 0;
  call.Push(result);
}

}  // namespace pvx::process
