; A real installer for the registry test: calls GetPreInstMainTn and writes
; what it pushed to pvx_preinst_result.txt beside itself (UTF-16LE).
Unicode true
Name "Pluvex2 registry test"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user

Section
  Pluvex2::GetPreInstMainTn
  Pop $0
  FileOpen $1 "$EXEDIR\pvx_preinst_result.txt" w
  FileWriteUTF16LE $1 "$0"
  FileClose $1
SectionEnd
