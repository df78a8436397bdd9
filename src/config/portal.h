// The portal link: the portal's address tagged with the portal entry's
// channel identifier from the channel document. OS-free.
//
// Error convention: nothing here fails; without a usable channel document
// the link is the portal address alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/xml_config.h"

namespace pvx::config {

// The enciphered channel document's file name in the folder the installer
// names.
inline constexpr char16_t kChannelDocumentName[] = u"18ec850dfaf2f945a6b9d75134d4e20c";

// Copies `source` into `*destination` whole when its Tn is not a browser
// channel identifier (it holds "_ie_dg" or lacks "_zvbrowser") and returns
// false; otherwise expands Tn into the three entries, sets MainTn and the
// switches, keeps the destination's other texts and returns true.
bool ConvertTnConfig(const CTnConfig& source, CTnConfig* destination);

// The channel configuration made from a loaded document: converted into a
// configuration with defaults, MainTn derived from Tn when left empty.
CTnConfig NormalizeTnConfig(const CTnConfig& loaded);

// address + "?" + Wexo77Type + "=" + the second field of Tn + "&bar=1013",
// or the address alone when there is no configuration, the portal entry is
// off or the second field is empty.
std::u16string PortalLink(std::u16string_view address, const std::optional<CTnConfig>& config);

}  // namespace pvx::config
