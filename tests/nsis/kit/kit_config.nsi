; The channel, document, portal, URL and firewall macros of Pluvex2.nsh in
; a real installer stamped with a channel name. Each of the eight settings
; read from the plain document differs from the others, so that a result
; in the wrong variable shows.
!include "kit.nsh"

VIProductVersion "2.1.0.3"
VIAddVersionKey "ProductVersion" "2.1.0.3"
VIAddVersionKey "ChannelName" "kit_zvbrowser_ie_dg"

!define FLARN_KEY "SOFTWARE\Zorvi\Flarn"

Section
  !insertmacro OpenResults
  !insertmacro PushSentinel

  ; ---- channel ----
  !insertmacro Mine
  ${Pluvex2GetMainTn} $0
  !insertmacro Check "main" "$0"
  !insertmacro Mine
  ${Pluvex2GetChannelName} $0
  !insertmacro Check "channel" "$0"
  !insertmacro Mine
  ${Pluvex2GetTn} $0 $1
  StrCpy $2 "same"
  StrCmp $0 $1 +2
    StrCpy $2 "differs"
  !insertmacro Check "tn" "$0 $2"
  !insertmacro Mine
  ${Pluvex2GetOriginalTn} $1 $0
  !insertmacro Check "original" "$0"
  !insertmacro Mine
  ${Pluvex2IsHaveTn} $0
  !insertmacro Check "have" "$0"
  !insertmacro Mine
  ${Pluvex2ConvertTnIfNeed} $0
  !insertmacro Check "convert" "$0"

  ; An earlier installation's main identifier, in a key this test makes
  ; and removes again, in the 32-bit view where the browser's setup writes
  ; it (a 64-bit installer would otherwise write the 64-bit view).
  SetRegView 32
  StrCpy $3 "new"
  ClearErrors
  EnumRegValue $0 HKLM "${FLARN_KEY}" 0
  IfErrors +2
    StrCpy $3 "had"
  WriteRegStr HKLM "${FLARN_KEY}" "MainTn" "kitmain"
  !insertmacro Mine
  ${Pluvex2GetPreInstMainTn} $0
  !insertmacro Check "pre-installed" "$0"
  DeleteRegValue HKLM "${FLARN_KEY}" "MainTn"
  StrCmp $3 "had" +2
    DeleteRegKey /ifempty HKLM "${FLARN_KEY}"
  SetRegView default

  ; ---- documents ----
  FileOpen $0 "${TESTDIR}\plain.xml" w
  FileWrite $0 "<?xml version='1.0' encoding='utf-8'?>$\n<BrowserConfig>$\n"
  FileWrite $0 "  <Check1>a1|a2|a3|%41</Check1>$\n  <Check2>b1|b2|b3|%42</Check2>$\n"
  FileWrite $0 "  <AutoStart>true</AutoStart>$\n  <SetDefault>false</SetDefault>$\n"
  FileWrite $0 "</BrowserConfig>$\n"
  FileClose $0
  !insertmacro Mine
  ${Pluvex2GetDefaultDatas} "${TESTDIR}\plain.xml" "${TESTDIR}" $0 $1 $2 $3 $4 $5 $6 $7
  !insertmacro Check "defaults" "$0 $1 $2 $3 $4 $5 $6 $7"
  StrCpy $0 "missing"
  IfFileExists "${TESTDIR}\browserconfig" 0 +2
    StrCpy $0 "written"
  !insertmacro Write "browserconfig" "$0"

  !insertmacro Mine
  ${Pluvex2LoadXmlConfitItem} "${TESTDIR}\plain.xml" "BrowserConfig\Check2" $0
  !insertmacro Check "item" "$0"

  !insertmacro Mine
  ${Pluvex2GetWexo77Link} "${HELPERS}\config_fixtures\tn_browser" $0
  !insertmacro Check "portal" "$0"

  !insertmacro Mine
  ${Pluvex2UrlEncode} "a b-é" $0
  !insertmacro Check "url" "$0"

  ; ---- firewall (Wine's reads as switched off) ----
  !insertmacro Mine
  ${Pluvex2AddAclToFireWall} "${TESTDIR}" $0
  !insertmacro Check "firewall-add" "$0"
  !insertmacro Mine
  ${Pluvex2DelAclToFireWall} "${TESTDIR}\Flarn.exe" $0
  !insertmacro Check "firewall-del" "$0"
  !insertmacro Mine
  StrCpy $0 "true"
  ${IfNot} ${Pluvex2FirewallAdded} "${TESTDIR}"
  ${AndIfNot} ${Pluvex2FirewallRemoved} "${TESTDIR}\Flarn.exe"
    StrCpy $0 "false"
  ${EndIf}
  !insertmacro Check "firewall-tests" "$0"

  !insertmacro CheckSentinel "sentinel"
  !insertmacro CloseResults
SectionEnd
