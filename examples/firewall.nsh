; Firewall exports: authorise the browser's programs under the install
; directory and remove one again ("false" where the firewall is off).
Section "-firewall"
  Pluvex2::AddAclToFireWall "$INSTDIR"
  !insertmacro ShowPop "AddAclToFireWall($INSTDIR)"
  Pluvex2::DelAclToFireWall "$INSTDIR\Flarn.exe"
  !insertmacro ShowPop "DelAclToFireWall($INSTDIR\Flarn.exe)"
SectionEnd
