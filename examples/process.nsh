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
