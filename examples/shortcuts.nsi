; Shortcuts and pins: a desktop shortcut follows its program to a new
; folder, gets the browser's application id, is pinned and unpinned and
; deleted; the jump list, the icons and old start-up entries are cleaned.
; Only shortcuts directly on the current user's desktop are looked at.
!define EXAMPLE "shortcuts"
!include "ExampleFrame.nsh"

!define LINK "$DESKTOP\Pluvex2 example.lnk"
!define RUN "Software\Microsoft\Windows\CurrentVersion\Run"

!macro ShowLink label
  ${If} ${FileExists} "${LINK}"
    !insertmacro Show "${label}" "shortcut there"
  ${Else}
    !insertmacro Show "${label}" "shortcut gone"
  ${EndIf}
!macroend

Section
  CreateShortCut "${LINK}" "$INSTDIR\old\Flarn.exe"
  ; Every desktop shortcut whose target is the old path now points at the new.
  ${Pluvex2UpdateMyShortCut} "$INSTDIR\old\Flarn.exe" "$INSTDIR\new\Flarn.exe"
  ${Pluvex2AddShortCutAppId} "${LINK}"
  ${Pluvex2ZVPintToTaskBar} "${LINK}"
  ${Pluvex2ZVUnPintToTaskBar} "${LINK}"
  ${Pluvex2ZVPintToStartMenu} "${LINK}"      ; Windows Vista and 7 only
  ${Pluvex2ZVUnPintToStartMenu} "${LINK}"
  ; The old target no longer matches; the new one does.
  !insertmacro ShowLink "after UpdateMyShortCut"
  ${Pluvex2DeleteMyShortCut} "$INSTDIR\old\Flarn.exe"
  !insertmacro ShowLink "after DeleteMyShortCut of the old target"
  ${Pluvex2DeleteMyShortCut} "$INSTDIR\new\Flarn.exe"
  !insertmacro ShowLink "after DeleteMyShortCut of the new target"
  Delete "${LINK}"

  ${Pluvex2ClearJumpList}
  ${Pluvex2RefreshIcons}
  !insertmacro Show "ClearJumpList, RefreshIcons" "done"

  ; Values whose data holds "Flarn" after its first character go.
  WriteRegStr HKCU "${RUN}" "Pluvex2 example" '"$INSTDIR\Flarn\Flarn.exe" --autorun'
  ${Pluvex2DeleteOldFlarnAutoRun}
  ClearErrors
  ReadRegStr $0 HKCU "${RUN}" "Pluvex2 example"
  ${If} ${Errors}
    !insertmacro Show "DeleteOldFlarnAutoRun" "Run value deleted"
  ${Else}
    !insertmacro Show "DeleteOldFlarnAutoRun" "Run value kept: $0"
    DeleteRegValue HKCU "${RUN}" "Pluvex2 example"
  ${EndIf}
SectionEnd

!insertmacro ExampleEnd
