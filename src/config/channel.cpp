// Channel identity rules.
#include "config/channel.h"

#include "base/version_path.h"

namespace pvx::config {

std::u16string ResolveChannelName(const VersionStrings& version, uint16_t user_language) {
  uint16_t language = 0, code_page = 0;
  if (!version.FirstTranslation(&language, &code_page)) return u"";
  std::u16string result =
      version.Query(StringFileInfoPath(language, code_page, u"ChannelName")).value_or(u"");
  if (!result.empty() && result != kChannelPlaceholder) return result;
  const uint16_t candidates[4][2] = {
      {language, code_page}, {user_language, code_page}, {language, 1252}, {user_language, 1252}};
  for (const auto& c : candidates) {
    std::optional<std::u16string> product =
        version.Query(StringFileInfoPath(c[0], c[1], u"ProductVersion"));
    if (product) return u"All_Official_" + *product;
  }
  return result;
}

void StripTnSuffix(std::u16string_view tn, std::u16string* main) {
  // List order outranks position in the text, so "abc_zvbrowser_ie_dg" is cut to "abc_zvbrowser",
  // not "abc".
  for (std::u16string_view suffix : {u"_ie_dg", u"_zvbrowser"}) {
    size_t at = tn.find(suffix);
    if (at != std::u16string_view::npos) {
      *main = std::u16string(tn.substr(0, at));
      return;
    }
  }
}

std::u16string ExpandTnEntries(std::u16string_view main, bool first, bool second, bool third) {
  auto entry = [&](bool on, std::u16string_view suffix) {
    // A switched-off entry still fills its place, so the list keeps three fields.
    return on ? std::u16string(main) + std::u16string(suffix) : std::u16string(u"null");
  };
  return entry(first, u"_ie_dg") + u"|" + entry(second, u"_wexo_pg") + u"|" +
         entry(third, u"_zv_dg");
}

}  // namespace pvx::config
