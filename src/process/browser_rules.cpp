// Titles, look-up order, slots and pairs of the browser shutdown.
#include "process/browser_rules.h"

#include <array>

#include "base/number.h"
#include "process/process_rules.h"

namespace pvx::process {

BrowserTitles MakeBrowserTitles(const std::optional<std::u16string>& app_data,
                                std::u16string_view user, std::optional<uint32_t> session_id) {
  BrowserTitles t;
  t.slash = app_data ? *app_data + u"/zorvi/Flarn/" : std::u16string();
  t.slash += user;
  t.backslash = t.slash;
  for (char16_t& c : t.backslash)
    if (c == u'/') c = u'\\';
  if (session_id) {
    t.session = u"ZorviFlarnMsgWnd\\";
    AppendUnsigned(&t.session, *session_id);
  }
  return t;
}

bool WaitForWindowProcessExit(BrowserSystem& system, WindowRef window,
                              std::u16string_view exit_event) {
  if (window == 0) return true;
  BrowserSystem::EventWait wait = system.WaitForExitEvent(window, exit_event, kExitEventWaitMs);
  // A browser that made no exit event is awaited through its process, or
  // the installer would go on to replace files it still holds.
  if (wait == BrowserSystem::EventWait::kNoEvent)
    wait = system.WaitForWindowProcess(window, kExitEventWaitMs);
  switch (wait) {
    case BrowserSystem::EventWait::kNoEvent:
    case BrowserSystem::EventWait::kSignalled:
      return true;
    case BrowserSystem::EventWait::kTimedOut:
      return system.TerminateWindowProcess(window);
    case BrowserSystem::EventWait::kFailed:
      break;
  }
  return false;
}

bool FindBrowser(BrowserSystem& system, const BrowserTitles& titles) {
  const std::array<std::pair<const char16_t*, const std::u16string*>, 5> order = {{
      {kMainWindowClass, &titles.slash},
      {kMainWindowClass, &titles.backslash},
      {kDoctorWindowClass, &titles.backslash},
      {kMainWindowClass, &titles.session},
      {kDoctorWindowClass, &titles.session},
  }};
  bool found = false;
  for (const auto& [window_class, title] : order) {
    if (system.FindMessageWindow(window_class, *title) != 0) {
      found = true;
      break;
    }
  }
  bool companion = system.EventExists(kCompanionEvent);
  return found || companion;
}

bool CloseBrowser(BrowserSystem& system, const BrowserTitles& titles) {
  // Slots 1 and 3 hold main processes, 2 and 4 doctor processes.
  std::array<WindowRef, 4> slots = {};
  slots[0] = system.FindMessageWindow(kMainWindowClass, titles.slash);
  if (slots[0] != 0) {
    system.Post(slots[0], kQuitMessage);
  } else {
    slots[0] = system.FindMessageWindow(kMainWindowClass, titles.backslash);
    slots[1] = system.FindMessageWindow(kDoctorWindowClass, titles.backslash);
    slots[2] = system.FindMessageWindow(kMainWindowClass, titles.session);
    slots[3] = system.FindMessageWindow(kDoctorWindowClass, titles.session);
    if (slots == std::array<WindowRef, 4>{}) {
      system.SignalEvent(kCompanionEvent);
      return true;
    }
    for (WindowRef w : slots)
      if (w != 0) system.Post(w, kCloseRequestMessage);
  }

  // A main process that could not be ended still lets the other pair be
  // closed, but the answer is "failed" whichever pair it was in.
  bool all_ended = true;
  for (size_t pair = 0; pair < 2; ++pair) {
    if (!WaitForWindowProcessExit(system, slots[pair * 2], kMainExitEvent)) {
      all_ended = false;
      continue;  // the pair's doctor is not waited for
    }
    if (!WaitForWindowProcessExit(system, slots[pair * 2 + 1], kDoctorExitEvent)) return false;
  }
  if (!all_ended) return false;
  system.SignalEvent(kCompanionEvent);
  return true;
}

namespace {

// True when the installer is not the desktop's user and a browser process
// runs in some session: the look-ups by this account's titles do not see
// that browser. Notes the reason for `what` ("found", "failed").
bool BrowserRunsOutOfSight(ProcessPlatform& processes, std::u16string_view export_name,
                           std::u16string_view answer) {
  DesktopContext context = ReadDesktopContext(processes);
  if (context == DesktopContext::kDesktopUser) return false;
  bool running = IsProcessRunning(processes, kBrowserProcessName);
  std::u16string note(export_name);
  note += u": ";
  note += DesktopContextReason(context);
  if (running) {
    note += u"; flarn.exe runs, so the answer is \"";
    note += answer;
    note += u"\"";
  } else {
    note += u"; no flarn.exe runs in any session";
  }
  processes.Note(note);
  return running;
}

}  // namespace

bool FindBrowserForDesktop(BrowserSystem& system, ProcessPlatform& processes,
                           const BrowserTitles& titles) {
  if (FindBrowser(system, titles)) return true;
  return BrowserRunsOutOfSight(processes, u"FindDavozUvadezo", u"find");
}

bool CloseBrowserForDesktop(BrowserSystem& system, ProcessPlatform& processes,
                            const BrowserTitles& titles) {
  // What this account's titles find is closed as before; a browser of the
  // desktop's user that they cannot see is still running afterwards.
  bool closed = CloseBrowser(system, titles);
  if (BrowserRunsOutOfSight(processes, u"CloseDavozUvadezo", u"failed")) return false;
  return closed;
}

std::u16string OldBrowserKillCommandLine(std::u16string_view install_dir) {
  std::u16string line = u"\"";
  line += install_dir;
  line += u"\\Flarn.exe\"--kill-from-doctor";
  return line;
}

std::u16string OldBrowserRelaunchPayload(std::u16string_view install_dir) {
  std::u16string payload = u"START";
  payload.push_back(0);
  payload += install_dir;
  payload += u"\\Flarn.exe";
  payload.push_back(0);
  payload += u"\"";
  payload += install_dir;
  payload += u"\" --update-relaunch";
  payload.push_back(0);
  return payload;
}

}  // namespace pvx::process
