; The process exports through a real installer, against a helper program
; that the script starts itself.
!include "harness.nsh"

!define IDLE "pvx_nsis_idle.exe"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::FindProcess "${IDLE}"
  !insertmacro Record "find-before-start"

  Exec '"${HELPERS}\${IDLE}" 60000'
  Sleep 500
  Pluvex2::FindProcess "${IDLE}"
  !insertmacro Record "find-running"
  Pluvex2::FindProcess "PVX_NSIS_IDLE.EXE"
  !insertmacro Record "find-other-case"
  Pluvex2::FindProcess "${HELPERS}\${IDLE}"
  !insertmacro Record "find-full-path"
  Pluvex2::WaitProcess "0" "${IDLE}"
  !insertmacro Record "wait-zero"
  Pluvex2::WaitExe "${IDLE}" "0"
  ; WaitExe pushes nothing: the next pop must be the sentinel's neighbour.

  ; Another letter case and a trailing backslash.
  Pluvex2::KillProcessesByPath "${HELPERS_UPPER}\PVX_NSIS_IDLE.exe\"
  !insertmacro Record "kill"
  Pluvex2::FindProcess "${IDLE}"
  !insertmacro Record "find-after-kill"
  Pluvex2::WaitProcess "1000" "${IDLE}"
  !insertmacro Record "wait-gone"
  Pluvex2::KillProcessesByPath "C:\nowhere\nothing.exe"
  !insertmacro Record "kill-nothing"
  Pluvex2::GetProcessNameById "0"
  !insertmacro Record "name-of-id-0"

  ; An argument far longer than the 260-unit buffer it is popped into.
  StrCpy $0 "x"
  StrCpy $1 0
  grow:
    StrCpy $0 "$0$0"
    IntOp $1 $1 + 1
    IntCmp $1 10 0 grow
  Pluvex2::FindProcess "$0"
  !insertmacro Record "find-long-name"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
