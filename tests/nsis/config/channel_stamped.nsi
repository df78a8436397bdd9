; The channel exports in an installer stamped with a real channel name.
!include "harness.nsh"

VIProductVersion "2.1.0.3"
VIAddVersionKey "ProductVersion" "2.1.0.3"
VIAddVersionKey "ChannelName" "abc_zvbrowser_ie_dg"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::GetMainTn
  !insertmacro Record "main"
  Pluvex2::GetChannelName
  !insertmacro Record "channel"

  ; The enciphered form is opaque text: its length, its plain tail (19
  ; units: two whole blocks and three plain units) and its way back.
  Pluvex2::GetTn "unused"
  Pop $0
  Pop $1
  !insertmacro Write "tn-plain" "$1"
  StrLen $2 $0
  !insertmacro Write "tn-enciphered-length" "$2"
  StrCpy $3 $0 "" -3
  !insertmacro Write "tn-enciphered-tail" "$3"
  StrCmp $0 $1 0 +3
    !insertmacro Write "tn-enciphered-differs" "no"
    Goto +2
    !insertmacro Write "tn-enciphered-differs" "yes"
  Pluvex2::GetOriginalTn "$0"
  !insertmacro Record "original"

  Pluvex2::IsHaveTn "unused"
  !insertmacro Record "have-1"
  !insertmacro Record "have-2"
  !insertmacro Record "have-3"
  Pluvex2::ConvertTnIfNeed "unused" "unused"
  !insertmacro Record "convert-1"
  !insertmacro Record "convert-2"
  !insertmacro Record "convert-3"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
