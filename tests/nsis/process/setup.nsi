; The installer's own windows through a real installer: a licence text put
; into an nsDialogs control of a shown page and read back, and the mutex
; wait. The page is shown (the installer drops silent mode) and moves on
; by itself.
!include "harness.nsh"
!include "nsDialogs.nsh"
AutoCloseWindow true

Page custom LicencePage
Page instfiles

Function .onInit
  SetSilent normal
  !insertmacro OpenResults
  !insertmacro PushSentinel
FunctionEnd

Function LicencePage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 100% "before"
  Pop $1
  InitPluginsDir
  File "/oname=$PLUGINSDIR\licence.txt" "licence_utf8.txt"

  Pluvex2::SetLicense "$PLUGINSDIR\licence.txt" "$1"
  ${NSD_GetText} $1 $2
  !insertmacro Write "licence" "$2"
  ${NSD_SetText} $1 "kept"
  Pluvex2::SetLicense "$PLUGINSDIR\missing.txt" "$1"
  ${NSD_GetText} $1 $2
  !insertmacro Write "licence-missing" "$2"
  Pluvex2::SetLicense "$PLUGINSDIR\licence.txt" "not a window"
  ${NSD_GetText} $1 $2
  !insertmacro Write "licence-bad-handle" "$2"

  ${NSD_CreateTimer} NextPage 200
  nsDialogs::Show
FunctionEnd

Function NextPage
  ${NSD_KillTimer} NextPage
  ; Now the installer's window is up.
  Pluvex2::GetSetupWindowStat ""
  !insertmacro Record "window-stat"
  ; The host's own request to move to the next page.
  SendMessage $HWNDPARENT 0x408 1 0
FunctionEnd

Section
  Pluvex2::WaitInstallClose "Local\pvx_nsis_setup_mutex"
  !insertmacro Record "wait-install-close"
  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
