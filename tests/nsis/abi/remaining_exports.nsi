; The exports that the other installer tests do not call, each through the
; real host of this build's word size with the stack checked after it:
; SetControlImage puts a bitmap into an nsDialogs control named by its
; handle as text (pointer-wide in a 64-bit installer); the others run with
; arguments that find nothing and push nothing. The page is shown (the
; installer drops silent mode) and moves on by itself.
!include "harness.nsh"
!include "nsDialogs.nsh"
AutoCloseWindow true

Page custom ImagePage
Page instfiles

Function .onInit
  SetSilent normal
  !insertmacro OpenResults
FunctionEnd

Function ImagePage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateBitmap} 0 0 100% 100% ""
  Pop $1
  InitPluginsDir
  File "/oname=$PLUGINSDIR\probe.bmp" "probe.bmp"
  !insertmacro PushSentinel
  Pluvex2::SetControlImage "$PLUGINSDIR\probe.bmp" "$1"
  !insertmacro CheckSentinel "sentinel-image"
  SendMessage $1 ${STM_GETIMAGE} ${IMAGE_BITMAP} 0 $2
  StrCmp $2 0 0 +3
    !insertmacro Write "image" "none"
    Goto +2
  !insertmacro Write "image" "set"
  ${NSD_CreateTimer} NextPage 200
  nsDialogs::Show
FunctionEnd

Function NextPage
  ${NSD_KillTimer} NextPage
  SendMessage $HWNDPARENT 0x408 1 0
FunctionEnd


Section
  !insertmacro PushSentinel
  Pluvex2::ActivateSetup "pvx no such setup window"
  !insertmacro CheckSentinel "activate-setup"
  !insertmacro PushSentinel
  Pluvex2::BringBrowserToForground
  !insertmacro CheckSentinel "bring-browser"
  !insertmacro PushSentinel
  Pluvex2::BringBrowserToForground2
  !insertmacro CheckSentinel "bring-browser2"
  !insertmacro PushSentinel
  Pluvex2::QuitZEVuva
  !insertmacro CheckSentinel "quit-tray-program"
  !insertmacro PushSentinel
  Pluvex2::ExecuteExe "${HELPERS}\pvx_nsis_idle.exe" "10"
  !insertmacro CheckSentinel "execute-exe"
  !insertmacro CloseResults
SectionEnd
