// Win32 glue for program launch. Every object, text and handle obtained
// here is released before the call returns.
#include "process/launch_system_win.h"

#include <windows.h>

#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/com_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"

namespace pvx::process {

namespace {

// The desktop-shell objects, by the ids the system registers them under.
constexpr CLSID kShellWindowsClass = {
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr IID kShellWindowsId = {
    0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kTopLevelBrowserService = {
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
constexpr IID kShellBrowserId = {
    0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellViewId = {
    0x000214E3, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kDispatchId = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellFolderViewDualId = {
    0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr IID kShellDispatch2Id = {
    0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};

constexpr int kShowHidden = SW_HIDE;  // 0
constexpr int kShowNormal = SW_SHOW;  // 5

// Starts `file` hidden through the shell; the process handle, when the
// shell started a new process, or null.
ScopedHandle ShellStartHidden(const std::wstring& file, const std::wstring& parameters) {
  SHELLEXECUTEINFOW info = {};
  // Pointers and handles make up most of the record: 60 bytes in a 32-bit
  // process, 112 in a 64-bit one.
  static_assert(sizeof(info) == (sizeof(void*) == 8 ? 112 : 60),
                "the record size the system expects");
  info.cbSize = sizeof(info);
  // No error box: a program that cannot be started is silently not
  // started, and a silent installer must not stop on a dialog.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = kShowHidden;
  if (!::ShellExecuteExW(&info)) return ScopedHandle();
  return ScopedHandle(info.hProcess);
}

// The desktop window's active shell view, as the interface `iid`.
HRESULT GetDesktopShellView(REFIID iid, void** out) {
  *out = nullptr;
  ScopedCom<IShellWindows> windows;
  HRESULT hr =
      CreateComObject(kShellWindowsClass, kShellWindowsId, windows.put(), CLSCTX_LOCAL_SERVER);
  if (FAILED(hr)) return hr;
  ScopedVariant location;  // VT_EMPTY, as both location and root
  long hwnd = 0;
  ScopedCom<IDispatch> dispatch;
  if (windows->FindWindowSW(&location.get(), &location.get(), SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            dispatch.put()) != S_OK ||
      !dispatch) {
    return E_FAIL;
  }
  ScopedCom<IShellBrowser> browser;
  hr = ::IUnknown_QueryService(dispatch.get(), kTopLevelBrowserService, kShellBrowserId,
                               reinterpret_cast<void**>(browser.put()));
  if (FAILED(hr)) return hr;
  ScopedCom<IShellView> view;
  hr = browser->QueryActiveShellView(view.put());
  if (FAILED(hr)) return hr;
  if (!view) return E_FAIL;
  return view->QueryInterface(iid, out);
}

// The shell's automation application object behind a view, as `iid`.
HRESULT GetShellDispatchFromView(IShellView* view, REFIID iid, void** out) {
  *out = nullptr;
  if (view == nullptr) return E_INVALIDARG;
  ScopedCom<IDispatch> background;
  HRESULT hr = view->GetItemObject(SVGIO_BACKGROUND, kDispatchId,
                                   reinterpret_cast<void**>(background.put()));
  if (FAILED(hr)) return hr;
  ScopedCom<IShellFolderViewDual> folder_view;
  hr = background->QueryInterface(kShellFolderViewDualId,
                                  reinterpret_cast<void**>(folder_view.put()));
  if (FAILED(hr)) return hr;
  ScopedCom<IDispatch> application;
  hr = folder_view->get_Application(application.put());
  if (FAILED(hr)) return hr;
  if (!application) return E_FAIL;
  return application->QueryInterface(iid, out);
}

HRESULT ShellExecuteInDesktopProcess(const std::wstring& file, const std::wstring& parameters,
                                     int show) {
  ScopedCom<IShellView> view;
  HRESULT hr = GetDesktopShellView(kShellViewId, reinterpret_cast<void**>(view.put()));
  if (FAILED(hr)) return hr;
  ScopedCom<IShellDispatch2> shell;
  hr = GetShellDispatchFromView(view.get(), kShellDispatch2Id,
                                reinterpret_cast<void**>(shell.put()));
  if (FAILED(hr)) return hr;
  ScopedBstr name(::SysAllocString(file.c_str()));
  if (!name) return E_OUTOFMEMORY;
  ScopedVariant args, dir, operation, show_command;
  args.get().vt = VT_BSTR;
  args.get().bstrVal = ::SysAllocString(parameters.c_str());
  show_command.get().vt = VT_INT;  // 22
  show_command.get().intVal = show;
  return shell->ShellExecute(name.get(), args.get(), dir.get(), operation.get(),
                             show_command.get());
}

class SystemShell final : public DesktopShell {
 public:
  int32_t Execute(std::u16string_view file, std::u16string_view parameters) override {
    return ShellExecuteInDesktopProcess(ToWide(file), ToWide(parameters), kShowNormal);
  }
};

}  // namespace

void StartHidden(const std::wstring& file, const std::wstring& parameters, bool wait) {
  ScopedHandle process = ShellStartHidden(file, parameters);
  if (!process || !wait) return;  // the handle is closed at once
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
}

DesktopShell& SystemDesktopShell() {
  static SystemShell shell;
  return shell;
}

}  // namespace pvx::process
