; Machine identity: GetUserId pushes the hardware identifier and then the
; machine GUID, so the GUID is popped first.
Section "-identity"
  Pluvex2::GetUserId ""
  Pop $0
  Pop $1
  !insertmacro Show "GetUserId() machine GUID" "[$0]"
  !insertmacro Show "GetUserId() hardware identifier" "[$1]"
  SetShellVarContext all
  ReadINIStr $2 "$DOCUMENTS\Zorvi\Common\I18N\conf.db" "config4" "config11"
  SetShellVarContext current
  !insertmacro Show "conf.db [config4] config11" "[$2]"
SectionEnd
