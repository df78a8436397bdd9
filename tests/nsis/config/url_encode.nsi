; UrlEncode through a real installer: the characters that must be encoded,
; the ones that stay, and a result longer than the host's strings.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::UrlEncode "a b"
  !insertmacro Record "blank"
  Pluvex2::UrlEncode "é"
  !insertmacro Record "e-acute"
  Pluvex2::UrlEncode "-_.~"
  !insertmacro Record "unreserved"
  Pluvex2::UrlEncode "Az09"
  !insertmacro Record "plain"
  Pluvex2::UrlEncode ""
  !insertmacro Record "empty"

  ; 1023 characters (the most a script string holds) of U+00E9: six
  ; characters each once encoded, cut to the host's 1023.
  StrCpy $0 "é"
  StrCpy $1 0
  grow:
    StrCpy $0 "$0$0"
    IntOp $1 $1 + 1
    IntCmp $1 10 0 grow
  StrLen $2 $0
  !insertmacro Write "long-argument-length" "$2"
  Pluvex2::UrlEncode "$0"
  Pop $3
  StrLen $4 $3
  !insertmacro Write "long-result-length" "$4"
  StrCpy $5 $3 12
  !insertmacro Write "long-result-start" "$5"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
