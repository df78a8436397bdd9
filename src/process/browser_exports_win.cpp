// The browser exports over the browser rules and the real system.
#include "process/browser_exports_win.h"

#include "process/browser_rules.h"
#include "process/browser_system_win.h"
#include "process/foreground_system_win.h"
#include "process/foreign_window_win.h"
#include "process/old_browser_system_win.h"
#include "process/process_platform_win.h"

namespace pvx::process {

namespace {

constexpr wchar_t kBrowserWindowClass[] = L"{7597C4B1-F62C-4e83-A35F-8B69C8779DC1}";
constexpr wchar_t kTrayProgramClass[] = L"28BA9645-866A-4BB7-A0A1-CD68305E661C";
constexpr wchar_t kTrayProgramTitle[] = L"041B90AA-39A4-4668-9100-86EAF288ED85";
constexpr UINT kTrayQuitMessage = 3036;

HWND BrowserWindow() { return ::FindWindowExW(nullptr, nullptr, kBrowserWindowClass, nullptr); }

}  // namespace

void FindDavozUvadezo(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  bool found =
      FindBrowserForDesktop(SystemBrowsers(), SystemProcessPlatform(), CurrentBrowserTitles());
  call.Push(found ? u"find" : u"unfind");
}

void CloseDavozUvadezo(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  bool closed =
      CloseBrowserForDesktop(SystemBrowsers(), SystemProcessPlatform(), CurrentBrowserTitles());
  call.Push(closed ? u"success" : u"failed");
}

void QuitOldFlarn(frame::Call&) { QuitOldBrowser(SystemOldBrowser()); }

void QuitZEVuva(frame::Call&) {
  HWND tray = ::FindWindowW(kTrayProgramClass, kTrayProgramTitle);
  // A tray program that does not answer in time is left to itself.
  if (tray != nullptr) SendBounded(tray, kTrayQuitMessage, 0, 0);
}

void BringBrowserToForground(frame::Call&) { ForceForeground(BrowserWindow()); }

void BringBrowserToForground2(frame::Call&) {
  HWND window = BrowserWindow();
  if (window != nullptr) RaiseRestoredToFront(window);
}

}  // namespace pvx::process
