; Channel and configuration exports.
Section "-config"
  Pluvex2::UrlEncode "Flarn ©2026 zorvi-browser_v1.0~"
  !insertmacro ShowPop "UrlEncode(Flarn ©2026 zorvi-browser_v1.0~)"
SectionEnd
