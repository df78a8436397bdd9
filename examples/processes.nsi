; Processes and the browser: find, wait for and end programs by name or
; path, and find and close the browser. The installer looks for itself,
; since it is a process that surely runs.
!define EXAMPLE "processes"
!include "ExampleFrame.nsh"

Section
  ${Pluvex2FindProcess} "$EXEFILE" $0
  !insertmacro Show "FindProcess $EXEFILE" "$0"                 ; find
  ${If} ${Pluvex2ProcessRunning} "pvx_nobody.exe"
    !insertmacro Show "ProcessRunning pvx_nobody.exe" "yes"
  ${Else}
    !insertmacro Show "ProcessRunning pvx_nobody.exe" "no"
  ${EndIf}
  ; Name first, then the time in milliseconds.
  ${Pluvex2WaitProcess} "pvx_nobody.exe" 200 $0
  !insertmacro Show "WaitProcess pvx_nobody.exe 200" "$0"        ; notfound
  ${Pluvex2WaitProcess} "$EXEFILE" 200 $0
  !insertmacro Show "WaitProcess $EXEFILE 200" "$0"              ; timeout
  ${Pluvex2WaitExe} "pvx_nobody.exe" 2                          ; returns at once
  ; "success" says the process list was read, not that anything ended.
  ${Pluvex2KillProcessesByPath} "$INSTDIR\pvx_nobody.exe" $0
  !insertmacro Show "KillProcessesByPath" "$0"                   ; success
  ${Pluvex2GetProcessNameById} "0" $0
  !insertmacro Show "GetProcessNameById 0" "[$0]"               ; [] no such process

  ; The browser: found through its windows, closed when it runs.
  ${Pluvex2FindDavozUvadezo} $0
  !insertmacro Show "FindDavozUvadezo" "$0"                     ; unfind
  ${If} ${Pluvex2BrowserRunning}
    ${Pluvex2CloseDavozUvadezo} $0
    !insertmacro Show "CloseDavozUvadezo" "$0"
  ${Else}
    !insertmacro Show "CloseDavozUvadezo" "not needed"
  ${EndIf}
  ; These push nothing and do nothing when their window is not there;
  ; QuitOldFlarn (not called here) ends every process named Flarn.exe.
  ${Pluvex2QuitZEVuva}
  ${Pluvex2BringBrowserToForground}
  !insertmacro Show "QuitZEVuva, BringBrowserToForground" "done"
SectionEnd

!insertmacro ExampleEnd
