; Channel and configuration exports. The example installer is stamped with
; a channel name so that the channel exports have one to read.
!ifndef PVX_EXAMPLE_VERSION_STAMPED
  !define PVX_EXAMPLE_VERSION_STAMPED
  VIProductVersion "2.1.0.3"
  VIAddVersionKey "ProductName" "Pluvex2 example"
  VIAddVersionKey "ProductVersion" "2.1.0.3"
  VIAddVersionKey "FileVersion" "2.1.0.3"
  VIAddVersionKey "ChannelName" "example_zvbrowser_ie_dg"
!endif

Section "-config"
  Pluvex2::UrlEncode "Flarn ©2026 zorvi-browser_v1.0~"
  !insertmacro ShowPop "UrlEncode(Flarn ©2026 zorvi-browser_v1.0~)"

  ; The channel identifier stamped in this installer.
  Pluvex2::GetChannelName
  !insertmacro ShowPop "GetChannelName()"
  Pluvex2::GetMainTn
  !insertmacro ShowPop "GetMainTn()"
  Pluvex2::GetTn ""
  Pop $0
  Pop $1
  StrLen $2 $0
  !insertmacro Show "GetTn()" "[$1] then an enciphered text of $2 units"
  Pluvex2::GetOriginalTn "$0"
  !insertmacro ShowPop "GetOriginalTn(<that enciphered text>)"
  Pluvex2::IsHaveTn ""
  Pop $0
  Pop $1
  Pop $2
  !insertmacro Show "IsHaveTn()" "[$0] [$1] [$2]"
  Pluvex2::ConvertTnIfNeed "" ""
  Pop $0
  Pop $1
  Pop $2
  !insertmacro Show "ConvertTnIfNeed()" "[$0] [$1] [$2]"
  Pluvex2::GetPreInstMainTn
  !insertmacro ShowPop "GetPreInstMainTn() (HKLM\SOFTWARE\Zorvi\Flarn)"

  ; A plain browser document handed to the browser as "browserconfig".
  FileOpen $0 "${WORKDIR}\defaults.xml" w
  FileWrite $0 "<?xml version='1.0' encoding='utf-8'?>$\n<BrowserConfig>$\n"
  FileWrite $0 "  <Check1>1|0|x|%E4%B8%AD%E6%96%87</Check1>$\n  <AutoStart>true</AutoStart>$\n"
  FileWrite $0 "  <KeepDefaultBrower>true</KeepDefaultBrower>$\n</BrowserConfig>$\n"
  FileClose $0
  Pluvex2::GetDefaultDatas "${WORKDIR}\defaults.xml" "${WORKDIR}"
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $4
  Pop $5
  Pop $6
  Pop $7
  !insertmacro Show "GetDefaultDatas(defaults.xml, WORKDIR)" \
      "AutoStart [$0] SetDefault [$1] Check1 [$3|$2|..|$6] Check2 [$5|$4|..|$7]"
  IfFileExists "${WORKDIR}\browserconfig" 0 +2
    !insertmacro Show "  written" "${WORKDIR}\browserconfig (enciphered)"
  Pluvex2::LoadXmlConfitItem "${WORKDIR}\defaults.xml" "BrowserConfig\Check1"
  !insertmacro ShowPop "LoadXmlConfitItem(defaults.xml, BrowserConfig\Check1)"

  ; The portal link from an enciphered channel document.
  Pluvex2::GetWexo77Link "${HELPERS}\config_fixtures\tn_browser"
  !insertmacro ShowPop "GetWexo77Link(<folder with Tn abc_zvbrowser>)"
  Pluvex2::GetWexo77Link "${WORKDIR}"
  !insertmacro ShowPop "GetWexo77Link(<folder without a channel document>)"
SectionEnd
