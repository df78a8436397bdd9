; Strings only under code page 1252 in the translation's own language
; while the table names code page 1200: ProductVersion is found under the
; first language and code page 1252, before the user's language is tried.
!include "harness.nsh"

CRCCheck off
LoadLanguageFile "${NSISDIR}\Contrib\Language files\French.nlf"
VIProductVersion "3.0.0.1"
VIAddVersionKey /LANG=1036 "ProductVersion" "3.0.0.1"
VIAddVersionKey /LANG=1036 "ChannelName" "abc_ie_dg"
; The block stays 040c04e4; the table is made to name (040c, 04b0).
!finalize 'python3 "${__FILEDIR__}/retag_translation.py" "%1" 040c 04b0'

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Pluvex2::GetMainTn
  !insertmacro Record "main"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
