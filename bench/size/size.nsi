; The smallest installer that carries a plug-in: one call in the installer
; and one in its uninstaller, or none (CALL undefined), so that the sizes
; makensis reports show what the plug-in adds. PLUGIN picks the plug-in:
; Pluvex2 or NSIS's own System (the yardstick).
Unicode true
!ifdef LZMA
SetCompressor /SOLID lzma
!endif
!ifdef PLUGINS
!addplugindir /x86-unicode "${PLUGINS}"
!endif
Name "size"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user

!macro PluginCall
!ifdef CALL
!if "${PLUGIN}" == "Pluvex2"
  Pluvex2::GetCurTime
  Pop $0
!else
  System::Call "kernel32::GetTickCount() i .r0"
!endif
!endif
!macroend

Section
  !insertmacro PluginCall
  WriteUninstaller "$EXEDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  !insertmacro PluginCall
SectionEnd
