// Turns fuzz bytes into XML-like text: mostly the markup the configuration
// parser meets (tags, comments, CDATA, declarations, attributes, entities),
// nested to a depth the input chooses, so that most inputs parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvx::fuzz {

inline std::string XmlLikeText(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"a",           "Tn",       "HomePage",      "Check1",
                                       "BrowserType", "TNConfig", "BrowserConfig", "AutoStart",
                                       "x:y",         "b"};
  static const char* const kText[] = {
      "true", "1",  "TRUE", "a|b||c|d",    "-42",          "&amp;", "&lt;&#x4E2D;",
      " ",    "\n", "|||",  "99999999999", "\xE4\xB8\xAD", "\xFF"};
  std::string out;
  std::vector<std::string> open;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    uint8_t arg = i + 1 < size ? data[i + 1] : 0;
    switch (b % 12) {
      case 0:
      case 1:
      case 2: {  // open an element, maybe with an attribute
        std::string name = kNames[arg % 10];
        out += "<" + name;
        if (arg & 0x10) out += " k='v<>\"'";
        if (arg & 0x20) out += " j=\"w\"";
        out += ">";
        open.push_back(name);
        ++i;
        break;
      }
      case 3:
      case 4:  // close the innermost element
        if (!open.empty()) {
          out += "</" + open.back() + ">";
          open.pop_back();
        }
        break;
      case 5:
        out += kText[arg % 13];
        ++i;
        break;
      case 6:
        out += "<" + std::string(kNames[arg % 10]) + "/>";
        ++i;
        break;
      case 7:
        out += (arg & 1) ? "<!-- <a> -->" : "<![CDATA[<b>]]>";
        ++i;
        break;
      case 8:
        out += (arg & 1) ? "<?xml version='1.0' encoding='GB2312'?>"
                         : "<!DOCTYPE d [<!ENTITY e '<a>'>]>";
        ++i;
        break;
      default:  // any byte
        out.push_back(char(arg));
        ++i;
        break;
    }
  }
  // Close what is open, unless the input ends in a way that says not to.
  if (size == 0 || data[size - 1] != 0xFF) {
    while (!open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
    }
  }
  return out;
}

}  // namespace pvx::fuzz
