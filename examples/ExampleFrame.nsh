; The frame every small example shares: a Unicode installer that shows
; each result in its details list (DetailPrint) and writes it as a line
; "label=value" into a results file beside the installer (or where
; RESULTS says), and refuses to run with a Pluvex2.dll of another release
; than Pluvex2.nsh. Each example defines EXAMPLE (its name) and includes
; this file first.
;
;   makensis processes.nsi          the x86-unicode installer
;   makensis -DAMD64 processes.nsi  the amd64-unicode one
Unicode true
!ifdef AMD64
  Target amd64-unicode
!endif
!ifndef OUTFILE
  !define OUTFILE "${EXAMPLE}-setup.exe"
!endif
!ifndef RESULTS
  !define RESULTS "$EXEDIR\${EXAMPLE}-results.txt"
!endif
Name "Pluvex2 example: ${EXAMPLE}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ShowInstDetails show
!ifndef TESTDIR
  !define TESTDIR "$TEMP\Pluvex2 example"
!endif
InstallDir "${TESTDIR}"

!include "LogicLib.nsh"
!include "Pluvex2.nsh"

Var ExampleResults

; Shows one result: "label: value" in the details, "label=value" in the file.
!macro Show label value
  DetailPrint "${label}: ${value}"
  FileWriteUTF16LE $ExampleResults "${label}=${value}$\r$\n"
!macroend

Section "-open"
  SetOutPath "$INSTDIR"
  FileOpen $ExampleResults "${RESULTS}" w
  ; An include file and a plug-in of two releases would disagree about
  ; what the exports take and give.
  ${Pluvex2LoadedVersion} $0
  ${IfNot} ${Pluvex2VersionMatches}
    !insertmacro Show "refused" "Pluvex2.dll $0 is not ${PLUVEX2_VERSION}"
    FileClose $ExampleResults
    Abort
  ${EndIf}
  !insertmacro Show "plug-in" "$0"
SectionEnd

; Closes the results file; the last thing an example inserts.
!macro ExampleEnd
  Section "-close"
    FileClose $ExampleResults
  SectionEnd
!macroend
