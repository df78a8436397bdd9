; Log exports: the installer's log file, in the work folder; its lines reach
; the disk when the installer ends (they are buffered until then).
Section "-log"
  Pluvex2::InitLog "$INSTDIR\example_$${DATE}.log"
  !insertmacro Show "InitLog($INSTDIR\example_$${DATE}.log)" "(pushes nothing)"
  Pluvex2::WriteLog "5" "example installer started: 100% plain text, %s stays as written"
  !insertmacro Show "WriteLog(5, example installer started: ...)" "(pushes nothing)"
  Pluvex2::WriteLog "0x10" "level given in hexadecimal"
  !insertmacro Show "WriteLog(0x10, level given in hexadecimal)" "(pushes nothing; level 16)"
  Pluvex2::InitLog "$INSTDIR\ignored.log"
  !insertmacro Show "InitLog($INSTDIR\ignored.log) again" "(pushes nothing; the first file stays in use)"
SectionEnd
