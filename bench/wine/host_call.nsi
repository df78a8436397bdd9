; One installer of the host benchmark: the first call of one plug-in's
; export (the extraction from the installer, the load and the call), then
; REPEAT further calls, timed with the performance counter through NSIS's
; System plug-in (called once first, so that its own extraction and the
; plug-in folder are paid before the timing). bench/wine/host_bench.py
; defines OUTFILE, RESULTS (a Windows path), PLUGIN, EXPORT, REPEAT and,
; for an export that pops one text, ARG; PRELOAD names a file of lines run
; before the timing (to load system libraries ahead of the first call).
Unicode true
Name "Pluvex2 bench"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user
!ifdef LZMA
SetCompressor /SOLID lzma
!endif

!macro TheCall
  !ifdef ARG
    ${PLUGIN}::${EXPORT} "${ARG}"
  !else
    ${PLUGIN}::${EXPORT}
  !endif
  Pop $1
!macroend

Section
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r6)'
  !ifdef PRELOAD
    !include "${PRELOAD}"
  !endif
  System::Call 'kernel32::QueryPerformanceCounter(*l .r3)'
  !insertmacro TheCall
  System::Call 'kernel32::QueryPerformanceCounter(*l .r4)'
  StrCpy $2 0
  loop:
    !insertmacro TheCall
    IntOp $2 $2 + 1
    IntCmp $2 ${REPEAT} 0 loop 0
  System::Call 'kernel32::QueryPerformanceCounter(*l .r5)'
  FileOpen $0 "${RESULTS}" w
  FileWrite $0 "frequency=$6$\r$\nstart=$3$\r$\nfirst=$4$\r$\nloop=$5$\r$\nresult=$1$\r$\n"
  FileClose $0
SectionEnd
