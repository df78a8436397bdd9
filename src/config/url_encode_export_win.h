// Export UrlEncode: pops one text (1024 units) and pushes its
// percent-encoded form.
#pragma once

#include "plugin/frame_win.h"

namespace pvx::config {

void UrlEncode(plugin::Call& call);

}  // namespace pvx::config
