// The rules by which the installer finds and closes the browser: the
// message-window titles of the current user and session, the order of the
// window look-ups, the four window slots waited for in two pairs, the exit
// wait with its forced end, and the texts handed to an old browser on
// upgrade. OS-free, over the BrowserSystem seam.
//
// Error convention: results are plain values; a window or event that does
// not exist is never an error. Nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "process/process_platform.h"

namespace pvx::process {

// Window classes of the browser's message-only windows.
inline constexpr char16_t kMainWindowClass[] = u"ZorviFlarn_MessageWindow";
inline constexpr char16_t kDoctorWindowClass[] = u"ZorviFlarnDoctor_MessageWindow";

// Events the browser's main and doctor processes signal when they exit, and
// the event the companion program owns.
inline constexpr char16_t kMainExitEvent[] =
    u"Local\\ZorviFlarnMainProcessExit!69651E1C-4CDC-4118-8C93-8890EFF3AE28";
inline constexpr char16_t kDoctorExitEvent[] =
    u"Local\\ZorviFlarnDoctorProcessExit!37B7D3AD-8A16-4335-A6CF-41007385C7A2";
inline constexpr char16_t kCompanionEvent[] =
    u"Local\\Telvixor!533FFF54-54A3-428a-B6AB-D2FE47348C6C";

// Messages posted to the browser's message-only windows.
inline constexpr uint32_t kQuitMessage = 0x0012;          // WM_QUIT
inline constexpr uint32_t kCloseRequestMessage = 0x0464;  // WM_USER + 100

// How long each exit event is waited for before the process is ended.
inline constexpr uint32_t kExitEventWaitMs = 10000;

struct BrowserTitles {
  std::u16string slash;      // <appdata>/zorvi/Flarn/<user>
  std::u16string backslash;  // the same with every '/' made '\'
  std::u16string session;    // ZorviFlarnMsgWnd\<session id>
};

// The three titles from the roaming application-data folder (nullopt when
// it cannot be obtained: the title is then the user name alone), the logon
// name (empty when unknown) and the session id (nullopt: empty title).
BrowserTitles MakeBrowserTitles(const std::optional<std::u16string>& app_data,
                                std::u16string_view user, std::optional<uint32_t> session_id);

// A window as the system identifies it; 0 is no window.
using WindowRef = uintptr_t;

// What the browser rules need of the system.
class BrowserSystem {
 public:
  enum class EventWait { kNoEvent, kSignalled, kTimedOut, kFailed };

  virtual ~BrowserSystem() = default;
  // The message-only window of that class with exactly that title, or 0.
  virtual WindowRef FindMessageWindow(std::u16string_view window_class,
                                      std::u16string_view title) = 0;
  // Posts `message` with wParam 0 and lParam 0.
  virtual void Post(WindowRef window, uint32_t message) = 0;
  // Opens the named exit event (never creates it) and waits for it up to
  // `ms`. `window` names the process awaited; the event alone decides.
  virtual EventWait WaitForExitEvent(WindowRef window, std::u16string_view name, uint32_t ms) = 0;
  // Waits up to `ms` for the process that owns the window to end: for a
  // browser that made no exit event. kSignalled when it ended or is gone.
  virtual EventWait WaitForWindowProcess(WindowRef window, uint32_t ms) = 0;
  // Ends the process that owns the window with exit code 0; true only when
  // the process is gone afterwards, since files it holds stay in use until
  // then.
  virtual bool TerminateWindowProcess(WindowRef window) = 0;
  // Opens the named event and closes it again; true when it exists.
  virtual bool EventExists(std::u16string_view name) = 0;
  // Sets the named event when it exists.
  virtual void SignalEvent(std::u16string_view name) = 0;
};

// True when the window's process is gone (no window, the exit event was
// signalled within 10 s, the process itself ended within 10 s when it made
// no exit event, or it was ended by force); false when it could not be
// ended or the wait failed.
bool WaitForWindowProcessExit(BrowserSystem& system, WindowRef window,
                              std::u16string_view exit_event);

// True when a browser window of the user or session runs, or the companion
// program's event exists.
bool FindBrowser(BrowserSystem& system, const BrowserTitles& titles);

// Asks every browser process of the user or session to close, waits for
// them and ends those that do not close in time. True for "success": no
// process that had to end still runs.
bool CloseBrowser(BrowserSystem& system, const BrowserTitles& titles);

// The browser's program file, in whatever session it runs.
inline constexpr char16_t kBrowserProcessName[] = u"flarn.exe";

// FindBrowser as the installer can answer it for the desktop's user: where
// the installer is not that user (session 0, another account; the windows
// and titles it sees are then its own), a browser process running in any
// session also counts as found, and the log says why.
bool FindBrowserForDesktop(BrowserSystem& system, ProcessPlatform& processes,
                           const BrowserTitles& titles);

// CloseBrowser as the installer can answer it for the desktop's user:
// where it is not that user, a browser process still running in any
// session afterwards makes the answer "failed", and the log says why.
bool CloseBrowserForDesktop(BrowserSystem& system, ProcessPlatform& processes,
                            const BrowserTitles& titles);

// The command line that makes an old browser close its doctor:
// "<dir>\Flarn.exe"--kill-from-doctor (no blank before the switch).
std::u16string OldBrowserKillCommandLine(std::u16string_view install_dir);

// The copy-data payload for the old browser's status-tray window: the
// texts START, <dir>\Flarn.exe and "<dir>" --update-relaunch, each with its
// zero terminator. Its byte count is size() * 2.
std::u16string OldBrowserRelaunchPayload(std::u16string_view install_dir);

}  // namespace pvx::process
