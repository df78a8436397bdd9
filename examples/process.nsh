; Process exports: a helper program is started, found, waited for and ended.
Section "-process"
  !define EX_IDLE "pvx_example_idle.exe"
  CopyFiles /SILENT "${HELPERS}\pvx_idle.exe" "$INSTDIR\${EX_IDLE}"

  Pluvex2::FindProcess "${EX_IDLE}"
  !insertmacro ShowPop "FindProcess(${EX_IDLE}) before starting it"
  Exec '"$INSTDIR\${EX_IDLE}" 60000'
  Sleep 300
  Pluvex2::FindProcess "${EX_IDLE}"
  !insertmacro ShowPop "FindProcess(${EX_IDLE})"
  Pluvex2::WaitProcess "200" "${EX_IDLE}"
  !insertmacro ShowPop "WaitProcess(200 ms, ${EX_IDLE})"
  Pluvex2::WaitExe "${EX_IDLE}" "0"
  !insertmacro Show "WaitExe(${EX_IDLE}, 0 s)" "(pushes nothing)"
  Pluvex2::KillProcessesByPath "$INSTDIR\${EX_IDLE}"
  !insertmacro ShowPop "KillProcessesByPath($INSTDIR\${EX_IDLE})"
  Pluvex2::FindProcess "${EX_IDLE}"
  !insertmacro ShowPop "FindProcess(${EX_IDLE}) after the kill"
  Pluvex2::WaitProcess "200" "${EX_IDLE}"
  !insertmacro ShowPop "WaitProcess(200 ms, ${EX_IDLE}) after the kill"
  Pluvex2::GetProcessNameById "0"
  !insertmacro ShowPop "GetProcessNameById(0)"
SectionEnd

; Browser, launch and installer-window exports: no browser runs here, so the
; browser is neither found nor waited for; a helper is started and waited for.
Section "-browser"
  Pluvex2::FindDavozUvadezo "x"
  !insertmacro ShowPop "FindDavozUvadezo(x)"
  Pluvex2::CloseDavozUvadezo "x"
  !insertmacro ShowPop "CloseDavozUvadezo(x)"
  Pluvex2::QuitOldFlarn
  !insertmacro Show "QuitOldFlarn()" "(pushes nothing)"
  Pluvex2::QuitZEVuva
  !insertmacro Show "QuitZEVuva()" "(pushes nothing)"
  Pluvex2::BringBrowserToForground
  !insertmacro Show "BringBrowserToForground()" "(pushes nothing)"

  Pluvex2::ExecuteExeWait "${HELPERS}\pvx_idle.exe" "300"
  !insertmacro Show "ExecuteExeWait(pvx_idle.exe, 300)" "(pushes nothing; returned once it ended)"
  Pluvex2::FindProcess "pvx_idle.exe"
  !insertmacro ShowPop "FindProcess(pvx_idle.exe) after ExecuteExeWait"

  Push "(stack unchanged)"
  Pluvex2::ActivateSetup "No such installer window"
  !insertmacro ShowPop "ActivateSetup(No such installer window)"
  Pluvex2::GetSetupWindowStat ""
  !insertmacro ShowPop "GetSetupWindowStat() in a silent installer"
  Pluvex2::WaitInstallClose "Local\pvx_example_mutex"
  !insertmacro ShowPop "WaitInstallClose(Local\pvx_example_mutex)"
  Pluvex2::ReportTxProgress "50" "/S no receiver named"
  !insertmacro ShowPop "ReportTxProgress(50, /S no receiver named)"
SectionEnd
