; An unstamped build: the placeholder channel name and a product version
; give the fallback identifier.
!include "harness.nsh"

VIProductVersion "2.1.0.3"
VIAddVersionKey "ProductVersion" "2.1.0.3"
VIAddVersionKey "ChannelName" "{ChannelName need to be replaced!}"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::GetMainTn
  !insertmacro Record "main"
  Pluvex2::GetTn "unused"
  Pop $0
  !insertmacro Record "tn-plain"
  StrLen $1 $0
  !insertmacro Write "tn-enciphered-length" "$1"
  Pluvex2::GetOriginalTn "$0"
  !insertmacro Record "original"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
