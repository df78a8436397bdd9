; Flarn's installer and uninstaller (Modern UI 2) over the Pluvex2 kit: the
; licence page, a checked installation folder, no downgrade, one setup at a
; time, the running browser closed before its files are replaced, progress
; reported to the program that started the setup, shortcuts with the
; browser's application id, pinning, the firewall, the channel and the
; browser's settings document, the log, and an uninstaller that removes
; what the installer made.
;
;   makensis [-DPVX_TARGET=amd64-unicode] [-DPVX_PLUGINS=<folder>] Flarn.nsi
;
; PVX_TARGET picks the installer's target and the plug-in folder below
; PVX_PLUGINS (left out: the plug-in folders makensis already knows, as
; when the release archive is unpacked into the NSIS folder). Other
; switches: PAYLOAD (the folder holding Flarn.exe, default payload\),
; FLARN_VERSION (default: Flarn.exe's own version), OUTFILE, PVX_AUTO_NEXT
; (every page presses its own Next button: for unattended page runs).
;
; Command line of the built installer, in this order: /S (silent),
; handle=<window> (the launcher's progress window), /log=<file> (the log,
; default %TEMP%\Flarn_setup_<date>.log), /D=<folder> (last). handle= comes
; before /log=, since GetOptions reads /log= up to the next " /".

!ifndef PVX_TARGET
  !define PVX_TARGET x86-unicode
!endif
Target ${PVX_TARGET}
!ifdef PVX_PLUGINS
  !addplugindir /${PVX_TARGET} "${PVX_PLUGINS}\${PVX_TARGET}"
!endif
!ifndef PAYLOAD
  !define PAYLOAD "payload"
!endif
!ifndef FLARN_VERSION
  !getdllversion "${PAYLOAD}\Flarn.exe" FLARN_V_
  !define FLARN_VERSION "${FLARN_V_1}.${FLARN_V_2}.${FLARN_V_3}.${FLARN_V_4}"
!endif
!ifndef OUTFILE
  !define OUTFILE "Flarn-${FLARN_VERSION}-setup.exe"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "Pluvex2.nsh"

!define PRODUCT "Flarn"
!define COMPANY "Zorvi"
!define SETUP_TITLE "Flarn Setup"
!define UNINSTALL_TITLE "Flarn Uninstall"
; One setup or uninstall of Flarn at a time, per session.
!define SETUP_MUTEX "Local\ZorviFlarnSetup"
; The uninstall key is also where the browser's own tools look for Flarn.
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Flarn"
!define FLARN_KEY "Software\Zorvi\Flarn"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Exit codes a launcher can tell apart.
!define EXIT_DOWNGRADE 3
!define EXIT_BUSY 4
!define EXIT_BROWSER_RUNNING 5

Name "${PRODUCT}"
Caption "${SETUP_TITLE}"
UninstallCaption "${UNINSTALL_TITLE}"
OutFile "${OUTFILE}"
; A per-user browser: no elevation, the user's own program folder.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\${COMPANY}\${PRODUCT}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

; The channel is read back from this version block by GetTn.
VIProductVersion "${FLARN_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${SETUP_TITLE}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"
VIAddVersionKey "FileVersion" "${FLARN_VERSION}"
VIAddVersionKey "ProductVersion" "${FLARN_VERSION}"
VIAddVersionKey "ChannelName" "example_zvbrowser_ie_dg"

Var LogFile
Var Launcher      ; "yes" when the command line names a progress window
Var PreviousDir   ; the folder of an earlier installation, or empty
Var AutoStart     ; from the settings document: "1" or "0"

; ---------------------------------------------------------------------------
; Steps: each one goes to the log (and to the details list on screen).

!macro Step text
  DetailPrint "${text}"
  ${Pluvex2WriteLog} 37 "${text}"
!macroend
!define Step "!insertmacro Step"

; Opens the log named by /log= on the command line, or the default one.
!macro OpenLog default
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/log=" $LogFile
  ${If} ${Errors}
  ${OrIf} $LogFile == ""
    StrCpy $LogFile "${default}"
  ${EndIf}
  ${Pluvex2InitLog} "$LogFile"
!macroend

; Reports a percentage to the launcher's window, when there is one.
!macro Progress percent
  ${If} $Launcher == "yes"
    ${Pluvex2ReportTxProgress} "${percent}" "$CMDLINE" $R9
    ${Step} "progress ${percent}% reported to the launcher: $R9"
  ${EndIf}
!macroend
!define Progress "!insertmacro Progress"

; Only one setup at a time: raise an earlier setup's window and leave, or
; wait (up to 10 s) for a silent one to end, then hold the setup mutex
; until this process ends (Windows releases it then).
!macro OneSetupAtATime title
  ${If} ${Pluvex2SetupActivated} "${title}"
    ${Step} "another setup window is open: raised it instead"
    SetErrorLevel ${EXIT_BUSY}
    Quit
  ${EndIf}
  ${IfNot} ${Pluvex2InstallClosed} "${SETUP_MUTEX}"
    ${Step} "another setup is still running: giving up"
    MessageBox MB_ICONSTOP "Another Flarn setup is running. Try again when it has finished." /SD IDOK
    SetErrorLevel ${EXIT_BUSY}
    Quit
  ${EndIf}
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "${SETUP_MUTEX}") p .r0'
  ${Step} "setup mutex ${SETUP_MUTEX} held"
!macroend

; Closes a running Flarn of this user or session before its files change.
!macro CloseBrowser
  ${If} ${Pluvex2BrowserRunning}
    ${Step} "Flarn is running: asking it to close"
    ${IfNot} ${Pluvex2BrowserClosed}
      ${Step} "Flarn did not close: stopping"
      MessageBox MB_ICONSTOP "Close Flarn and start again." /SD IDOK
      SetErrorLevel ${EXIT_BROWSER_RUNNING}
      Quit
    ${EndIf}
    ${Step} "Flarn closed"
  ${Else}
    ${Step} "Flarn is not running"
  ${EndIf}
  ; The tray program of older versions goes as well.
  ${Pluvex2QuitZEVuva}
!macroend

; Presses Next on the page being shown (PVX_AUTO_NEXT builds only).
!macro AutoNext page
  ${Step} "page: ${page}"
  !ifdef PVX_AUTO_NEXT
    GetDlgItem $R9 $HWNDPARENT 1
    System::Call 'user32::PostMessageW(p $HWNDPARENT, i ${WM_COMMAND}, p 1, p R9)'
  !endif
!macroend

; ---------------------------------------------------------------------------
; Pages

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_SHOW LicenceShow
!insertmacro MUI_PAGE_LICENSE "licence.txt"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW DirectoryShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Flarn"
!define MUI_FINISHPAGE_RUN_FUNCTION LaunchFlarn
!ifdef PVX_AUTO_NEXT
  !define MUI_FINISHPAGE_RUN_NOTCHECKED
!endif
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ConfirmShow
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.FinishShow
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; Installer

Function .onInit
  !insertmacro OpenLog "$TEMP\Flarn_setup_$${DATE}.log"
  ${Step} "Flarn ${FLARN_VERSION} setup (${PVX_TARGET}) started: $CMDLINE"
  ; Pluvex2.nsh and Pluvex2.dll of one release, or no installation. The
  ; check unpacks the plug-in; its whole file version goes to the log.
  ${Pluvex2LoadedVersion} $0
  ${GetFileVersion} "$PLUGINSDIR\Pluvex2.dll" $1
  ${Step} "plug-in Pluvex2.dll $1"
  ${IfNot} ${Pluvex2VersionMatches}
    ${Step} "Pluvex2.dll $0 does not belong to Pluvex2.nsh ${PLUVEX2_VERSION}"
    MessageBox MB_ICONSTOP "This setup is damaged." /SD IDOK
    Quit
  ${EndIf}
  !insertmacro OneSetupAtATime "${SETUP_TITLE}"

  ReadRegStr $PreviousDir HKCU "${UNINST_KEY}" "InstallDir"
  ${If} $PreviousDir != ""
    ${Step} "earlier installation in $PreviousDir"
  ${EndIf}
  ; No downgrade: a Flarn newer than this setup stays as it is.
  ${If} "$INSTDIR\Flarn.exe" ${Pluvex2FileNewerThan} "${FLARN_VERSION}"
    ${Step} "the installed Flarn is newer than ${FLARN_VERSION}: not downgrading"
    MessageBox MB_ICONINFORMATION "A newer Flarn is already installed." /SD IDOK
    SetErrorLevel ${EXIT_DOWNGRADE}
    Quit
  ${EndIf}

  ; A launcher that wants progress names its window on the command line;
  ; looking for it sends nothing, so it is told 0 for "started".
  ${If} ${Pluvex2LauncherPresent} "$CMDLINE"
    StrCpy $Launcher "yes"
    ${Step} "progress goes to the launcher's window"
    ${Progress} 0
  ${Else}
    StrCpy $Launcher "no"
  ${EndIf}
FunctionEnd

Function LicenceShow
  ; The page's own reader would take the file in the system code page.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\licence.txt" "licence.txt"
  ${Pluvex2SetLicense} "$PLUGINSDIR\licence.txt" "$mui.Licensepage.LicenseText"
  System::Call 'user32::GetWindowTextW(p $mui.Licensepage.LicenseText, w .r0, i 19)'
  !insertmacro AutoNext "licence, beginning $\"$0$\""
FunctionEnd

Function DirectoryShow
  !insertmacro AutoNext "installation folder $INSTDIR"
FunctionEnd

; Flarn gets a folder of its own: a chosen folder that neither ends in
; \Flarn nor was made for Flarn gets \Flarn added.
Function DirectoryLeave
  ${Pluvex2CheckInstDir} "$INSTDIR" "${PRODUCT}" $0
  ${If} $0 != ""
  ${AndIfNot} ${Pluvex2AutoGeneratedDir} "$INSTDIR"
    StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
  ${EndIf}
  ${Step} "installation folder checked: $INSTDIR"
FunctionEnd

Function FinishShow
  !insertmacro AutoNext "finish"
FunctionEnd

Function LaunchFlarn
  ; Unelevated, through the desktop shell, as the user would start it.
  ${Pluvex2BehaveStartBrowser} "$INSTDIR\Flarn.exe" ""
  ${Step} "Flarn started"
FunctionEnd

Section "Flarn" SecFlarn
  SectionIn RO
  ${Step} "installing into $INSTDIR"
  ${Progress} 5
  !insertmacro CloseBrowser
  ${Progress} 20

  SetOutPath "$INSTDIR"
  File "${PAYLOAD}\Flarn.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${Step} "files copied: Flarn.exe, uninstall.exe"
  ${Progress} 50

  ; The browser's default settings, handed over enciphered.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\defaults.xml" "defaults.xml"
  ${Pluvex2GetDefaultDatas} "$PLUGINSDIR\defaults.xml" "$INSTDIR" \
      $AutoStart $1 $2 $3 $4 $5 $6 $7
  ${Step} "settings: browserconfig written; start with Windows $AutoStart, make default $1, home page [$2|$3] $4, search [$5|$6] $7"

  ; The channel this setup was built for, plain and enciphered.
  ${Pluvex2GetTn} $1 $0
  ${Pluvex2GetPreInstMainTn} $2
  WriteRegStr HKCU "${FLARN_KEY}" "Tn" "$0"
  ${Step} "channel $1 (earlier installation's channel: [$2])"
  ${Pluvex2GetWexo77Link} "$INSTDIR" $0
  ${Step} "start page $0"

  ${Pluvex2GetUserId} $1 $0
  ${Step} "machine $0, hardware $1"
  ${Progress} 70

  ; Shortcuts carry the browser's application id, so that the taskbar
  ; groups the browser's windows under them.
  ${If} $PreviousDir != ""
  ${AndIf} $PreviousDir != $INSTDIR
    ${Pluvex2UpdateMyShortCut} "$PreviousDir\Flarn.exe" "$INSTDIR\Flarn.exe"
    ${Step} "shortcuts to $PreviousDir\Flarn.exe now start $INSTDIR\Flarn.exe"
  ${EndIf}
  CreateShortCut "$DESKTOP\Flarn.lnk" "$INSTDIR\Flarn.exe"
  ${Pluvex2AddShortCutAppId} "$DESKTOP\Flarn.lnk"
  CreateDirectory "$SMPROGRAMS\Flarn"
  CreateShortCut "$SMPROGRAMS\Flarn\Flarn.lnk" "$INSTDIR\Flarn.exe"
  ${Pluvex2AddShortCutAppId} "$SMPROGRAMS\Flarn\Flarn.lnk"
  CreateShortCut "$SMPROGRAMS\Flarn\Uninstall Flarn.lnk" "$INSTDIR\uninstall.exe"
  ${Pluvex2ZVPintToTaskBar} "$DESKTOP\Flarn.lnk"
  ${Pluvex2ClearJumpList}
  ${Pluvex2RefreshIcons}
  ${Step} "shortcuts: desktop and start menu, with the application id; pinned to the taskbar"

  ${Pluvex2AddAclToFireWall} "$INSTDIR" $0
  ${Step} "firewall entries for Flarn's programs: $0"

  ; Start-up entries of earlier versions go; this one comes back if wanted.
  ${Pluvex2DeleteOldFlarnAutoRun}
  ${If} $AutoStart == "1"
    WriteRegStr HKCU "${RUN_KEY}" "Flarn" '"$INSTDIR\Flarn.exe" --autorun'
    ${Step} "Flarn starts with Windows"
  ${EndIf}

  WriteRegStr HKCU "${UNINST_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${FLARN_VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Flarn.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${Progress} 100
  ${Step} "Flarn ${FLARN_VERSION} installed"
SectionEnd

; ---------------------------------------------------------------------------
; Uninstaller

Function un.onInit
  !insertmacro OpenLog "$TEMP\Flarn_uninstall_$${DATE}.log"
  ${Step} "Flarn uninstall started: $CMDLINE"
  !insertmacro OneSetupAtATime "${UNINSTALL_TITLE}"
FunctionEnd

Function un.ConfirmShow
  !insertmacro AutoNext "confirm $INSTDIR"
FunctionEnd

Function un.FinishShow
  !insertmacro AutoNext "finish"
FunctionEnd

Section "Uninstall"
  !insertmacro CloseBrowser

  ${Pluvex2ZVUnPintToTaskBar} "$DESKTOP\Flarn.lnk"
  ${Pluvex2ZVUnPintToStartMenu} "$SMPROGRAMS\Flarn\Flarn.lnk"
  ; Every desktop shortcut that starts this Flarn, whatever its name.
  ${Pluvex2DeleteMyShortCut} "$INSTDIR\Flarn.exe"
  Delete "$DESKTOP\Flarn.lnk"
  Delete "$SMPROGRAMS\Flarn\Flarn.lnk"
  Delete "$SMPROGRAMS\Flarn\Uninstall Flarn.lnk"
  RMDir "$SMPROGRAMS\Flarn"
  ${Pluvex2ClearJumpList}
  ${Step} "shortcuts, pins and jump list removed"

  ${Pluvex2DelAclToFireWall} "$INSTDIR\Flarn.exe" $0
  ${Step} "firewall entry removed: $0"
  ; Flarn's start-up entry, and any left by earlier versions.
  ${Pluvex2DeleteOldFlarnAutoRun}

  Delete "$INSTDIR\Flarn.exe"
  Delete "$INSTDIR\Flarn.exe.txt" ; what the stand-in records
  Delete "$INSTDIR\browserconfig"
  Delete "$INSTDIR\uninstall.exe"
  DeleteRegKey HKCU "${UNINST_KEY}"
  DeleteRegKey HKCU "${FLARN_KEY}"
  ; Only a folder made for Flarn goes with everything in it.
  ${If} ${Pluvex2AutoGeneratedDir} "$INSTDIR"
    RMDir /r "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
  ${Pluvex2RefreshIcons}
  ; The user's browsing data stay for a later installation.
  ${Pluvex2GetUserPath} $0
  ${Step} "Flarn removed from $INSTDIR; the user's data stay in $0"
SectionEnd
