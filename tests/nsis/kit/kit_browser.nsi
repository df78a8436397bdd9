; The browser macros of Pluvex2.nsh in a real installer: the trap of the
; raw call without its unused argument, the LogicLib tests on a stand-in
; browser, and the calls that push nothing.
!include "kit.nsh"

!define BROWSER "pvx_kit_browser.exe"
!define TRAY "pvx_kit_tray.exe"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${BROWSER}"
  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${TRAY}"

  ; The raw export without its unused argument takes the script's own
  ; entry: what is left on top is the one below it.
  Push "below"
  !insertmacro Mine
  Pluvex2::FindDavozUvadezo
  Pop $0
  !insertmacro Check "raw-call-without-argument" "$0"

  !insertmacro Mine
  ${Pluvex2FindDavozUvadezo} $0
  !insertmacro Check "find-none" "$0"
  !insertmacro Mine
  StrCpy $0 "true"
  ${IfNot} ${Pluvex2BrowserRunning}
    StrCpy $0 "false"
  ${EndIf}
  !insertmacro Check "running-test-none" "$0"
  !insertmacro Mine
  ${Pluvex2CloseDavozUvadezo} $0
  !insertmacro Check "close-none" "$0"

  Exec '"${TESTDIR}\${BROWSER}" --record="${TESTDIR}\browser.txt" --main=backslash --main-event'
  StrCpy $1 0
  wait_found:
    Sleep 100
    IntOp $1 $1 + 1
    ${Pluvex2FindDavozUvadezo} $0
    StrCmp $0 "find" found
    IntCmp $1 50 found wait_found found
  found:
  !insertmacro Mine
  ${Pluvex2FindDavozUvadezo} $0
  !insertmacro Check "find-running" "$0"
  !insertmacro Mine
  StrCpy $0 "false"
  ${If} ${Pluvex2BrowserRunning}
  ${AndIf} ${Pluvex2BrowserClosed}
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "running-and-closed-test" "$0"
  ${Pluvex2WaitExe} "${BROWSER}" "5"
  !insertmacro Mine
  ${Pluvex2FindDavozUvadezo} $0
  !insertmacro Check "find-after-close" "$0"

  ; The tray program's window gets its quit message before the call returns.
  Exec '"${TESTDIR}\${TRAY}" --record="${TESTDIR}\tray.txt" --trayprogram'
  StrCpy $1 0
  wait_tray:
    Sleep 100
    IntOp $1 $1 + 1
    FindWindow $0 "28BA9645-866A-4BB7-A0A1-CD68305E661C"
    StrCmp $0 0 0 tray_up
    IntCmp $1 50 tray_up wait_tray tray_up
  tray_up:
  !insertmacro Mine
  ${Pluvex2QuitZEVuva}
  !insertmacro Check "quit-tray-program" ""
  ${Pluvex2KillProcessesByPath} "${TESTDIR}\${TRAY}" $0
  FileOpen $2 "${TESTDIR}\tray.txt" r
  StrCpy $0 "not received"
  tray_lines:
    FileRead $2 $3
    IfErrors tray_end
    StrCmp $3 "message trayprogram 3036 0 0$\n" 0 tray_lines
    StrCpy $0 "received"
  tray_end:
  FileClose $2
  !insertmacro Write "tray-message" "$0"

  ; No old browser here: nothing to start, no window, no process.
  !insertmacro Mine
  ${Pluvex2QuitOldFlarn}
  !insertmacro Check "quit-old" ""
  !insertmacro Mine
  ${Pluvex2BringBrowserToForground}
  !insertmacro Check "foreground" ""
  !insertmacro Mine
  ${Pluvex2BringBrowserToForground2}
  !insertmacro Check "foreground2" ""

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
