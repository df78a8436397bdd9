; One script, built for x86-unicode and for amd64-unicode and run in the same
; 64-bit prefix: the registry keys of the browser, the programs of either
; word size and the windows of a 32-bit program must give both plug-ins the
; same answers. The runner defines TRAY, IDLE32 and IDLE64 (programs it
; started), INSTALL (the browser's folder) and HANDLE (a window of TRAY).
!include "harness.nsh"

!define RUN "Software\Microsoft\Windows\CurrentVersion\Run"

!macro RecordRunValue label name
  ClearErrors
  ReadRegStr $R9 HKCU "${RUN}" "${name}"
  IfErrors 0 +2
    StrCpy $R9 "(missing)"
  !insertmacro Write "${label}" "$R9"
!macroend

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  Pluvex2::GetPreInstMainTn
  !insertmacro Record "preinst"

  ; The uninstall key names the folder whose Flarn.exe is started; the
  ; browser's 32-bit tray window (not the other program's) gets the
  ; copy-data record.
  Pluvex2::QuitOldFlarn

  Pluvex2::DeleteOldFlarnAutoRun
  !insertmacro RecordRunValue "run-old" "PvxCrossArchOld"
  !insertmacro RecordRunValue "run-keep" "PvxCrossArchKeep"

  Pluvex2::ReportTxProgress "45" "setup.exe /S handle=${HANDLE}"
  !insertmacro Record "progress"

  ; Processes of both word sizes found by their module paths.
  Pluvex2::KillProcessesByPath "${IDLE32}"
  !insertmacro Record "kill-idle32"
  Pluvex2::KillProcessesByPath "${IDLE64}"
  !insertmacro Record "kill-idle64"
  Pluvex2::KillProcessesByPath "${TRAY}"
  !insertmacro Record "kill-tray"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
