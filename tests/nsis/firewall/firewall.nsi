; The firewall exports through a real installer. Wine's firewall reads as
; switched off, so both answer "false" and push exactly one word each.
!include "harness.nsh"

; A directory name far beyond the 260-unit argument buffer.
!define LONG "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::AddAclToFireWall "$INSTDIR"
  !insertmacro Record "add"
  Pluvex2::DelAclToFireWall "$INSTDIR\Flarn.exe"
  !insertmacro Record "del"
  Pluvex2::AddAclToFireWall ""
  !insertmacro Record "add-empty"
  Pluvex2::DelAclToFireWall "$INSTDIR\${LONG}"
  !insertmacro Record "del-long"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
