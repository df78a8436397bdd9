// GetWexo77Link over the enciphered channel document. The portal address
// comes from the build (PVX_PORTAL_ADDRESS).
#include "config/config_files_win.h"
#include "config/document_exports_win.h"
#include "config/portal.h"

#ifndef PVX_PORTAL_ADDRESS
#error "PVX_PORTAL_ADDRESS must be defined by the build"
#endif

namespace pvx::config {

void GetWexo77Link(frame::Call& call) {
  std::wstring directory = call.Pop(frame::kTextCapacity);
  call.Push(PortalLink(u"" PVX_PORTAL_ADDRESS, LoadTnConfigFromDir(directory)));
}

}  // namespace pvx::config
