; Launching programs: hidden without waiting, hidden and waited for, and
; through the desktop shell without the installer's elevation. The
; program here is the system's command interpreter writing a file.
!define EXAMPLE "launch"
!include "ExampleFrame.nsh"

Section
  Delete "$INSTDIR\waited.txt"
  ; Waits until the program has ended, so its file is there at once.
  ${Pluvex2ExecuteExeWait} "$SYSDIR\cmd.exe" '/c echo waited> "$INSTDIR\waited.txt"'
  ${If} ${FileExists} "$INSTDIR\waited.txt"
    !insertmacro Show "ExecuteExeWait cmd.exe" "its file is there"
  ${Else}
    !insertmacro Show "ExecuteExeWait cmd.exe" "no file"
  ${EndIf}

  ; Returns at once; the program runs on its own.
  Delete "$INSTDIR\started.txt"
  ${Pluvex2ExecuteExe} "$SYSDIR\cmd.exe" '/c echo started> "$INSTDIR\started.txt"'
  StrCpy $1 0
  ${DoUntil} ${FileExists} "$INSTDIR\started.txt"
    Sleep 100
    IntOp $1 $1 + 1
    ${IfThen} $1 > 100 ${|} ${ExitDo} ${|}
  ${Loop}
  ${If} ${FileExists} "$INSTDIR\started.txt"
    !insertmacro Show "ExecuteExe cmd.exe" "its file came"
  ${Else}
    !insertmacro Show "ExecuteExe cmd.exe" "no file after 10 s"
  ${EndIf}

  ; As the logged-on user, through the desktop shell (explorer); nothing
  ; starts when no desktop shell runs. Pushes nothing either way.
  ${Pluvex2BehaveStartBrowser} "$SYSDIR\cmd.exe" "/c exit"
  !insertmacro Show "BehaveStartBrowser cmd.exe" "asked"
SectionEnd

!insertmacro ExampleEnd
