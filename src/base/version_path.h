// The path of a string value in a version resource, as the resource's
// query takes it. OS-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// "\StringFileInfo\" + language and code page as 8 lower-case hexadecimal
// digits + "\" + name, e.g. "\StringFileInfo\040904b0\ProductVersion".
std::u16string StringFileInfoPath(uint16_t language, uint16_t code_page, std::u16string_view name);

}  // namespace pvx
