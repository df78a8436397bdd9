// Conversions between UTF-16 and the system's 8-bit code page, for the
// texts that the system keeps in that code page (adapter names, profile
// files, documents that are not UTF-8).
//
// Error convention: a text the system cannot convert gives an empty result.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

// Bytes in the system code page to UTF-16.
std::u16string AnsiToU16(std::string_view bytes);

// UTF-16 to the system code page; characters it lacks become its default
// character, as the system converter does.
std::string U16ToAnsi(std::u16string_view text);

}  // namespace pvx
