// Export UrlEncode: pops one text (1024 units) and pushes its
// percent-encoded form.
#pragma once

#include "frame/frame_win.h"

namespace pvx::config {

void UrlEncode(frame::Call& call);

}  // namespace pvx::config
