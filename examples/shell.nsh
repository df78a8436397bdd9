; Shell exports: a desktop shortcut follows a moved program and is then
; removed, the pin and jump-list calls run, the icons are refreshed and an
; old start-up entry is cleaned away.
!macro ShellExShowLink call file
  ExecWait '"${HELPERS}\pvx_shell_readlink.exe" "${file}" "$INSTDIR\link.txt"'
  FileOpen $R8 "$INSTDIR\link.txt" r
  FileRead $R8 $R9
  FileClose $R8
  Delete "$INSTDIR\link.txt"
  StrCpy $R9 $R9 -1
  !insertmacro Show "${call}" "shortcut now: $R9"
!macroend

Section "-shell"
  !define EX_LINK "$DESKTOP\Pluvex2 example.lnk"
  !define EX_RUN "Software\Microsoft\Windows\CurrentVersion\Run"
  CreateShortCut "${EX_LINK}" "$INSTDIR\old\Flarn.exe" "" "$INSTDIR\old\Flarn.ico" 0
  !insertmacro ShellExShowLink "CreateShortCut(${EX_LINK})" "${EX_LINK}"

  Pluvex2::UpdateMyShortCut "$INSTDIR\old\Flarn.exe" "$INSTDIR\new\Flarn.exe"
  !insertmacro ShellExShowLink "UpdateMyShortCut($INSTDIR\old\Flarn.exe, $INSTDIR\new\Flarn.exe)" "${EX_LINK}"
  Pluvex2::AddShortCutAppId "${EX_LINK}"
  !insertmacro Show "AddShortCutAppId(${EX_LINK})" "(pushes nothing)"
  Pluvex2::ZVPintToTaskBar "${EX_LINK}"
  !insertmacro Show "ZVPintToTaskBar(${EX_LINK})" "(pushes nothing)"
  Pluvex2::ZVUnPintToStartMenu "${EX_LINK}"
  !insertmacro Show "ZVUnPintToStartMenu(${EX_LINK})" "(pushes nothing)"
  Pluvex2::ClearJumpList
  !insertmacro Show "ClearJumpList()" "(pushes nothing)"
  Pluvex2::RefreshIcons
  !insertmacro Show "RefreshIcons()" "(pushes nothing)"

  Pluvex2::DeleteMyShortCut "$INSTDIR\new\Flarn.exe"
  StrCpy $R9 "still there"
  IfFileExists "${EX_LINK}" +2
    StrCpy $R9 "deleted"
  !insertmacro Show "DeleteMyShortCut($INSTDIR\new\Flarn.exe)" "shortcut $R9"
  Delete "${EX_LINK}"

  WriteRegStr HKCU "${EX_RUN}" "Pluvex2 example" '"$INSTDIR\Flarn\Flarn.exe" --autorun'
  Pluvex2::DeleteOldFlarnAutoRun
  ClearErrors
  ReadRegStr $R9 HKCU "${EX_RUN}" "Pluvex2 example"
  StrCpy $R9 "Run value still there: $R9"
  IfErrors 0 +2
    StrCpy $R9 "Run value deleted"
  !insertmacro Show "DeleteOldFlarnAutoRun()" "$R9"
  DeleteRegValue HKCU "${EX_RUN}" "Pluvex2 example"
SectionEnd
