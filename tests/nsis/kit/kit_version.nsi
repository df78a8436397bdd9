; The plug-in's version as an installer sees it: the include file's
; PLUVEX2_VERSION against the file version of the DLL it carries, read
; before and after another export has run, with the error flag cleared.
!include "kit.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  ; The first macro of the installer: nothing has unpacked the DLL yet.
  SetErrors
  !insertmacro Mine
  ${Pluvex2LoadedVersion} $0
  StrCpy $1 "clear"
  IfErrors 0 +2
    StrCpy $1 "set"
  !insertmacro Check "loaded" "$0 errors $1"
  !insertmacro Write "include" "${PLUVEX2_VERSION}"
  StrCpy $1 "differ"
  StrCmp $0 "${PLUVEX2_VERSION}" 0 +2
    StrCpy $1 "same"
  !insertmacro Write "include-against-loaded" "$1"

  ${Pluvex2GetCurTime} $2
  !insertmacro Mine
  ${Pluvex2LoadedVersion} $1
  !insertmacro Check "loaded-again-same" "$1"

  !insertmacro Mine
  StrCpy $0 "refused"
  ${If} ${Pluvex2VersionMatches}
    StrCpy $0 "accepted"
  ${EndIf}
  !insertmacro Check "matching-pair" "$0"

  ; An include file of another release against this DLL.
  !define /redef PLUVEX2_VERSION "0.9.9"
  !insertmacro Mine
  StrCpy $0 "accepted"
  ${IfNot} ${Pluvex2VersionMatches}
    StrCpy $0 "refused"
  ${EndIf}
  !insertmacro Check "mismatched-pair" "$0"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
