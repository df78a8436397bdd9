// Channel identity rules: where the channel identifier ("tn") comes from in
// a version resource, cutting it down to its main identifier, and the
// three-entry list. OS-free; the version resource is reached through the
// VersionStrings seam.
//
// Error convention: nothing here fails; a missing value gives empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::config {

// Text of an unstamped build's ChannelName.
inline constexpr std::u16string_view kChannelPlaceholder = u"{ChannelName need to be replaced!}";

// What ReadChannelName needs of a version resource.
class VersionStrings {
 public:
  virtual ~VersionStrings() = default;
  // The first (language, code page) pair of "\VarFileInfo\Translation".
  virtual bool FirstTranslation(uint16_t* language, uint16_t* code_page) const = 0;
  // The value of a sub-block such as "\StringFileInfo\040904b0\ChannelName";
  // empty optional when the query fails or gives no value.
  virtual std::optional<std::u16string> Query(std::u16string_view sub_block) const = 0;
};

// The channel identifier stamped in a version resource: ChannelName under
// the first translation, else "All_Official_" + the ProductVersion of the
// first of four (language, code page) candidates that has one, else what
// ChannelName gave (empty or the placeholder).
std::u16string ResolveChannelName(const VersionStrings& version, uint16_t user_language);

// Sets *main to the text before the first "_ie_dg", else before the first
// "_zvbrowser"; leaves it unchanged when neither occurs.
void StripTnSuffix(std::u16string_view tn, std::u16string* main);

// main + "_ie_dg" | main + "_wexo_pg" | main + "_zv_dg", a switched-off
// entry written as "null".
std::u16string ExpandTnEntries(std::u16string_view main, bool first, bool second, bool third);

}  // namespace pvx::config
