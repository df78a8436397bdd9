; Documents and the channel: the channel identifier stamped into this
; installer, its enciphered form, the browser settings handed over as
; "browserconfig", one element of a document, the portal link and URL
; encoding. The documents' formats: Docs/Pluvex2/formats.md; pvxconf
; makes and reads the enciphered ones.
!define EXAMPLE "documents"
!include "ExampleFrame.nsh"

VIProductVersion "2.1.0.3"
VIAddVersionKey "ProductName" "Pluvex2 example"
VIAddVersionKey "FileVersion" "2.1.0.3"
VIAddVersionKey "ProductVersion" "2.1.0.3"
VIAddVersionKey "ChannelName" "example_zvbrowser_ie_dg"

Section
  ${Pluvex2GetMainTn} $0
  !insertmacro Show "GetMainTn" "$0"
  ${Pluvex2GetChannelName} $0
  !insertmacro Show "GetChannelName" "$0"
  ${Pluvex2GetTn} $0 $1
  ${Pluvex2GetOriginalTn} $1 $2
  !insertmacro Show "GetTn, then GetOriginalTn of its enciphered form" "$0 -> $2"
  ${Pluvex2IsHaveTn} $0
  !insertmacro Show "IsHaveTn" "$0"
  ${Pluvex2ConvertTnIfNeed} $0
  !insertmacro Show "ConvertTnIfNeed" "$0"
  ; Left by an earlier installation in HKLM (read elevated only).
  ${Pluvex2GetPreInstMainTn} $0
  !insertmacro Show "GetPreInstMainTn" "[$0]"

  ; The plain settings document; its enciphered copy goes to $INSTDIR.
  FileOpen $0 "$INSTDIR\defaults.xml" w
  FileWrite $0 "<?xml version='1.0' encoding='utf-8'?>$\n<BrowserConfig>$\n"
  FileWrite $0 "  <AutoStart>true</AutoStart>$\n  <Check1>1|0|x|%E4%B8%AD</Check1>$\n"
  FileWrite $0 "</BrowserConfig>$\n"
  FileClose $0
  ${Pluvex2GetDefaultDatas} "$INSTDIR\defaults.xml" "$INSTDIR" $0 $1 $2 $3 $4 $5 $6 $7
  !insertmacro Show "GetDefaultDatas AutoStart SetDefault" "$0 $1"
  !insertmacro Show "GetDefaultDatas Check1 fields 1 2 4" "$2 $3 $4"
  ${If} ${FileExists} "$INSTDIR\browserconfig"
    !insertmacro Show "browserconfig" "written"
  ${EndIf}
  ${Pluvex2LoadXmlConfitItem} "$INSTDIR\defaults.xml" "BrowserConfig\AutoStart" $0
  !insertmacro Show "LoadXmlConfitItem BrowserConfig\AutoStart" "$0"

  ; Without a channel document in the folder: the portal address alone.
  ${Pluvex2GetWexo77Link} "$INSTDIR" $0
  !insertmacro Show "GetWexo77Link" "$0"
  ${Pluvex2UrlEncode} "a b-é" $0
  !insertmacro Show "UrlEncode a b-é" "$0"
SectionEnd

!insertmacro ExampleEnd
