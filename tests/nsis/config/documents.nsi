; GetDefaultDatas and LoadXmlConfitItem through a real installer; the
; enciphered copies it writes are compared with golden files by
; documents.check.
!include "harness.nsh"

!macro RecordEight prefix
  !insertmacro Record "${prefix}auto-start"
  !insertmacro Record "${prefix}set-default"
  !insertmacro Record "${prefix}check1-2"
  !insertmacro Record "${prefix}check1-1"
  !insertmacro Record "${prefix}check2-2"
  !insertmacro Record "${prefix}check2-1"
  !insertmacro Record "${prefix}check1-4"
  !insertmacro Record "${prefix}check2-4"
!macroend

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  ; No plain document: defaults, and "browserconfig" written from them.
  Pluvex2::GetDefaultDatas "${TESTDIR}\absent.xml" "${TESTDIR}"
  !insertmacro RecordEight "missing-"

  ; A plain document written here, its copy in a folder of its own.
  CreateDirectory "${TESTDIR}\stamped"
  FileOpen $0 "${TESTDIR}\stamped\plain.xml" w
  FileWrite $0 "<?xml version='1.0' encoding='utf-8'?>$\n<BrowserConfig>$\n"
  FileWrite $0 "  <Check1>1|0|x|%E4%B8%AD</Check1>$\n  <Check2>7||8|9|%41%4a</Check2>$\n"
  FileWrite $0 "  <autostart>True</autostart>$\n  <SetDefault>1</SetDefault>$\n"
  FileWrite $0 "  <KeepDefaultBrower>TRUE</KeepDefaultBrower>$\n  <BrowserType>3</BrowserType>$\n"
  FileWrite $0 "</BrowserConfig>$\n"
  FileClose $0
  Pluvex2::GetDefaultDatas "${TESTDIR}\stamped\plain.xml" "${TESTDIR}\stamped"
  !insertmacro RecordEight "stamped-"

  Pluvex2::LoadXmlConfitItem "${TESTDIR}\stamped\plain.xml" "BrowserConfig\Check1"
  !insertmacro Record "item"
  Pluvex2::LoadXmlConfitItem "${TESTDIR}\stamped\plain.xml" "browserconfig\Check1"
  !insertmacro Record "item-case"
  Pluvex2::LoadXmlConfitItem "${TESTDIR}\stamped\plain.xml" ""
  !insertmacro Record "item-empty-path"

  ; A folder left by an earlier run under the name replacement files once
  ; had does not block the update.
  CreateDirectory "${TESTDIR}\leftover\browserconfig.new"
  Pluvex2::GetDefaultDatas "${TESTDIR}\absent.xml" "${TESTDIR}\leftover"
  !insertmacro RecordEight "leftover-"

  ; A folder that does not exist: nothing written, the same pushes.
  Pluvex2::GetDefaultDatas "${TESTDIR}\stamped\plain.xml" "${TESTDIR}\no\such"
  Pop $1
  !insertmacro Write "nowhere-auto-start" "$1"
  IfFileExists "${TESTDIR}\no\such\browserconfig" 0 +3
    !insertmacro Write "nowhere-written" "yes"
    Goto +2
    !insertmacro Write "nowhere-written" "no"
  Pop $1
  Pop $1
  Pop $1
  Pop $1
  Pop $1
  Pop $1
  Pop $1

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
