; Firewall: authorise the browser's programs under the install folder
; (Flarn.exe, CrashReport.exe, zvtray.exe) and remove one again. "true"
; means the firewall was reached and is on; changing it needs an elevated
; installer (RequestExecutionLevel admin in a real one).
!define EXAMPLE "firewall"
!include "ExampleFrame.nsh"

Section
  ${Pluvex2AddAclToFireWall} "$INSTDIR" $0
  !insertmacro Show "AddAclToFireWall" "$0"
  ${If} ${Pluvex2FirewallRemoved} "$INSTDIR\Flarn.exe"
    !insertmacro Show "DelAclToFireWall" "true"
  ${Else}
    !insertmacro Show "DelAclToFireWall" "false (firewall off or out of reach)"
  ${EndIf}
SectionEnd

!insertmacro ExampleEnd
