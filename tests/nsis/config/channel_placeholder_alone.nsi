; The placeholder channel name and no product version anywhere: the
; placeholder is the identifier.
!include "harness.nsh"

VIProductVersion "2.1.0.3"
VIAddVersionKey "ChannelName" "{ChannelName need to be replaced!}"
VIAddVersionKey "FileVersion" "2.1.0.3"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel
  Pluvex2::GetMainTn
  !insertmacro Record "main"
  Pluvex2::GetChannelName
  !insertmacro Record "channel"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
