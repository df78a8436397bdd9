; The installer-window macros of Pluvex2.nsh in a real installer that
; shows a page: the window state, raising the installer's own window, the
; folder dialog (closed by a timer of the page), a picture and a licence
; text in controls of the page, the mutex wait and the progress record
; sent to a stand-in receiver. The receiver is found by its window's title,
; which the Flarn example's launcher shares: kit_setup.lock holds "browser",
; as those runs do.
!include "kit.nsh"
!include "nsDialogs.nsh"
AutoCloseWindow true
Caption "pvx kit setup window"

!define RECEIVER "pvx_kit_receiver.exe"

Page custom KitPage
Page instfiles

Var Label

; "label=found [registers]": the macro's answer for a command line, and
; whether $0, $1, $3 and the top of the stack are as they were.
!macro LauncherCase label cmdline want
  StrCpy $0 "r0"
  StrCpy $1 "r1"
  StrCpy $3 "r3"
  !insertmacro Mine
  ${Pluvex2LauncherWindow} "${cmdline}" $5
  Pop $R9
  StrCpy $6 "wrong"
  StrCmp $5 "${want}" 0 +2
    StrCpy $6 "right"
  !insertmacro Write "${label}" "$6 [$0 $1 $3 $R9]"
!macroend

Function .onInit
  SetSilent normal
  !insertmacro OpenResults
  !insertmacro PushSentinel
FunctionEnd

Function KitPage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 50% "before"
  Pop $Label
  ${NSD_CreateBitmap} 0 50% 100% 50% ""
  Pop $1
  InitPluginsDir
  File "/oname=$PLUGINSDIR\kit.bmp" "${NSISDIR}\Contrib\Graphics\Header\nsis.bmp"
  FileOpen $2 "$PLUGINSDIR\licence.txt" w
  FileWrite $2 "kit licence text"
  FileClose $2

  !insertmacro Mine
  ${Pluvex2SetLicense} "$PLUGINSDIR\licence.txt" "$Label"
  ${NSD_GetText} $Label $2
  !insertmacro Check "licence" "$2"

  !insertmacro Mine
  ${Pluvex2SetControlImage} "$PLUGINSDIR\kit.bmp" "$1"
  SendMessage $1 0x173 0 0 $2  ; STM_GETIMAGE of IMAGE_BITMAP
  StrCpy $3 "none"
  IntCmp $2 0 +2
    StrCpy $3 "set"
  !insertmacro Check "image" "$3"

  ${NSD_CreateTimer} PageShown 200
  nsDialogs::Show
FunctionEnd

Function PageShown
  ${NSD_KillTimer} PageShown

  !insertmacro Mine
  ${Pluvex2GetSetupWindowStat} $0
  !insertmacro Check "window-stat" "$0"
  !insertmacro Mine
  StrCpy $0 "false"
  ${If} ${Pluvex2SetupWindowShown}
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "window-shown-test" "$0"

  !insertmacro Mine
  ${Pluvex2ActivateSetup} "pvx kit setup window" $0
  !insertmacro Check "activate-own" "$0"
  !insertmacro Mine
  ${Pluvex2ActivateSetup} "pvx kit no such window" $0
  !insertmacro Check "activate-none" "$0"
  !insertmacro Mine
  StrCpy $0 "neither"
  ${If} ${Pluvex2SetupActivated} "pvx kit no such window"
    StrCpy $0 "true"
  ${ElseIf} ${Pluvex2SetupActivated} "pvx kit setup window"
    StrCpy $0 "second"
  ${EndIf}
  !insertmacro Check "activated-test" "$0"

  ; The dialog runs its own message loop on this thread, where the page's
  ; timer still fires and accepts the folder the dialog starts on.
  ${NSD_CreateTimer} AcceptFolder 500
  !insertmacro Mine
  ${Pluvex2SelectFordDialog} "C:\" $0
  !insertmacro Check "folder" "$0"

  SendMessage $HWNDPARENT 0x408 1 0  ; the host's request for the next page
FunctionEnd

; Presses OK in this process's folder dialog, once it is there.
Function AcceptFolder
  System::Call 'kernel32::GetCurrentProcessId() i .r6'
  StrCpy $4 0
  next_dialog:
    FindWindow $4 "#32770" "" 0 $4
    StrCmp $4 0 done
    System::Call 'user32::GetWindowThreadProcessId(p r4, *i .r5)'
    IntCmp $5 $6 0 next_dialog next_dialog
    System::Call 'user32::IsWindowVisible(p r4) i .r5'
    IntCmp $5 0 next_dialog
    ${NSD_KillTimer} AcceptFolder
    GetDlgItem $5 $4 1
    System::Call 'user32::PostMessageW(p r4, i 0x111, p 1, p r5)'
  done:
FunctionEnd

Section
  !insertmacro Mine
  ${Pluvex2WaitInstallClose} "Local\pvx_kit_setup_mutex" $0
  !insertmacro Check "wait-install-close" "$0"
  !insertmacro Mine
  StrCpy $0 "false"
  ${If} ${Pluvex2InstallClosed} "Local\pvx_kit_setup_mutex"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "install-closed-test" "$0"

  CopyFiles /SILENT "${HELPERS}\pvx_fake_browser.exe" "${TESTDIR}\${RECEIVER}"
  Exec '"${TESTDIR}\${RECEIVER}" --record="${TESTDIR}\receiver.txt" --progress'
  StrCpy $1 0
  wait_receiver:
    Sleep 100
    IntOp $1 $1 + 1
    FindWindow $2 "PvxProgressReceiver" "progress receiver"
    StrCmp $2 0 0 receiver_up
    IntCmp $1 50 receiver_up wait_receiver receiver_up
  receiver_up:
  ; The launcher look-up: the handle ReportTxProgress would read, only
  ; when that window is there, and the script's registers kept.
  !insertmacro LauncherCase "launcher-named" "/S handle=$2" "$2"
  !insertmacro LauncherCase "launcher-blanks-sign-then-more" "/S handle= +$2 /log=x.log" "$2"
  !insertmacro LauncherCase "launcher-leading-zero" "handle=0$2" "$2"
  !insertmacro LauncherCase "launcher-none" "/S /log=x.log" ""
  !insertmacro LauncherCase "launcher-no-number" "handle=/log" ""
  !insertmacro LauncherCase "launcher-zero" "handle=000" ""
  !insertmacro LauncherCase "launcher-case" "Handle=$2" ""
  !insertmacro LauncherCase "launcher-first-counts" "handle=x handle=$2" ""
  StrCpy $0 "false"
  ${If} ${Pluvex2LauncherPresent} "/S handle=$2"
  ${AndIfNot} ${Pluvex2LauncherPresent} "/S"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Write "launcher-test" "$0"
  ; None of that reached the receiver.
  StrCpy $0 "none"
  FileOpen $3 "${TESTDIR}\receiver.txt" r
  launcher_lines:
    FileRead $3 $4
    IfErrors launcher_end
    StrCpy $4 $4 8
    StrCmp $4 "copydata" 0 launcher_lines
    StrCpy $0 "a record"
  launcher_end:
  FileClose $3
  !insertmacro Write "launcher-sent" "$0"

  ; Progress first, then the command line that names the receiver.
  !insertmacro Mine
  ${Pluvex2ReportTxProgress} "45" "/S handle=$2" $0
  !insertmacro Check "progress" "$0"
  !insertmacro Mine
  StrCpy $0 "false"
  ${If} "46" ${Pluvex2ProgressReported} "/S handle=$2"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "progress-test" "$0"
  !insertmacro Mine
  StrCpy $0 "false"
  ${IfNot} "47" ${Pluvex2ProgressReported} "/S"
    StrCpy $0 "true"
  ${EndIf}
  !insertmacro Check "no-receiver-test" "$0"
  ${Pluvex2KillProcessesByPath} "${TESTDIR}\${RECEIVER}" $0
  ; The launcher has gone: its handle names no window any more.
  !insertmacro LauncherCase "launcher-gone" "handle=$2" ""
  ; The receiver recorded the value 45 as its eight bytes.
  StrCpy $0 "not received"
  FileOpen $2 "${TESTDIR}\receiver.txt" r
  receiver_lines:
    FileRead $2 $3
    IfErrors receiver_end
    StrCpy $3 $3 "" -17
    StrCmp $3 "2d00000000000000$\n" 0 receiver_lines
    StrCpy $0 "received"
  receiver_end:
  FileClose $2
  !insertmacro Write "progress-record" "$0"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
