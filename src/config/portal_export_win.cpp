// GetWexo77Link over the enciphered channel document. The portal address
// comes from the build (PVX_PORTAL_ADDRESS).
#include "base/wide_win.h"
#include "config/config_files_win.h"
#include "config/document_exports_win.h"
#include "config/portal.h"

#ifndef PVX_PORTAL_ADDRESS
#error "PVX_PORTAL_ADDRESS must be defined by the build"
#endif

namespace pvx::config {

bool LoadTnConfigFromDir(const std::wstring& directory, CTnConfig* config) {
  // Loading goes into a local, so a failed load leaves the caller's configuration untouched.
  CTnConfig loaded;
  if (!LoadEncryptedConfig(directory + L"\\" + ToWide(kChannelDocumentName), &loaded))
    return false;
  *config = NormalizeTnConfig(loaded);
  return true;
}

void GetWexo77Link(frame::Call& call) {
  std::wstring directory = call.Pop(frame::kTextCapacity);
  // Stays empty when the load fails, which makes PortalLink return the plain address; the defaults
  // in `loaded` would otherwise add a tag.
  std::optional<CTnConfig> config;
  CTnConfig loaded;
  if (LoadTnConfigFromDir(directory, &loaded)) config = loaded;
  // The empty u"" literal joins with the macro's text into one UTF-16 literal, so the macro must
  // expand to a string literal.
  call.Push(PortalLink(u"" PVX_PORTAL_ADDRESS, config));
}

}  // namespace pvx::config
