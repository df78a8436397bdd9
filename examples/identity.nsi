; Machine identity: the readable hardware identifier and the machine GUID
; kept below the all-users documents folder (the same on every call).
!define EXAMPLE "identity"
!include "ExampleFrame.nsh"

Section
  ${Pluvex2GetUserId} $0 $1
  !insertmacro Show "GetUserId hardware" "$0"
  !insertmacro Show "GetUserId GUID" "$1"
  ${Pluvex2GetUserId} $2 $3
  ${If} $3 == $1
    !insertmacro Show "GetUserId again" "same GUID"
  ${EndIf}
SectionEnd

!insertmacro ExampleEnd
