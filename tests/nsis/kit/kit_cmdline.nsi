; The command line a launcher gives the setup, read as the reference shows:
; GetOptions for the script's own options, the whole line for the plug-in.
; With handle= first every reading works; with /log= first GetOptions takes
; handle= into the log's name, which is why the reference puts it first.
!include "kit.nsh"
!include "FileFunc.nsh"

!macro ReadLine label line
  ${GetOptions} "${line}" "/log=" $0
  ${Pluvex2LauncherWindow} "${line}" $1
  StrCpy $2 "no window"
  StrCmp $1 "" +2
    StrCpy $2 "window"
  !insertmacro Write "${label}" "log [$0] $2"
!macroend

Section
  !insertmacro OpenResults
  ; A window that exists whatever runs: the desktop's.
  System::Call 'user32::GetDesktopWindow() p .r3'
  !insertmacro ReadLine "handle-first" "/S handle=$3 /log=C:\t\setup.log"
  !insertmacro ReadLine "log-first" "/S /log=C:\t\setup.log handle=$3"
  !insertmacro CloseResults
SectionEnd
