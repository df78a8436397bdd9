; The installer's log through a real installer: the file is read by
; log.check after the installer has ended, when the plug-in's unload has
; written the buffered lines.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Delete "$TEMP\pvx_nsis_log_*.log"

  ; Nothing is logged before InitLog.
  Pluvex2::WriteLog "1" "before init"
  ; $$ keeps the dollar sign: the plug-in sees ${DATE}.
  Pluvex2::InitLog "%TEMP%\pvx_nsis_log_$${DATE}.log"
  Pluvex2::WriteLog "5" "100% done %s %d %%"
  Pluvex2::WriteLog "0x10" "hex level"
  ; A second InitLog keeps the first file and logs its line there.
  Pluvex2::InitLog "%TEMP%\pvx_nsis_log_second.log"
  Pluvex2::WriteLog "123" "last line"
  Pluvex2::WriteLog "7" "ends with a line feed$\n"
  Pluvex2::WriteLog "8" ""

  !insertmacro Write "temp" "$TEMP"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
