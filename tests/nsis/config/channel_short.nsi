; A channel identifier of 7 units has no whole cipher block.
!include "harness.nsh"

VIProductVersion "1.0.0.0"
VIAddVersionKey "ChannelName" "a_ie_dg"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Pluvex2::GetTn "unused"
  !insertmacro Record "tn-enciphered"
  !insertmacro Record "tn-plain"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
