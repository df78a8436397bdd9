; GetUserId through a real installer: the machine GUID is popped first and
; the hardware identifier second; the store below the all-users documents
; folder holds the GUID, and a second call in the same run repeats it.
; user_id.check runs the installer once more to show the GUID lasts.
!include "harness.nsh"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::GetUserId "unused"
  Pop $0
  Pop $1
  !insertmacro Write "guid" "$0"
  !insertmacro Write "hardware-id" "$1"

  SetShellVarContext all
  ReadINIStr $2 "$DOCUMENTS\Zorvi\Common\I18N\conf.db" "config4" "config11"
  StrCpy $3 "no"
  StrCmpS $0 $2 0 +2
    StrCpy $3 "yes"
  !insertmacro Write "store-holds-guid" "$3"

  ; Again in the same process: the GUID computed once is handed out again.
  Pluvex2::GetUserId ""
  Pop $4
  Pop $5
  StrCpy $3 "no"
  StrCmpS $0 $4 0 +2
    StrCpy $3 "yes"
  !insertmacro Write "second-call-same-guid" "$3"
  StrCpy $3 "no"
  StrCmpS $1 $5 0 +2
    StrCpy $3 "yes"
  !insertmacro Write "second-call-same-hardware-id" "$3"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
