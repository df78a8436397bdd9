; The shell exports through a real installer: shortcuts the script makes
; with CreateShortCut, Run values it writes itself, the icon refresh seen
; by a window of a helper program, and the calls that push nothing.
!include "harness.nsh"

!define RUN "Software\Microsoft\Windows\CurrentVersion\Run"
!define METRICS "Control Panel\Desktop\WindowMetrics"
!define OLD "C:\PvxNsis\Old\app.exe"
!define NEW "C:\PvxNsis\New\app.exe"

; Writes "label=target|icon|index" of a shortcut, read back by a helper.
!macro RecordLink label file
  ExecWait '"${HELPERS}\pvx_shell_readlink.exe" "${file}" "${TESTDIR}\link.txt"'
  FileOpen $R8 "${TESTDIR}\link.txt" r
  FileRead $R8 $R9
  FileClose $R8
  Delete "${TESTDIR}\link.txt"
  StrCpy $R9 $R9 -1  ; the line feed
  !insertmacro Write "${label}" "$R9"
!macroend

!macro RecordExists label file
  IfFileExists "${file}" 0 +3
    !insertmacro Write "${label}" "there"
    Goto +2
  !insertmacro Write "${label}" "gone"
!macroend

; "label=data", or "label=(missing)" when the value does not exist.
!macro RecordRunValue label name
  ClearErrors
  ReadRegStr $R9 HKCU "${RUN}" "${name}"
  IfErrors 0 +2
    StrCpy $R9 "(missing)"
  !insertmacro Write "${label}" "$R9"
!macroend

Section
  !insertmacro OpenResults
  ; The Wine tests of the shell share the desktop, the Run key and the icon
  ; size; they and this installer take turns through one named mutex.
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Local\PvxShellTestState") p .r8'
  System::Call 'kernel32::WaitForSingleObject(p r8, i 60000) i .r0'
  !insertmacro Write "lock" "$0"
  !insertmacro PushSentinel

  ; ---- shortcuts ----
  CreateShortCut "$DESKTOP\pvx nsis ico.lnk" "${OLD}" "" "C:\PvxNsis\Old\app.ico" 0
  CreateShortCut "$DESKTOP\pvx nsis exe.lnk" "${OLD}" "" "${OLD}" 2
  CreateShortCut "$DESKTOP\pvx nsis other.lnk" "C:\PvxNsis\Other\other.exe"
  CreateDirectory "$DESKTOP\pvx nsis sub"
  CreateShortCut "$DESKTOP\pvx nsis sub\nested.lnk" "${OLD}"

  Pluvex2::UpdateMyShortCut "c:\pvxnsis\old\APP.EXE" "${NEW}"
  !insertmacro RecordLink "ico" "$DESKTOP\pvx nsis ico.lnk"
  !insertmacro RecordLink "exe" "$DESKTOP\pvx nsis exe.lnk"
  !insertmacro RecordLink "other" "$DESKTOP\pvx nsis other.lnk"
  !insertmacro RecordLink "nested" "$DESKTOP\pvx nsis sub\nested.lnk"

  Pluvex2::AddShortCutAppId "$DESKTOP\pvx nsis other.lnk"
  !insertmacro RecordLink "other-with-app-id" "$DESKTOP\pvx nsis other.lnk"

  Pluvex2::DeleteMyShortCut ""
  !insertmacro RecordExists "ico-after-empty-delete" "$DESKTOP\pvx nsis ico.lnk"
  Pluvex2::DeleteMyShortCut "C:\PVXNSIS\NEW\APP.EXE"
  !insertmacro RecordExists "ico-after-delete" "$DESKTOP\pvx nsis ico.lnk"
  !insertmacro RecordExists "exe-after-delete" "$DESKTOP\pvx nsis exe.lnk"
  !insertmacro RecordExists "other-after-delete" "$DESKTOP\pvx nsis other.lnk"
  !insertmacro RecordExists "nested-after-delete" "$DESKTOP\pvx nsis sub\nested.lnk"

  Pluvex2::ZVPintToTaskBar "$DESKTOP\pvx nsis other.lnk"
  Pluvex2::ZVUnPintToTaskBar "$DESKTOP\pvx nsis other.lnk"
  Pluvex2::ZVPintToStartMenu "$DESKTOP\pvx nsis other.lnk"
  Pluvex2::ZVUnPintToStartMenu "$DESKTOP\pvx nsis other.lnk"
  Pluvex2::ClearJumpList

  Delete "$DESKTOP\pvx nsis ico.lnk"
  Delete "$DESKTOP\pvx nsis exe.lnk"
  Delete "$DESKTOP\pvx nsis other.lnk"
  RMDir /r "$DESKTOP\pvx nsis sub"

  ; ---- start-up entries ----
  WriteRegStr HKCU "${RUN}" "pvx nsis old" '"C:\Program Files\Flarn\Flarn.exe" --autorun'
  WriteRegExpandStr HKCU "${RUN}" "pvx nsis expand" '%ProgramFiles%\Flarn\zvtray.exe'
  WriteRegStr HKCU "${RUN}" "pvx nsis begins" 'Flarn.exe --autorun'
  WriteRegStr HKCU "${RUN}" "pvx nsis lower" 'C:\flarn\flarn.exe'
  WriteRegDWORD HKCU "${RUN}" "pvx nsis number" 7
  Pluvex2::DeleteOldFlarnAutoRun
  !insertmacro RecordRunValue "run-old" "pvx nsis old"
  !insertmacro RecordRunValue "run-expand" "pvx nsis expand"
  !insertmacro RecordRunValue "run-begins" "pvx nsis begins"
  !insertmacro RecordRunValue "run-lower" "pvx nsis lower"
  ClearErrors
  ReadRegDWORD $R9 HKCU "${RUN}" "pvx nsis number"
  !insertmacro Write "run-number" "$R9"
  DeleteRegValue HKCU "${RUN}" "pvx nsis begins"
  DeleteRegValue HKCU "${RUN}" "pvx nsis lower"
  DeleteRegValue HKCU "${RUN}" "pvx nsis number"

  ; ---- icon refresh ----
  ClearErrors
  ReadRegStr $7 HKCU "${METRICS}" "Shell Icon Size"
  StrCpy $6 "had"
  IfErrors 0 +2
    StrCpy $6 "none"
  WriteRegStr HKCU "${METRICS}" "Shell Icon Size" "32"
  Exec '"${HELPERS}\pvx_shell_watch.exe" "${TESTDIR}\broadcasts.txt" 2 5000'
  StrCpy $1 0
  wait_ready:
    IfFileExists "${TESTDIR}\broadcasts.txt.ready" ready
    Sleep 50
    IntOp $1 $1 + 1
    IntCmp $1 100 ready wait_ready ready
  ready:
  Pluvex2::RefreshIcons
  StrCpy $1 0
  wait_done:
    IfFileExists "${TESTDIR}\broadcasts.txt" done
    Sleep 50
    IntOp $1 $1 + 1
    IntCmp $1 200 done wait_done done
  done:
  Sleep 100
  FileOpen $R8 "${TESTDIR}\broadcasts.txt" r
  FileRead $R8 $R9
  FileClose $R8
  StrCpy $R9 $R9 -1
  !insertmacro Write "broadcasts" "$R9"
  ReadRegStr $R9 HKCU "${METRICS}" "Shell Icon Size"
  !insertmacro Write "icon-size-after" "$R9"
  StrCmp $6 "had" 0 +3
    WriteRegStr HKCU "${METRICS}" "Shell Icon Size" "$7"
    Goto +2
  DeleteRegValue HKCU "${METRICS}" "Shell Icon Size"

  !insertmacro CheckSentinel "sentinel"
  System::Call 'kernel32::ReleaseMutex(p r8)'
  System::Call 'kernel32::CloseHandle(p r8)'
  !insertmacro CloseResults
SectionEnd
