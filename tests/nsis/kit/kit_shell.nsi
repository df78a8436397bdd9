; The shell macros of Pluvex2.nsh in a real installer, on a desktop
; shortcut whose targets lie in this test's own folder, and on start-up
; entries of its own. The shell's tests take turns through one mutex.
!include "kit.nsh"

!define RUN "Software\Microsoft\Windows\CurrentVersion\Run"
!define LINK "$DESKTOP\pvx kit shortcut.lnk"

; The shortcut's "target|icon|index", read back by a helper, into $0.
!macro ReadLink
  ExecWait '"${HELPERS}\pvx_shell_readlink.exe" "${LINK}" "${TESTDIR}\link.txt"'
  FileOpen $R8 "${TESTDIR}\link.txt" r
  FileRead $R8 $0
  FileClose $R8
  Delete "${TESTDIR}\link.txt"
  StrCpy $0 $0 -1  ; the line feed
  StrCpy $R8 $0 "" -1
  StrCmp $R8 "$\r" 0 +2
    StrCpy $0 $0 -1
!macroend

Section
  !insertmacro OpenResults
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Local\PvxShellTestState") p .r8'
  System::Call 'kernel32::WaitForSingleObject(p r8, i 60000) i .r0'
  !insertmacro Write "lock" "$0"
  !insertmacro PushSentinel

  CreateShortCut "${LINK}" "${TESTDIR}\Old\app.exe"
  ; Old target first, then the new one.
  !insertmacro Mine
  ${Pluvex2UpdateMyShortCut} "${TESTDIR}\Old\app.exe" "${TESTDIR}\New\app.exe"
  !insertmacro ReadLink
  !insertmacro Check "update" "$0"

  !insertmacro Mine
  ${Pluvex2AddShortCutAppId} "${LINK}"
  !insertmacro ReadLink
  !insertmacro Check "app-id" "$0"

  !insertmacro Mine
  ${Pluvex2ZVPintToTaskBar} "${LINK}"
  !insertmacro Check "pin-taskbar" ""
  !insertmacro Mine
  ${Pluvex2ZVUnPintToTaskBar} "${LINK}"
  !insertmacro Check "unpin-taskbar" ""
  !insertmacro Mine
  ${Pluvex2ZVPintToStartMenu} "${LINK}"
  !insertmacro Check "pin-start" ""
  !insertmacro Mine
  ${Pluvex2ZVUnPintToStartMenu} "${LINK}"
  !insertmacro Check "unpin-start" ""
  !insertmacro Mine
  ${Pluvex2ClearJumpList}
  !insertmacro Check "jump-list" ""

  !insertmacro Mine
  ${Pluvex2DeleteMyShortCut} "${TESTDIR}\New\app.exe"
  StrCpy $0 "there"
  IfFileExists "${LINK}" +2
    StrCpy $0 "gone"
  !insertmacro Check "delete" "$0"
  Delete "${LINK}"

  WriteRegStr HKCU "${RUN}" "pvx kit old" '"${TESTDIR}\Flarn\Flarn.exe" --autorun'
  WriteRegStr HKCU "${RUN}" "pvx kit other" '"${TESTDIR}\other.exe"'
  !insertmacro Mine
  ${Pluvex2DeleteOldFlarnAutoRun}
  ClearErrors
  ReadRegStr $0 HKCU "${RUN}" "pvx kit old"
  StrCpy $1 "kept"
  IfErrors 0 +2
    StrCpy $1 "deleted"
  ClearErrors
  ReadRegStr $0 HKCU "${RUN}" "pvx kit other"
  StrCpy $2 "kept"
  IfErrors 0 +2
    StrCpy $2 "deleted"
  !insertmacro Check "autorun" "$1 $2"
  DeleteRegValue HKCU "${RUN}" "pvx kit other"

  ; The icon size is written back as it was.
  !define METRICS "Control Panel\Desktop\WindowMetrics"
  ClearErrors
  ReadRegStr $3 HKCU "${METRICS}" "Shell Icon Size"
  StrCpy $4 "had"
  IfErrors 0 +2
    StrCpy $4 "none"
  WriteRegStr HKCU "${METRICS}" "Shell Icon Size" "32"
  !insertmacro Mine
  ${Pluvex2RefreshIcons}
  ReadRegStr $0 HKCU "${METRICS}" "Shell Icon Size"
  !insertmacro Check "refresh-icons" "$0"
  StrCmp $4 "had" 0 +3
    WriteRegStr HKCU "${METRICS}" "Shell Icon Size" "$3"
    Goto +2
  DeleteRegValue HKCU "${METRICS}" "Shell Icon Size"

  !insertmacro CheckSentinel "sentinel"
  System::Call 'kernel32::ReleaseMutex(p r8)'
  System::Call 'kernel32::CloseHandle(p r8)'
  !insertmacro CloseResults
SectionEnd
