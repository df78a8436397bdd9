; Closing the browser through a real installer: a stand-in that closes in
; time, and one that ignores the request and must be ended.
!include "harness.nsh"

!define BROWSER "pvx_nsis_browser.exe"

; Calls FindDavozUvadezo until it answers "find" (at most 5 s).
!macro WaitUntilFound
  StrCpy $1 0
  !define /redef LOOP "loop_${__LINE__}"
  ${LOOP}:
    Sleep 100
    IntOp $1 $1 + 1
    Pluvex2::FindDavozUvadezo "x"
    Pop $0
    StrCmp $0 "find" +2
    IntCmp $1 50 0 ${LOOP}
!macroend

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${BROWSER}"

  Pluvex2::FindDavozUvadezo "x"
  !insertmacro Record "find-none"
  Pluvex2::CloseDavozUvadezo "x"
  !insertmacro Record "close-none"

  Exec '"${TESTDIR}\${BROWSER}" --record="${TESTDIR}\closes.txt" --main=backslash --main-event'
  !insertmacro WaitUntilFound
  !insertmacro Write "find-running" "$0"
  Pluvex2::CloseDavozUvadezo "x"
  !insertmacro Record "close-in-time"
  Pluvex2::FindProcess "${BROWSER}"
  !insertmacro Record "closed-process-gone"

  Exec '"${TESTDIR}\${BROWSER}" --record="${TESTDIR}\ended.txt" --main=session --main-event --react=ignore'
  !insertmacro WaitUntilFound
  !insertmacro Write "find-stubborn" "$0"
  Pluvex2::CloseDavozUvadezo "x"
  !insertmacro Record "close-by-force"
  Pluvex2::FindProcess "${BROWSER}"
  !insertmacro Record "ended-process-gone"
  Pluvex2::FindDavozUvadezo "x"
  !insertmacro Record "find-after"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
