; An installer that shows what the plug-in does: each part of the library
; has a section here (in its own file) that calls its exports and writes
; "Export(arguments) -> results" lines. Build and run it with
; tools/run-example.sh.
Unicode true
Name "Pluvex2 example"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user
InstallDir "${WORKDIR}"

Var Results

; Writes one line: what was called and what it pushed.
!macro Show call result
  FileWriteUTF16LE $Results "${call} -> ${result}$\r$\n"
!macroend

; Pops one result and shows it.
!macro ShowPop call
  Pop $R9
  !insertmacro Show "${call}" "[$R9]"
!macroend

Section "-open"
  FileOpen $Results "${RESULTS}" w
SectionEnd

!include /NONFATAL "log.nsh"
!include /NONFATAL "process.nsh"
!include /NONFATAL "shell.nsh"
!include /NONFATAL "firewall.nsh"
!include /NONFATAL "config.nsh"
!include /NONFATAL "env.nsh"
!include /NONFATAL "identity.nsh"

Section "-close"
  FileClose $Results
SectionEnd
