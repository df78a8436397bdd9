// The string-value paths against the translations the resources hold.
#include "base/version_path.h"

#include <gtest/gtest.h>

namespace pvx {
namespace {

TEST(StringFileInfoPath, EightLowerCaseDigitsThenTheName) {
  struct {
    uint16_t language;
    uint16_t code_page;
    const char16_t* name;
    const char16_t* path;
  } cases[] = {
      {0x0409, 0x04B0, u"ProductVersion", u"\\StringFileInfo\\040904b0\\ProductVersion"},
      {0x040C, 0x04E4, u"ChannelName", u"\\StringFileInfo\\040c04e4\\ChannelName"},
      {0, 0, u"", u"\\StringFileInfo\\00000000\\"},
      {0xFFFF, 0xFFFF, u"x", u"\\StringFileInfo\\ffffffff\\x"},
      {0x0001, 0x0000, u"A", u"\\StringFileInfo\\00010000\\A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringFileInfoPath(c.language, c.code_page, c.name), c.path)
        << c.language << " " << c.code_page;
  }
}

}  // namespace
}  // namespace pvx
