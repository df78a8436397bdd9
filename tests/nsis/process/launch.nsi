; Starting programs through a real installer: hidden and waited for, and
; through the desktop shell.
!include "harness.nsh"

!define LAUNCHED "pvx_nsis_launched.exe"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${LAUNCHED}"

  ; The stand-in records its start and ends at once: once the export has
  ; returned, the record is there.
  Pluvex2::ExecuteExeWait "${TESTDIR}\${LAUNCHED}" '--record="${TESTDIR}\waited.txt"'
  StrCpy $0 "missing"
  IfFileExists "${TESTDIR}\waited.txt" 0 +2
    StrCpy $0 "recorded"
  !insertmacro Write "execute-wait" "$0"
  Pluvex2::FindProcess "${LAUNCHED}"
  !insertmacro Record "waited-process-gone"

  Pluvex2::BehaveStartBrowser "${TESTDIR}\${LAUNCHED}" '--record="${TESTDIR}\shell.txt"'
  StrCpy $0 "missing"
  StrCpy $1 0
  poll:
    IfFileExists "${TESTDIR}\shell.txt" found
    Sleep 100
    IntOp $1 $1 + 1
    IntCmp $1 100 0 poll
    Goto done
  found:
    StrCpy $0 "recorded"
  done:
  !insertmacro Write "behave-start" "$0"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
