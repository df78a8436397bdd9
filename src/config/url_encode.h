// Percent-encoding of texts for web addresses and process-name reports.
// OS-free.
#pragma once

#include <string>
#include <string_view>

namespace pvx::config {

// The UTF-8 bytes of `text`, with ASCII letters and digits kept and every
// other byte written as '%' and two upper-case hexadecimal digits. Never
// fails: an unpaired surrogate is encoded as U+FFFD would be.
std::u16string UrlEncodeText(std::u16string_view text);

}  // namespace pvx::config
