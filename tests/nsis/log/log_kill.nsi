; The installer's log survives a kill: the installer logs, closes its
; results, then a peer ends it (no unload, so nothing is flushed at the
; end); log_kill.check finds every line in the file all the same.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Delete "$TEMP\pvx_nsis_kill.log"

  Pluvex2::InitLog "%TEMP%\pvx_nsis_kill.log"
  Pluvex2::WriteLog "5" "first line"
  Pluvex2::WriteLog "6" "second line"
  Pluvex2::WriteLog "7" "last line before the kill"

  !insertmacro Write "temp" "$TEMP"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
  ; Ended 2.5 s from now: every line is older than a second by then.
  Exec '"${HELPERS}\pvx_log_peer.exe" kill-parent 2500'
  Sleep 20000
  Pluvex2::WriteLog "8" "not reached: the installer was ended"
SectionEnd
