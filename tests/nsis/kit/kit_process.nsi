; The process and launch macros of Pluvex2.nsh in a real installer, on
; copies of the helper programs under names of this test's own.
!include "kit.nsh"

!define IDLE "pvx_kit_idle.exe"
!define LAUNCHED "pvx_kit_launched.exe"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  CopyFiles /SILENT "${HELPERS}\pvx_nsis_idle.exe" "${TESTDIR}\${IDLE}"
  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${LAUNCHED}"

  !insertmacro Mine
  ${Pluvex2FindProcess} "${IDLE}" $0
  !insertmacro Check "find-before" "$0"

  Exec '"${TESTDIR}\${IDLE}" 60000'
  Sleep 500
  !insertmacro Mine
  ${Pluvex2FindProcess} "${IDLE}" $0
  !insertmacro Check "find-running" "$0"

  !insertmacro Mine
  StrCpy $0 "false"
  ${If} ${Pluvex2ProcessRunning} "${IDLE}"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "running-test" "$0"

  ; Name first, then the time: the name is still running after 0 ms.
  !insertmacro Mine
  ${Pluvex2WaitProcess} "${IDLE}" "0" $0
  !insertmacro Check "wait-process-running" "$0"

  !insertmacro Mine
  ${Pluvex2KillProcessesByPath} "${TESTDIR}\${IDLE}" $0
  !insertmacro Check "kill" "$0"

  !insertmacro Mine
  ${Pluvex2WaitProcess} "${IDLE}" "2000" $0
  !insertmacro Check "wait-process-gone" "$0"

  !insertmacro Mine
  StrCpy $0 "false"
  ${IfNot} ${Pluvex2ProcessRunning} "${IDLE}"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "not-running-test" "$0"

  ; Name first, then the seconds: a program that ends by itself within
  ; them is waited for (with the two swapped it would not be).
  Exec '"${TESTDIR}\${IDLE}" 1500'
  Sleep 300
  !insertmacro Mine
  ${Pluvex2WaitExe} "${IDLE}" "20"
  !insertmacro Check "wait-exe" ""
  !insertmacro Mine
  ${Pluvex2FindProcess} "${IDLE}" $0
  !insertmacro Check "after-wait-exe" "$0"

  ; The installer's own image name.
  System::Call 'kernel32::GetCurrentProcessId() i .r1'
  !insertmacro Mine
  ${Pluvex2GetProcessNameById} "$1" $0
  !insertmacro Check "own-name" "$0"

  !insertmacro Mine
  ${Pluvex2ExecuteExeWait} "${TESTDIR}\${LAUNCHED}" '--record="${TESTDIR}\waited.txt"'
  StrCpy $0 "missing"
  IfFileExists "${TESTDIR}\waited.txt" 0 +2
    StrCpy $0 "recorded"
  !insertmacro Check "execute-wait" "$0"

  !insertmacro Mine
  ${Pluvex2ExecuteExe} "${TESTDIR}\${LAUNCHED}" '--record="${TESTDIR}\hidden.txt"'
  !insertmacro Check "execute" ""
  !insertmacro Mine
  ${Pluvex2BehaveStartBrowser} "${TESTDIR}\${LAUNCHED}" '--record="${TESTDIR}\shell.txt"'
  !insertmacro Check "behave-start" ""
  ; Both started programs record their start and end at once.
  StrCpy $1 0
  StrCpy $0 "missing"
  poll:
    IfFileExists "${TESTDIR}\hidden.txt" 0 +3
    IfFileExists "${TESTDIR}\shell.txt" 0 +2
      Goto found
    Sleep 100
    IntOp $1 $1 + 1
    IntCmp $1 100 0 poll
    Goto done
  found:
    StrCpy $0 "recorded"
  done:
  !insertmacro Write "started" "$0"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
