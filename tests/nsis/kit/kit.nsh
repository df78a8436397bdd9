; Common frame of the installer tests of Pluvex2.nsh: every call runs with
; the script's own "mine" on top of the stack, and its line records the
; macro's results followed by what is on top afterwards, which must still
; be "mine": a macro that took or left an entry shows up in that bracket.
!include "harness.nsh"
!include "LogicLib.nsh"
!include "Pluvex2.nsh"

!macro Mine
  Push "mine"
!macroend

; "label=value [top]", popping the top.
!macro Check label value
  Pop $R9
  !insertmacro Write "${label}" "${value} [$R9]"
!macroend
