// LoadXmlItem's element lookup (FindXmlItem). Any document and path are
// looked up without a fault; an element placed at a path among other
// elements is found there with its text, under any run of separators.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/xml_config.h"
#include "xml_text.h"

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<')
      out += "&lt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '>')
      out += "&gt;";
    else
      out.push_back(c);
  }
  return out;
}

std::string Name(FuzzedDataProvider& in) {
  static const char kFirst[] = "abcXYZ_";
  // No '-': a name must not close the comment it sits in.
  static const char kRest[] = "abcXYZ_09.";
  std::string s(1, kFirst[in.ConsumeIntegralInRange<size_t>(0, sizeof kFirst - 2)]);
  size_t n = in.ConsumeIntegralInRange<size_t>(0, 3);
  for (size_t i = 0; i < n; ++i)
    s.push_back(kRest[in.ConsumeIntegralInRange<size_t>(0, sizeof kRest - 2)]);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    // Anything: a document and a path from the input.
    std::string path8 = in.ConsumeRandomLengthString(40);
    std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    std::string doc = pvx::fuzz::XmlLikeText(rest.data(), rest.size());
    std::u16string path = pvx::Utf8ToUtf16Lenient(path8);
    (void)pvx::config::FindXmlItem(doc, path);
    (void)pvx::config::FindXmlItem(std::string(rest.begin(), rest.end()), path);
    return 0;
  }

  // A path of 1 to 5 names, decoys before the target at every level.
  size_t levels = in.ConsumeIntegralInRange<size_t>(1, 5);
  std::vector<std::string> names;
  for (size_t i = 0; i < levels; ++i) names.push_back(Name(in));
  std::string value = in.ConsumeRandomLengthString(30);
  value = value.substr(0, value.find('\0'));
  std::string doc = in.ConsumeBool() ? "<?xml version='1.0'?>\n" : "";
  for (size_t i = 0; i < levels; ++i) {
    if (in.ConsumeBool()) doc += "<" + names[i] + "x>decoy</" + names[i] + "x>";
    if (in.ConsumeBool()) doc += "<!-- <" + names[i] + ">no</" + names[i] + "> -->";
    doc += "<" + names[i] + (in.ConsumeBool() ? " a='1'>" : ">");
  }
  doc += Escape(value);
  for (size_t i = levels; i-- > 0;) {
    doc += "</" + names[i] + ">";
    if (in.ConsumeBool()) doc += "<" + names[i] + ">later</" + names[i] + ">";
  }
  std::u16string path;
  for (size_t i = 0; i < levels; ++i) {
    path += std::u16string(in.ConsumeIntegralInRange<size_t>(i == 0 ? 0 : 1, 3), u'\\');
    path += pvx::Utf8ToUtf16Lenient(names[i]);
  }
  path += std::u16string(in.ConsumeIntegralInRange<size_t>(0, 2), u'\\');
  std::optional<std::u16string> found = pvx::config::FindXmlItem(doc, path);
  // The parser drops a text of white space alone before a tag.
  if (value.find_first_not_of(" \t\r\n") == std::string::npos) value.clear();
  if (!found || *found != pvx::Utf8ToUtf16Lenient(value)) abort();
  // One more level than the document has is missing.
  if (pvx::config::FindXmlItem(doc, path + u"\\zz")) abort();
  return 0;
}
