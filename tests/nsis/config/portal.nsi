; GetWexo77Link through a real installer, over channel documents
; enciphered by an independent cipher implementation.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Pluvex2::GetWexo77Link "${HELPERS}\config_fixtures\tn_browser"
  !insertmacro Record "browser-channel"
  Pluvex2::GetWexo77Link "${HELPERS}\config_fixtures\tn_list"
  !insertmacro Record "entry-list"
  Pluvex2::GetWexo77Link "${HELPERS}\config_fixtures\tn_off"
  !insertmacro Record "portal-entry-off"
  Pluvex2::GetWexo77Link "${HELPERS}\config_fixtures\tn_wrong_key"
  !insertmacro Record "wrong-key"
  Pluvex2::GetWexo77Link "${TESTDIR}"
  !insertmacro Record "no-document"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
