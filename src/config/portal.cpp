// Channel document normalisation and the portal link.
#include "config/portal.h"

#include "config/channel.h"

namespace pvx::config {

bool ConvertTnConfig(const CTnConfig& source, CTnConfig* destination) {
  const std::u16string& tn = source.Tn;
  size_t browser = tn.find(u"_zvbrowser");
  // A text holding both markers, such as "x_zvbrowser_ie_dg", takes this branch and is copied,
  // because "_ie_dg" rules out expansion wherever it stands.
  if (tn.find(u"_ie_dg") != std::u16string::npos || browser == std::u16string::npos) {
    *destination = source;
    return false;
  }
  std::u16string main = tn.substr(0, browser);
  destination->SearchEntryEnabled = source.SearchEntryEnabled;
  destination->Wexo77EntryEnabled = source.Wexo77EntryEnabled;
  destination->ZorviEntryEnabled = source.ZorviEntryEnabled;
  destination->MainTn = main;
  destination->Tn = ExpandTnEntries(main, source.SearchEntryEnabled, source.Wexo77EntryEnabled,
                                    source.ZorviEntryEnabled);
  return true;
}

CTnConfig NormalizeTnConfig(const CTnConfig& loaded) {
  CTnConfig config;
  // The target starts with the defaults, so after an expansion Wexo77Type is "tn" whatever the
  // document said.
  ConvertTnConfig(loaded, &config);
  // MainTn is empty here when the source had it empty or Tn began with "_zvbrowser". A document
  // without the element keeps the default "zvup".
  if (config.MainTn.empty()) StripTnSuffix(config.Tn, &config.MainTn);
  return config;
}

std::u16string PortalLink(std::u16string_view address, const std::optional<CTnConfig>& config) {
  std::u16string link(address);
  if (!config || !config->Wexo77EntryEnabled) return link;
  const std::u16string& tn = config->Tn;
  size_t first = tn.find(u'|');
  if (first == std::u16string::npos) return link;
  size_t second = tn.find(u'|', first + 1);
  if (second == std::u16string::npos) return link;
  // For "a|bc|d" the bars are at 1 and 4, so two units are taken from index 2; "a||c" gives length
  // 0.
  std::u16string field = tn.substr(first + 1, second - first - 1);
  if (field.empty()) return link;
  return link + u"?" + config->Wexo77Type + u"=" + field + u"&bar=1013";
}

}  // namespace pvx::config
