; Common frame of every test installer: silent, Unicode, one results file.
; The runner defines RESULTS, OUTFILE, HELPERS and TESTDIR.
Unicode true
Name "Pluvex2 test"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user
InstallDir "${TESTDIR}"

Var Results

!macro OpenResults
  FileOpen $Results "${RESULTS}" w
!macroend

!macro CloseResults
  FileClose $Results
!macroend

; Writes "label=text" as a UTF-16LE line.
!macro Write label text
  FileWriteUTF16LE $Results "${label}=${text}$\n"
!macroend

; Pops the top of the stack and writes it under a label.
!macro Record label
  Pop $R9
  !insertmacro Write "${label}" "$R9"
!macroend

; A sentinel below every call's results: still on top once the results
; are popped when every export pushed exactly what it should.
!macro PushSentinel
  Push "pvx-sentinel"
!macroend

!macro CheckSentinel label
  Pop $R9
  !insertmacro Write "${label}" "$R9"
!macroend
