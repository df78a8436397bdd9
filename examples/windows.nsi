; The installer's windows and progress: another installer window raised,
; the window state, one setup at a time, and progress to the launcher
; that started this installer with "handle=<window>" in its command line:
;   windows-setup.exe handle=197304 /log=C:\t\setup.log
; (handle= before the options read with GetOptions, /D= last).
; SelectFordDialog, SetControlImage and SetLicense need a page: see
; Flarn.nsi.
!define EXAMPLE "windows"
!include "ExampleFrame.nsh"
!include "FileFunc.nsh"

; The title as the window has it: the Modern UI's own caption ends in a
; blank ("Flarn Setup "), so an installer that others look for sets it.
Caption "Pluvex2 example windows"

Section
  ${Pluvex2ActivateSetup} "Pluvex2 example: no such window" $0
  !insertmacro Show "ActivateSetup" "[$0]"                    ; [] none
  ${Pluvex2GetSetupWindowStat} $0
  !insertmacro Show "GetSetupWindowStat" "$0"                 ; w-1 when silent
  ${Pluvex2WaitInstallClose} "Local\Pluvex2 example setup" $0
  !insertmacro Show "WaitInstallClose" "$0"                   ; success

  ${GetParameters} $1
  ${GetOptions} $1 "/log=" $2
  !insertmacro Show "the /log= option" "[$2]"
  ; Asking whether a launcher is there sends nothing.
  ${Pluvex2LauncherWindow} $CMDLINE $0
  !insertmacro Show "LauncherWindow" "[$0]"                   ; [] or its handle
  ${If} ${Pluvex2LauncherPresent} $CMDLINE
    ${Pluvex2ReportTxProgress} "100" $CMDLINE $0
    !insertmacro Show "ReportTxProgress 100" "$0"
  ${Else}
    !insertmacro Show "ReportTxProgress" "no launcher window named"
  ${EndIf}
SectionEnd

!insertmacro ExampleEnd
