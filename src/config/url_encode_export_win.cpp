// The UrlEncode export over UrlEncodeText.
#include "config/url_encode_export_win.h"

#include "base/wide_win.h"
#include "config/url_encode.h"

namespace pvx::config {

void UrlEncode(frame::Call& call) {
  std::u16string text = call.stack().Pop(frame::kLongCapacity);
  call.Push(UrlEncodeText(text));
}

}  // namespace pvx::config
