; The log: a file in the install folder ($${DATE} hands ${DATE} to the
; plug-in, which puts the date there), lines at two levels. Lines reach
; the file within about a second and when the installer ends. Watch them
; live with Bin\Pluvex2\zvlog_viewer.exe after switching the pipe on
; (Docs/Pluvex2/formats.md, "Per-user switches").
!define EXAMPLE "log"
!include "ExampleFrame.nsh"

Section
  ${Pluvex2InitLog} "$INSTDIR\example_$${DATE}.log"
  ${Pluvex2WriteLog} 37 "example installer started: 100% plain text"
  ${Pluvex2WriteLog} 0x10 "a level given in hexadecimal"
  FindFirst $0 $1 "$INSTDIR\example_*.log"
  FindClose $0
  !insertmacro Show "log file" "$1"
SectionEnd

!insertmacro ExampleEnd
