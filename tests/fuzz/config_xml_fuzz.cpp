// The configuration documents. Any text is applied to both documents
// without a fault; whatever a document holds afterwards prints to a text
// that applies back to the same items (print/parse round trip). The
// nesting guard is checked against the parser it protects: for every text
// the parser accepts, the parser's element recursion went as deep as the
// parsed tree, and the guard counts each element whose content the parser
// descends into. An empty element ("<d/>") is one call without content,
// so the tree may be one level deeper than the guard's count, never more,
// and never shallower.

// The parser as it reports faults by throwing, under a name of its own: the
// library builds it without exceptions, and two builds of the same template
// under one name would be one function to the linker.
#define rapidxml reference_rapidxml
#include <rapidxml.hpp>
#undef rapidxml

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/xml_config.h"
#include "xml_text.h"

namespace {

int ElementDepth(const reference_rapidxml::xml_node<>* node) {
  int deepest = 0;
  for (const reference_rapidxml::xml_node<>* c = node->first_node(); c; c = c->next_sibling()) {
    if (c->type() != reference_rapidxml::node_element) continue;
    int d = 1 + ElementDepth(c);
    if (d > deepest) deepest = d;
  }
  return deepest;
}

// The browser reads its flag as "KeepDefaultBrower" and writes it as
// "KeepDefaultBrowser", so a printed browser document does not carry it
// back: the printed element is checked instead.
void Carry(const pvx::config::CTnConfig&, pvx::config::CTnConfig*, const std::string&) {}
void Carry(const pvx::config::CBrowserConfig& from, pvx::config::CBrowserConfig* to,
           const std::string& printed) {
  std::string element = from.KeepDefaultBrowser ? "<KeepDefaultBrowser>true</KeepDefaultBrowser>"
                                                : "<KeepDefaultBrowser>false</KeepDefaultBrowser>";
  if (printed.find(element) == std::string::npos) abort();
  to->KeepDefaultBrowser = from.KeepDefaultBrowser;
}

template <typename Config>
void RoundTrip(const std::string& text) {
  Config config;
  bool applied = pvx::config::ApplyDocument(text, &config);
  if (!applied && !pvx::config::NestingWithin(text, pvx::config::kMaxNesting)) return;
  std::string printed = pvx::config::PrintDocument(config);
  Config again;
  if (!pvx::config::ApplyDocument(printed, &again)) abort();
  Carry(config, &again, printed);
  if (pvx::config::PrintDocument(again) != printed) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Long enough for any finding, short enough that the reference parse
  // below cannot exhaust the stack whatever the nesting.
  if (size < 1 || size > 1200) return 0;
  std::string text = (data[0] & 1) ? pvx::fuzz::XmlLikeText(data + 1, size - 1)
                                   : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  if (text.size() > 4000) return 0;

  RoundTrip<pvx::config::CTnConfig>(text);
  RoundTrip<pvx::config::CBrowserConfig>(text);

  // The guard against the parse: the same document, parsed without it.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  reference_rapidxml::xml_document<> doc;
  try {
    doc.parse<0>(buffer.data());
  } catch (const reference_rapidxml::parse_error&) {
    return 0;
  }
  int depth = ElementDepth(&doc);
  int limit = int(data[0] >> 1) % 24;
  bool within = pvx::config::NestingWithin(text, limit);
  if (within ? depth > limit + 1 : depth <= limit) abort();
  if (!pvx::config::NestingWithin(text, depth)) abort();
  if (depth > 1 && pvx::config::NestingWithin(text, depth - 2)) abort();
  return 0;
}
