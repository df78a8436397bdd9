; Strings only under code page 1252 while the translation table names
; another pair: ChannelName is not found, ProductVersion is, under the
; user's language and code page 1252.
!include "harness.nsh"

CRCCheck off
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
VIProductVersion "2.1.0.3"
VIAddVersionKey "ProductVersion" "2.1.0.3"
VIAddVersionKey "ChannelName" "abc_ie_dg"
; The block stays 040904e4; the table is made to name (0804, 04b0).
!finalize 'python3 "${__FILEDIR__}/retag_translation.py" "%1" 0804 04b0'

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Pluvex2::GetMainTn
  !insertmacro Record "main"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
