; Pluvex2.nsh: one macro for every export of the Pluvex2 plug-in.
;
;   !include "Pluvex2.nsh"
;   ${Pluvex2FindProcess} "flarn.exe" $0      ; $0 = "find" or "unfind"
;   ${If} ${Pluvex2ProcessRunning} "flarn.exe" ; LogicLib test
;
; Every macro takes its inputs in the order a script writes them, then the
; variables that receive its results. It pushes the arguments the export
; takes but does not use, so the script's own stack entries are never
; taken, and it pops exactly what the export pushed, so the stack is as it
; was before the call. Each results variable is always written, also where
; the export itself pushes nothing (ActivateSetup) or fewer words
; (ParseVersion). The raw calls (Pluvex2::FindProcess ...) keep working.
;
; Nothing here names an architecture: the script chooses the plug-in
; folder with !addplugindir (x86-unicode or amd64-unicode). The LogicLib
; tests need LogicLib.nsh, included by the script. docs/reference.md
; describes every export and its macro.

!ifndef PLUVEX2_NSH_INCLUDED
!define PLUVEX2_NSH_INCLUDED
!verbose push
!verbose 3

; The release this file belongs to, MAJOR.MINOR.PATCH: the plug-in's own
; version resource carries the same numbers. The build reads the project's
; version from this line. An installer refuses a Pluvex2.dll of another
; release with ${Pluvex2VersionMatches} (see "version of the plug-in" below).
!define PLUVEX2_VERSION "1.1.0"

; The scratch variable of the LogicLib tests and of the ActivateSetup
; sentinel, declared on first use so that a script that needs neither
; gets no "variable not referenced" warning.
!macro _Pluvex2Temp
  !ifndef _PLUVEX2_TEMP_DECLARED
    !define _PLUVEX2_TEMP_DECLARED
    Var /GLOBAL _PLUVEX2_TEMP
  !endif
!macroend

; A fresh number for the labels of one macro insertion: two insertions in
; one function never share a label.
!macro _Pluvex2Unique
  !ifndef _PLUVEX2_UNIQUE
    !define _PLUVEX2_UNIQUE 0
  !endif
  !define /redef /math _PLUVEX2_UNIQUE ${_PLUVEX2_UNIQUE} + 1
!macroend

; A LogicLib test over an export that pushes one word: true when it is
; `_WORD`. The comparison is the last instruction, so LogicLib's relative
; jumps stay valid.
!macro _Pluvex2WordIs _WORD _t _f
  Pop $_PLUVEX2_TEMP
  StrCmp $_PLUVEX2_TEMP `${_WORD}` `${_t}` `${_f}`
!macroend

; ---------------------------------------------------------------- version of the plug-in

; OUT = the file version of the Pluvex2.dll this installer carries, as
; MAJOR.MINOR.PATCH, or "" when it cannot be read. The first call of any
; export unpacks the DLL into $PLUGINSDIR; UrlEncode of "" is called for
; that, as it touches nothing. Clears the error flag.
!macro Pluvex2LoadedVersion _PVX_OUT
  !insertmacro _Pluvex2Temp
  !insertmacro _Pluvex2Unique
  Pluvex2::UrlEncode ""
  Pop $_PLUVEX2_TEMP
  ClearErrors
  GetDllVersion "$PLUGINSDIR\Pluvex2.dll" ${_PVX_OUT} $_PLUVEX2_TEMP
  IfErrors 0 _pvx_version_read_${_PLUVEX2_UNIQUE}
    ClearErrors
    StrCpy ${_PVX_OUT} ""
    Goto _pvx_version_done_${_PLUVEX2_UNIQUE}
  _pvx_version_read_${_PLUVEX2_UNIQUE}:
    ; high word of the low half: PATCH; of the high half: MAJOR, low word MINOR
    IntOp $_PLUVEX2_TEMP $_PLUVEX2_TEMP >> 16
    IntOp $_PLUVEX2_TEMP $_PLUVEX2_TEMP & 0xFFFF
    Push $_PLUVEX2_TEMP
    IntOp $_PLUVEX2_TEMP ${_PVX_OUT} & 0xFFFF
    IntOp ${_PVX_OUT} ${_PVX_OUT} >> 16
    IntOp ${_PVX_OUT} ${_PVX_OUT} & 0xFFFF
    StrCpy ${_PVX_OUT} "${_PVX_OUT}.$_PLUVEX2_TEMP"
    Pop $_PLUVEX2_TEMP
    StrCpy ${_PVX_OUT} "${_PVX_OUT}.$_PLUVEX2_TEMP"
  _pvx_version_done_${_PLUVEX2_UNIQUE}:
!macroend
!define Pluvex2LoadedVersion "!insertmacro Pluvex2LoadedVersion"

; ${IfNot} ${Pluvex2VersionMatches}: the loaded DLL is not the version
; PLUVEX2_VERSION names (the include file and the plug-in of two releases).
!macro _Pluvex2VersionMatches _a _b _t _f
  !insertmacro _Pluvex2Temp
  Push $0
  !insertmacro Pluvex2LoadedVersion $0
  StrCpy $_PLUVEX2_TEMP $0
  Pop $0
  StrCmp $_PLUVEX2_TEMP "${PLUVEX2_VERSION}" `${_t}` `${_f}`
!macroend
!define Pluvex2VersionMatches `"" Pluvex2VersionMatches ""`

; ---------------------------------------------------------------- log

; Opens the installer's log file (path variables ${DATE} ${PID} ${T} ${TIME}).
!macro Pluvex2InitLog _PVX_PATH
  Pluvex2::InitLog `${_PVX_PATH}`
!macroend
!define Pluvex2InitLog "!insertmacro Pluvex2InitLog"

; Writes one log line at a level (a number; 37 is "info").
!macro Pluvex2WriteLog _PVX_LEVEL _PVX_TEXT
  Pluvex2::WriteLog `${_PVX_LEVEL}` `${_PVX_TEXT}`
!macroend
!define Pluvex2WriteLog "!insertmacro Pluvex2WriteLog"

; ---------------------------------------------------------------- processes

; OUT = "find" or "unfind".
!macro Pluvex2FindProcess _PVX_NAME _PVX_OUT
  Pluvex2::FindProcess `${_PVX_NAME}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2FindProcess "!insertmacro Pluvex2FindProcess"

; ${If} ${Pluvex2ProcessRunning} "flarn.exe"
!macro _Pluvex2ProcessRunning _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::FindProcess `${_b}`
  !insertmacro _Pluvex2WordIs "find" `${_t}` `${_f}`
!macroend
!define Pluvex2ProcessRunning `"" Pluvex2ProcessRunning`

; Waits while a process of that name runs, at most SECONDS (negative: no limit).
!macro Pluvex2WaitExe _PVX_NAME _PVX_SECONDS
  Pluvex2::WaitExe `${_PVX_NAME}` `${_PVX_SECONDS}`
!macroend
!define Pluvex2WaitExe "!insertmacro Pluvex2WaitExe"

; Name first, then the time, as for WaitExe (the export itself takes them
; the other way round). OUT = "ok", "timeout" or "notfound".
!macro Pluvex2WaitProcess _PVX_NAME _PVX_MS _PVX_OUT
  Pluvex2::WaitProcess `${_PVX_MS}` `${_PVX_NAME}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2WaitProcess "!insertmacro Pluvex2WaitProcess"

; OUT = "success" (the process list was read) or "failed".
!macro Pluvex2KillProcessesByPath _PVX_PATH _PVX_OUT
  Pluvex2::KillProcessesByPath `${_PVX_PATH}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2KillProcessesByPath "!insertmacro Pluvex2KillProcessesByPath"

; OUT = the percent-encoded image name, or "".
!macro Pluvex2GetProcessNameById _PVX_PID _PVX_OUT
  Pluvex2::GetProcessNameById `${_PVX_PID}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetProcessNameById "!insertmacro Pluvex2GetProcessNameById"

; ---------------------------------------------------------------- browser

; OUT = "find" or "unfind".
!macro Pluvex2FindDavozUvadezo _PVX_OUT
  Pluvex2::FindDavozUvadezo ""
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2FindDavozUvadezo "!insertmacro Pluvex2FindDavozUvadezo"

; ${If} ${Pluvex2BrowserRunning}
!macro _Pluvex2BrowserRunning _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::FindDavozUvadezo ""
  !insertmacro _Pluvex2WordIs "find" `${_t}` `${_f}`
!macroend
!define Pluvex2BrowserRunning `"" Pluvex2BrowserRunning ""`

; OUT = "success" (no browser left) or "failed".
!macro Pluvex2CloseDavozUvadezo _PVX_OUT
  Pluvex2::CloseDavozUvadezo ""
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2CloseDavozUvadezo "!insertmacro Pluvex2CloseDavozUvadezo"

; ${If} ${Pluvex2BrowserClosed}: closes the browser, true on "success".
!macro _Pluvex2BrowserClosed _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::CloseDavozUvadezo ""
  !insertmacro _Pluvex2WordIs "success" `${_t}` `${_f}`
!macroend
!define Pluvex2BrowserClosed `"" Pluvex2BrowserClosed ""`

!macro Pluvex2QuitOldFlarn
  Pluvex2::QuitOldFlarn
!macroend
!define Pluvex2QuitOldFlarn "!insertmacro Pluvex2QuitOldFlarn"

!macro Pluvex2QuitZEVuva
  Pluvex2::QuitZEVuva
!macroend
!define Pluvex2QuitZEVuva "!insertmacro Pluvex2QuitZEVuva"

!macro Pluvex2BringBrowserToForground
  Pluvex2::BringBrowserToForground
!macroend
!define Pluvex2BringBrowserToForground "!insertmacro Pluvex2BringBrowserToForground"

!macro Pluvex2BringBrowserToForground2
  Pluvex2::BringBrowserToForground2
!macroend
!define Pluvex2BringBrowserToForground2 "!insertmacro Pluvex2BringBrowserToForground2"

; ---------------------------------------------------------------- launch

; Starts PROGRAM hidden with PARAMETERS; does not wait.
!macro Pluvex2ExecuteExe _PVX_PROGRAM _PVX_PARAMETERS
  Pluvex2::ExecuteExe `${_PVX_PROGRAM}` `${_PVX_PARAMETERS}`
!macroend
!define Pluvex2ExecuteExe "!insertmacro Pluvex2ExecuteExe"

; Starts PROGRAM hidden and waits for it without a limit.
!macro Pluvex2ExecuteExeWait _PVX_PROGRAM _PVX_PARAMETERS
  Pluvex2::ExecuteExeWait `${_PVX_PROGRAM}` `${_PVX_PARAMETERS}`
!macroend
!define Pluvex2ExecuteExeWait "!insertmacro Pluvex2ExecuteExeWait"

; Starts PROGRAM through the desktop shell, as the logged-on user.
!macro Pluvex2BehaveStartBrowser _PVX_PROGRAM _PVX_PARAMETERS
  Pluvex2::BehaveStartBrowser `${_PVX_PROGRAM}` `${_PVX_PARAMETERS}`
!macroend
!define Pluvex2BehaveStartBrowser "!insertmacro Pluvex2BehaveStartBrowser"

; ---------------------------------------------------------------- installer windows

; OUT = "setuprun" when a window of that title was raised, else "". The
; export pushes nothing when there is no such window: a sentinel below it
; tells the two cases apart.
!macro Pluvex2ActivateSetup _PVX_TITLE _PVX_OUT
  !insertmacro _Pluvex2Temp
  !insertmacro _Pluvex2Unique
  Push "pvx-activate-none"
  Pluvex2::ActivateSetup `${_PVX_TITLE}`
  Pop $_PLUVEX2_TEMP
  StrCmp $_PLUVEX2_TEMP "setuprun" 0 _pvx_activate_none_${_PLUVEX2_UNIQUE}
    Pop ${_PVX_OUT}  ; the sentinel, overwritten below
    StrCpy ${_PVX_OUT} "setuprun"
    Goto _pvx_activate_done_${_PLUVEX2_UNIQUE}
  _pvx_activate_none_${_PLUVEX2_UNIQUE}:
    StrCpy ${_PVX_OUT} ""
  _pvx_activate_done_${_PLUVEX2_UNIQUE}:
!macroend
!define Pluvex2ActivateSetup "!insertmacro Pluvex2ActivateSetup"

; ${If} ${Pluvex2SetupActivated} "title": raises the window, true when there was one.
!macro _Pluvex2SetupActivated _a _b _t _f
  !insertmacro _Pluvex2Temp
  !insertmacro Pluvex2ActivateSetup `${_b}` $_PLUVEX2_TEMP
  StrCmp $_PLUVEX2_TEMP "setuprun" `${_t}` `${_f}`
!macroend
!define Pluvex2SetupActivated `"" Pluvex2SetupActivated`

; OUT = "w-1" (no window of the installer), "w0" (none shown on screen) or "w1".
!macro Pluvex2GetSetupWindowStat _PVX_OUT
  Pluvex2::GetSetupWindowStat ""
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetSetupWindowStat "!insertmacro Pluvex2GetSetupWindowStat"

; ${If} ${Pluvex2SetupWindowShown}: true on "w1".
!macro _Pluvex2SetupWindowShown _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::GetSetupWindowStat ""
  !insertmacro _Pluvex2WordIs "w1" `${_t}` `${_f}`
!macroend
!define Pluvex2SetupWindowShown `"" Pluvex2SetupWindowShown ""`

; OUT = "success" (the mutex was taken and released within 10 s) or "failed".
!macro Pluvex2WaitInstallClose _PVX_MUTEX _PVX_OUT
  Pluvex2::WaitInstallClose `${_PVX_MUTEX}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2WaitInstallClose "!insertmacro Pluvex2WaitInstallClose"

; ${If} ${Pluvex2InstallClosed} "mutex name"
!macro _Pluvex2InstallClosed _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::WaitInstallClose `${_b}`
  !insertmacro _Pluvex2WordIs "success" `${_t}` `${_f}`
!macroend
!define Pluvex2InstallClosed `"" Pluvex2InstallClosed`

; Sends PROGRESS to the window named by "handle=" in COMMANDLINE (usually
; $CMDLINE). OUT = "success" or "failed".
!macro Pluvex2ReportTxProgress _PVX_PROGRESS _PVX_COMMANDLINE _PVX_OUT
  Pluvex2::ReportTxProgress `${_PVX_PROGRESS}` `${_PVX_COMMANDLINE}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2ReportTxProgress "!insertmacro Pluvex2ReportTxProgress"

; ${If} $progress ${Pluvex2ProgressReported} $CMDLINE
!macro _Pluvex2ProgressReported _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::ReportTxProgress `${_a}` `${_b}`
  !insertmacro _Pluvex2WordIs "success" `${_t}` `${_f}`
!macroend
!define Pluvex2ProgressReported `Pluvex2ProgressReported`

; OUT = the window handle ReportTxProgress would send to, as decimal text,
; when COMMANDLINE (usually $CMDLINE) names one after its first "handle="
; and that window exists; else "". Sends nothing: a launcher can be looked
; for without a progress record. The number is read as the plug-in reads
; it: blanks and one sign may come before the digits, which end at the
; first other character ("handle=123 /log=x" names 123).
!macro Pluvex2LauncherWindow _PVX_COMMANDLINE _PVX_OUT
  !insertmacro _Pluvex2Temp
  !insertmacro _Pluvex2Unique
  Push `${_PVX_COMMANDLINE}`
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $1 0
  _pvx_launcher_find_${_PLUVEX2_UNIQUE}:
    StrCpy $2 $0 7 $1
    StrCmpS $2 "handle=" _pvx_launcher_found_${_PLUVEX2_UNIQUE}
    StrCmp $2 "" _pvx_launcher_none_${_PLUVEX2_UNIQUE}
    IntOp $1 $1 + 1
    Goto _pvx_launcher_find_${_PLUVEX2_UNIQUE}
  _pvx_launcher_found_${_PLUVEX2_UNIQUE}:
  IntOp $1 $1 + 7
  StrCpy $0 $0 "" $1
  _pvx_launcher_blank_${_PLUVEX2_UNIQUE}:
    StrCpy $2 $0 1
    StrCmp $2 " " _pvx_launcher_skip_${_PLUVEX2_UNIQUE}
    StrCmp $2 "$\t" _pvx_launcher_skip_${_PLUVEX2_UNIQUE}
    StrCmp $2 "$\n" _pvx_launcher_skip_${_PLUVEX2_UNIQUE}
    StrCmp $2 "$\r" _pvx_launcher_skip_${_PLUVEX2_UNIQUE} _pvx_launcher_sign_${_PLUVEX2_UNIQUE}
    _pvx_launcher_skip_${_PLUVEX2_UNIQUE}:
    StrCpy $0 $0 "" 1
    Goto _pvx_launcher_blank_${_PLUVEX2_UNIQUE}
  _pvx_launcher_sign_${_PLUVEX2_UNIQUE}:
  StrCpy $3 ""
  StrCmp $2 "+" 0 +2
    StrCpy $0 $0 "" 1
  StrCmp $2 "-" 0 +3
    StrCpy $3 "-"
    StrCpy $0 $0 "" 1
  ; The digits, leading zeros left out: NSIS would read them as octal.
  StrCpy $1 ""
  _pvx_launcher_digit_${_PLUVEX2_UNIQUE}:
    StrCpy $2 $0 1
    StrCmp $2 "" _pvx_launcher_digits_${_PLUVEX2_UNIQUE}
    StrCpy $0 $0 "" 1
    StrCmp $2 "0" 0 +2
      StrCmp $1 "" _pvx_launcher_digit_${_PLUVEX2_UNIQUE} _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "1" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "2" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "3" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "4" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "5" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "6" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "7" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "8" _pvx_launcher_keep_${_PLUVEX2_UNIQUE}
    StrCmp $2 "9" _pvx_launcher_keep_${_PLUVEX2_UNIQUE} _pvx_launcher_digits_${_PLUVEX2_UNIQUE}
    _pvx_launcher_keep_${_PLUVEX2_UNIQUE}:
      StrCpy $1 "$1$2"
      Goto _pvx_launcher_digit_${_PLUVEX2_UNIQUE}
  _pvx_launcher_digits_${_PLUVEX2_UNIQUE}:
  ; No digits, or only zeros: no window is named.
  StrCmp $1 "" _pvx_launcher_none_${_PLUVEX2_UNIQUE}
  StrCpy $1 "$3$1"
  IsWindow $1 _pvx_launcher_done_${_PLUVEX2_UNIQUE}
  _pvx_launcher_none_${_PLUVEX2_UNIQUE}:
    StrCpy $1 ""
  _pvx_launcher_done_${_PLUVEX2_UNIQUE}:
  StrCpy $_PLUVEX2_TEMP $1
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  StrCpy ${_PVX_OUT} $_PLUVEX2_TEMP
!macroend
!define Pluvex2LauncherWindow "!insertmacro Pluvex2LauncherWindow"

; ${If} ${Pluvex2LauncherPresent} $CMDLINE: a launcher window is named and
; there; sends nothing.
!macro _Pluvex2LauncherPresent _a _b _t _f
  !insertmacro Pluvex2LauncherWindow `${_b}` $_PLUVEX2_TEMP
  StrCmp $_PLUVEX2_TEMP "" `${_f}` `${_t}`
!macroend
!define Pluvex2LauncherPresent `"" Pluvex2LauncherPresent`

; OUT = the chosen folder without a trailing "\", or "error".
!macro Pluvex2SelectFordDialog _PVX_INITIAL _PVX_OUT
  Pluvex2::SelectFordDialog `${_PVX_INITIAL}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2SelectFordDialog "!insertmacro Pluvex2SelectFordDialog"

; Puts a bitmap file into a static control (HWND as a decimal number).
!macro Pluvex2SetControlImage _PVX_BITMAP _PVX_HWND
  Pluvex2::SetControlImage `${_PVX_BITMAP}` `${_PVX_HWND}`
!macroend
!define Pluvex2SetControlImage "!insertmacro Pluvex2SetControlImage"

; Puts the text of a UTF-8 file into a control (HWND as a decimal number).
!macro Pluvex2SetLicense _PVX_FILE _PVX_HWND
  Pluvex2::SetLicense `${_PVX_FILE}` `${_PVX_HWND}`
!macroend
!define Pluvex2SetLicense "!insertmacro Pluvex2SetLicense"

; ---------------------------------------------------------------- shell

; Retargets the desktop shortcuts that point at OLD so that they point at NEW.
!macro Pluvex2UpdateMyShortCut _PVX_OLD _PVX_NEW
  Pluvex2::UpdateMyShortCut `${_PVX_OLD}` `${_PVX_NEW}`
!macroend
!define Pluvex2UpdateMyShortCut "!insertmacro Pluvex2UpdateMyShortCut"

; Deletes the desktop shortcuts that point at PROGRAM.
!macro Pluvex2DeleteMyShortCut _PVX_PROGRAM
  Pluvex2::DeleteMyShortCut `${_PVX_PROGRAM}`
!macroend
!define Pluvex2DeleteMyShortCut "!insertmacro Pluvex2DeleteMyShortCut"

; Stamps a shortcut file with the browser's application id.
!macro Pluvex2AddShortCutAppId _PVX_SHORTCUT
  Pluvex2::AddShortCutAppId `${_PVX_SHORTCUT}`
!macroend
!define Pluvex2AddShortCutAppId "!insertmacro Pluvex2AddShortCutAppId"

!macro Pluvex2ZVPintToTaskBar _PVX_PATH
  Pluvex2::ZVPintToTaskBar `${_PVX_PATH}`
!macroend
!define Pluvex2ZVPintToTaskBar "!insertmacro Pluvex2ZVPintToTaskBar"

!macro Pluvex2ZVUnPintToTaskBar _PVX_PATH
  Pluvex2::ZVUnPintToTaskBar `${_PVX_PATH}`
!macroend
!define Pluvex2ZVUnPintToTaskBar "!insertmacro Pluvex2ZVUnPintToTaskBar"

!macro Pluvex2ZVPintToStartMenu _PVX_PATH
  Pluvex2::ZVPintToStartMenu `${_PVX_PATH}`
!macroend
!define Pluvex2ZVPintToStartMenu "!insertmacro Pluvex2ZVPintToStartMenu"

!macro Pluvex2ZVUnPintToStartMenu _PVX_PATH
  Pluvex2::ZVUnPintToStartMenu `${_PVX_PATH}`
!macroend
!define Pluvex2ZVUnPintToStartMenu "!insertmacro Pluvex2ZVUnPintToStartMenu"

!macro Pluvex2ClearJumpList
  Pluvex2::ClearJumpList
!macroend
!define Pluvex2ClearJumpList "!insertmacro Pluvex2ClearJumpList"

!macro Pluvex2RefreshIcons
  Pluvex2::RefreshIcons
!macroend
!define Pluvex2RefreshIcons "!insertmacro Pluvex2RefreshIcons"

; Deletes the current user's start-up entries that start the browser.
!macro Pluvex2DeleteOldFlarnAutoRun
  Pluvex2::DeleteOldFlarnAutoRun
!macroend
!define Pluvex2DeleteOldFlarnAutoRun "!insertmacro Pluvex2DeleteOldFlarnAutoRun"

; ---------------------------------------------------------------- firewall

; OUT = "true" (the firewall was reached) or "false".
!macro Pluvex2AddAclToFireWall _PVX_INSTDIR _PVX_OUT
  Pluvex2::AddAclToFireWall `${_PVX_INSTDIR}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2AddAclToFireWall "!insertmacro Pluvex2AddAclToFireWall"

; ${If} ${Pluvex2FirewallAdded} "$INSTDIR"
!macro _Pluvex2FirewallAdded _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::AddAclToFireWall `${_b}`
  !insertmacro _Pluvex2WordIs "true" `${_t}` `${_f}`
!macroend
!define Pluvex2FirewallAdded `"" Pluvex2FirewallAdded`

; OUT = "true" or "false".
!macro Pluvex2DelAclToFireWall _PVX_PROGRAM _PVX_OUT
  Pluvex2::DelAclToFireWall `${_PVX_PROGRAM}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2DelAclToFireWall "!insertmacro Pluvex2DelAclToFireWall"

; ${If} ${Pluvex2FirewallRemoved} "$INSTDIR\flarn.exe"
!macro _Pluvex2FirewallRemoved _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::DelAclToFireWall `${_b}`
  !insertmacro _Pluvex2WordIs "true" `${_t}` `${_f}`
!macroend
!define Pluvex2FirewallRemoved `"" Pluvex2FirewallRemoved`

; ---------------------------------------------------------------- channel

; OUT = the channel identifier of this installer.
!macro Pluvex2GetMainTn _PVX_OUT
  Pluvex2::GetMainTn
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetMainTn "!insertmacro Pluvex2GetMainTn"

; OUT = the channel identifier of this installer (same as GetMainTn).
!macro Pluvex2GetChannelName _PVX_OUT
  Pluvex2::GetChannelName
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetChannelName "!insertmacro Pluvex2GetChannelName"

; TN = the channel identifier, ENCIPHERED = its enciphered form ("" when TN is "").
!macro Pluvex2GetTn _PVX_TN _PVX_ENCIPHERED
  Pluvex2::GetTn ""
  Pop ${_PVX_ENCIPHERED}
  Pop ${_PVX_TN}
!macroend
!define Pluvex2GetTn "!insertmacro Pluvex2GetTn"

; OUT = the deciphered identifier.
!macro Pluvex2GetOriginalTn _PVX_ENCIPHERED _PVX_OUT
  Pluvex2::GetOriginalTn `${_PVX_ENCIPHERED}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetOriginalTn "!insertmacro Pluvex2GetOriginalTn"

; OUT = the export's answer, which is "false" in this build; the two
; empty words it pushes below it are taken off.
!macro Pluvex2IsHaveTn _PVX_OUT
  !insertmacro _Pluvex2Temp
  Pluvex2::IsHaveTn ""
  Pop ${_PVX_OUT}
  Pop $_PLUVEX2_TEMP
  Pop $_PLUVEX2_TEMP
!macroend
!define Pluvex2IsHaveTn "!insertmacro Pluvex2IsHaveTn"

; OUT = the channel identifier; the two empty words around it are taken off.
!macro Pluvex2ConvertTnIfNeed _PVX_OUT
  !insertmacro _Pluvex2Temp
  Pluvex2::ConvertTnIfNeed "" ""
  Pop $_PLUVEX2_TEMP
  Pop ${_PVX_OUT}
  Pop $_PLUVEX2_TEMP
!macroend
!define Pluvex2ConvertTnIfNeed "!insertmacro Pluvex2ConvertTnIfNeed"

; OUT = the main identifier an earlier installation left, or "".
!macro Pluvex2GetPreInstMainTn _PVX_OUT
  Pluvex2::GetPreInstMainTn
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetPreInstMainTn "!insertmacro Pluvex2GetPreInstMainTn"

; ---------------------------------------------------------------- documents

; Reads the plain browser settings document PLAIN, writes its enciphered
; copy DIRECTORY\browserconfig and gives: AutoStart and SetDefault ("1" or
; "0"), Check1 fields 1, 2 and 4 (decoded), Check2 fields 1, 2 and 4.
!macro Pluvex2GetDefaultDatas _PVX_PLAIN _PVX_DIR _PVX_AUTOSTART _PVX_SETDEFAULT _PVX_C1F1 _PVX_C1F2 _PVX_C1F4 _PVX_C2F1 _PVX_C2F2 _PVX_C2F4
  Pluvex2::GetDefaultDatas `${_PVX_PLAIN}` `${_PVX_DIR}`
  Pop ${_PVX_AUTOSTART}
  Pop ${_PVX_SETDEFAULT}
  Pop ${_PVX_C1F2}
  Pop ${_PVX_C1F1}
  Pop ${_PVX_C2F2}
  Pop ${_PVX_C2F1}
  Pop ${_PVX_C1F4}
  Pop ${_PVX_C2F4}
!macroend
!define Pluvex2GetDefaultDatas "!insertmacro Pluvex2GetDefaultDatas"

; OUT = the text of the element at PATH ("Root\Child"), or "".
!macro Pluvex2LoadXmlConfitItem _PVX_FILE _PVX_PATH _PVX_OUT
  Pluvex2::LoadXmlConfitItem `${_PVX_FILE}` `${_PVX_PATH}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2LoadXmlConfitItem "!insertmacro Pluvex2LoadXmlConfitItem"

; OUT = the portal link built from DIRECTORY\18ec850dfaf2f945a6b9d75134d4e20c.
!macro Pluvex2GetWexo77Link _PVX_DIR _PVX_OUT
  Pluvex2::GetWexo77Link `${_PVX_DIR}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetWexo77Link "!insertmacro Pluvex2GetWexo77Link"

; OUT = TEXT percent-encoded as UTF-8.
!macro Pluvex2UrlEncode _PVX_TEXT _PVX_OUT
  Pluvex2::UrlEncode `${_PVX_TEXT}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2UrlEncode "!insertmacro Pluvex2UrlEncode"

; ---------------------------------------------------------------- paths and versions

; OUT = "yes" or "no".
!macro Pluvex2IsAutoGeneratedDir _PVX_PATH _PVX_OUT
  Pluvex2::IsAutoGeneratedDir `${_PVX_PATH}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2IsAutoGeneratedDir "!insertmacro Pluvex2IsAutoGeneratedDir"

; ${If} ${Pluvex2AutoGeneratedDir} "$INSTDIR"
!macro _Pluvex2AutoGeneratedDir _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::IsAutoGeneratedDir `${_b}`
  !insertmacro _Pluvex2WordIs "yes" `${_t}` `${_f}`
!macroend
!define Pluvex2AutoGeneratedDir `"" Pluvex2AutoGeneratedDir`

!macro Pluvex2GetUserPath _PVX_OUT
  Pluvex2::GetUserPath
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetUserPath "!insertmacro Pluvex2GetUserPath"

!macro Pluvex2GetSysExtensionPath _PVX_OUT
  Pluvex2::GetSysExtensionPath
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetSysExtensionPath "!insertmacro Pluvex2GetSysExtensionPath"

!macro Pluvex2CheckExtentDir _PVX_OUT
  Pluvex2::CheckExtentDir
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2CheckExtentDir "!insertmacro Pluvex2CheckExtentDir"

; OUT = "" when PATH already ends in "\FOLDER", else PATH.
!macro Pluvex2CheckInstDir _PVX_PATH _PVX_FOLDER _PVX_OUT
  Pluvex2::CheckInstDir `${_PVX_PATH}` `${_PVX_FOLDER}`
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2CheckInstDir "!insertmacro Pluvex2CheckInstDir"

; RESULT = "success" with N1..N4 the four numbers, or "failed" with N1..N4 "".
!macro Pluvex2ParseVersion _PVX_TEXT _PVX_RESULT _PVX_N1 _PVX_N2 _PVX_N3 _PVX_N4
  !insertmacro _Pluvex2Unique
  Pluvex2::ParseVersion `${_PVX_TEXT}`
  Pop ${_PVX_RESULT}
  StrCmp ${_PVX_RESULT} "success" 0 _pvx_parse_failed_${_PLUVEX2_UNIQUE}
    Pop ${_PVX_N1}
    Pop ${_PVX_N2}
    Pop ${_PVX_N3}
    Pop ${_PVX_N4}
    Goto _pvx_parse_done_${_PLUVEX2_UNIQUE}
  _pvx_parse_failed_${_PLUVEX2_UNIQUE}:
    StrCpy ${_PVX_N1} ""
    StrCpy ${_PVX_N2} ""
    StrCpy ${_PVX_N3} ""
    StrCpy ${_PVX_N4} ""
  _pvx_parse_done_${_PLUVEX2_UNIQUE}:
!macroend
!define Pluvex2ParseVersion "!insertmacro Pluvex2ParseVersion"

; ${If} ${Pluvex2VersionValid} "1.2.3.4": four numbers could be read.
!macro _Pluvex2VersionValid _a _b _t _f
  !insertmacro _Pluvex2Temp
  !insertmacro Pluvex2ParseVersion `${_b}` $_PLUVEX2_TEMP $_PLUVEX2_TEMP $_PLUVEX2_TEMP $_PLUVEX2_TEMP $_PLUVEX2_TEMP
  ; The fourth number, popped last, is never empty; a failure leaves "".
  StrCmp $_PLUVEX2_TEMP "" `${_f}` `${_t}`
!macroend
!define Pluvex2VersionValid `"" Pluvex2VersionValid`

; OUT = "yes" when FILE's product version is newer than VERSION, else "no".
!macro Pluvex2IsOldVersion _PVX_FILE _PVX_VERSION _PVX_OUT
  Pluvex2::IsOldVersion `${_PVX_FILE}` `${_PVX_VERSION}` ""
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2IsOldVersion "!insertmacro Pluvex2IsOldVersion"

; ${If} "$INSTDIR\flarn.exe" ${Pluvex2FileNewerThan} "2.1.0.3"
!macro _Pluvex2FileNewerThan _a _b _t _f
  !insertmacro _Pluvex2Temp
  Pluvex2::IsOldVersion `${_a}` `${_b}` ""
  !insertmacro _Pluvex2WordIs "yes" `${_t}` `${_f}`
!macroend
!define Pluvex2FileNewerThan `Pluvex2FileNewerThan`

; ---------------------------------------------------------------- system

; OUT = the first DNS server's address, or "null".
!macro Pluvex2GetFirstDns _PVX_OUT
  Pluvex2::GetFirstDns
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetFirstDns "!insertmacro Pluvex2GetFirstDns"

; OUT = the local time as 17 digits (yyyyMMddHHmmssfff).
!macro Pluvex2GetCurTime _PVX_OUT
  Pluvex2::GetCurTime
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetCurTime "!insertmacro Pluvex2GetCurTime"

!macro Pluvex2GetSystemUILang _PVX_OUT
  Pluvex2::GetSystemUILang
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetSystemUILang "!insertmacro Pluvex2GetSystemUILang"

; OUT = the seconds since 1970 (UTC).
!macro Pluvex2GetLocalUniqString _PVX_OUT
  Pluvex2::GetLocalUniqString
  Pop ${_PVX_OUT}
!macroend
!define Pluvex2GetLocalUniqString "!insertmacro Pluvex2GetLocalUniqString"

; ---------------------------------------------------------------- identity

; HARDWARE = "C_...-D_...-M_...-V_...", GUID = the stored machine identifier.
!macro Pluvex2GetUserId _PVX_HARDWARE _PVX_GUID
  Pluvex2::GetUserId ""
  Pop ${_PVX_GUID}
  Pop ${_PVX_HARDWARE}
!macroend
!define Pluvex2GetUserId "!insertmacro Pluvex2GetUserId"

!verbose pop
!endif ; PLUVEX2_NSH_INCLUDED
