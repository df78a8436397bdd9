; The channel exports in an installer without a version resource.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::GetMainTn
  !insertmacro Record "main"
  Pluvex2::GetChannelName
  !insertmacro Record "channel"
  Pluvex2::GetTn "unused"
  !insertmacro Record "tn-enciphered"
  !insertmacro Record "tn-plain"
  Pluvex2::ConvertTnIfNeed "unused" "unused"
  !insertmacro Record "convert-1"
  !insertmacro Record "convert-2"
  !insertmacro Record "convert-3"
  ; Short texts have no whole block: they are their own enciphered form.
  Pluvex2::GetOriginalTn "a_ie_dg"
  !insertmacro Record "original-short"
  Pluvex2::GetOriginalTn ""
  !insertmacro Record "original-empty"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
