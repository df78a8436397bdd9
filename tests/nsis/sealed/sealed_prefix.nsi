; The prefix keeps the tests' files inside the build folder: a desktop
; shortcut made the way the installer makes them lands in the prefix's own
; Desktop, and the plug-in retargets it there. The .check program then
; looks for the shortcut, and anything named after it, in the real home.
!include "harness.nsh"

!define PROBE "PvxSealedPrefixProbe"

Section
  !insertmacro OpenResults
  !insertmacro Write "desktop" "$DESKTOP"
  CreateShortCut "$DESKTOP\${PROBE}.lnk" "C:\PvxSealed\Old\${PROBE}.exe"
  !insertmacro PushSentinel
  Pluvex2::UpdateMyShortCut "C:\PvxSealed\Old\${PROBE}.exe" "C:\PvxSealed\New\${PROBE}.exe"
  !insertmacro CheckSentinel "sentinel"
  IfFileExists "$DESKTOP\${PROBE}.lnk" 0 +3
    !insertmacro Write "shortcut" "there"
    Goto +2
  !insertmacro Write "shortcut" "missing"
  !insertmacro CloseResults
SectionEnd
