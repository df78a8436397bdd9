#include "base/version_path.h"

#include "base/number.h"

namespace pvx {

std::u16string StringFileInfoPath(uint16_t language, uint16_t code_page, std::u16string_view name) {
  std::u16string path = u"\\StringFileInfo\\";
  AppendHex(&path, uint32_t(language) << 16 | code_page, 8, false);
  path += u'\\';
  path += name;
  return path;
}

}  // namespace pvx
