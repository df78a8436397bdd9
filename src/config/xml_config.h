// The two configuration documents carried between the installer and the
// browser: the channel document (root "TNConfig") and the browser document
// (root "BrowserConfig"), their defaults, how a document's items are
// applied and how a document is printed; reading one element of any XML
// document; and the percent-decoding of the browser document's texts.
// OS-free; the system's ANSI decoding is passed in.
//
// Error convention: loaders return false on a parse error, on nesting
// deeper than kMaxNesting or on a malformed Check1/Check2 entry; what was
// applied before the error stays applied. No exception leaves this file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::config {

// Elements nested deeper than this are refused before parsing, so that a
// hostile document cannot exhaust the thread's stack.
inline constexpr int kMaxNesting = 256;

// The enciphered browser document's file name in the folder the installer
// names.
inline constexpr char16_t kBrowserDocumentName[] = u"browserconfig";

// Items to write, by name; ordered by byte comparison of the UTF-8 names.
using ItemMap = std::map<std::string, std::string>;

class CXmlConfigBase {
 public:
  virtual ~CXmlConfigBase() = default;
  // Applies one element (name and text); false for an entry that cannot be
  // split into its fields.
  virtual bool SetItem(std::u16string_view name, std::u16string_view value) = 0;
  // Adds the items to write; a name already present keeps its value.
  virtual void GetItems(ItemMap* items) const = 0;

  // 0: channel document, otherwise the browser document.
  int32_t ConfigKind = 0;

  // "TNConfig" or "BrowserConfig".
  std::string RootName() const;
  // "</TNConfig>" or "</BrowserConfig>".
  std::u16string EndTag() const;

 protected:
  explicit CXmlConfigBase(int32_t kind) : ConfigKind(kind) {}
  CXmlConfigBase(const CXmlConfigBase&) = default;
  CXmlConfigBase& operator=(const CXmlConfigBase&) = default;
};

class CTnConfig : public CXmlConfigBase {
 public:
  CTnConfig() : CXmlConfigBase(0) {}
  CTnConfig(const CTnConfig&) = default;
  CTnConfig& operator=(const CTnConfig&) = default;

  bool SetItem(std::u16string_view name, std::u16string_view value) override;
  void GetItems(ItemMap* items) const override;

  bool SearchEntryEnabled = true;
  bool Wexo77EntryEnabled = true;
  bool ZorviEntryEnabled = false;
  std::u16string Tn = u"zvup_ie_dg|zvup_wexo_pg|null";
  std::u16string MainTn = u"zvup";
  std::u16string TNVersion = u"2.0.0";
  std::u16string SearchType = u"tn";
  std::u16string Wexo77Type = u"tn";
  std::u16string ZorviType = u"tn";
  std::u16string HomePage;
};

// Four fields split from a "a|b|c|d" entry; field 3 is kept but unused.
struct CheckSpec {
  std::u16string field1, field2, field3, field4;
};

class CBrowserConfig : public CXmlConfigBase {
 public:
  CBrowserConfig() : CXmlConfigBase(1) {}

  bool SetItem(std::u16string_view name, std::u16string_view value) override;
  void GetItems(ItemMap* items) const override;

  CheckSpec Check1, Check2;
  bool AutoStart = false;
  bool SetDefault = true;
  bool KeepDefaultBrowser = false;
  int32_t BrowserType = 0;
};

// Parses a UTF-8 document and applies each child of its first node with
// SetItem, stopping at the first item that fails. A document without nodes
// applies nothing and succeeds.
bool ApplyDocument(std::string_view utf8, CXmlConfigBase* config);

// The document to write: declaration line, root, one tab-indented line per
// item in name order, closing root line; every line ends with LF.
std::string PrintDocument(const CXmlConfigBase& config);

// The text of the element reached by `path` (names separated by runs of
// '\', the first a top-level element, compared byte for byte in UTF-8);
// empty optional when the document does not parse or an element is missing.
std::optional<std::u16string> FindXmlItem(std::string_view utf8, std::u16string_view path);

// False when elements in `text` nest deeper than `limit`, counted the way
// the parser descends.
bool NestingWithin(std::string_view text, int limit);

// The system's decoding of 8-bit text in its ANSI code page.
using AnsiDecoder = std::u16string (*)(std::string_view bytes);

// %XX sequences (two hexadecimal digits) of the text's UTF-8 bytes turned
// into bytes, up to an encoded zero, then DecodeTextBytes.
std::u16string PercentDecode(std::u16string_view text, AnsiDecoder ansi);

// UTF-8 when the bytes are well-formed and give text, else the ANSI
// decoding; no bytes give "".
std::u16string DecodeTextBytes(std::string_view bytes, AnsiDecoder ansi);

}  // namespace pvx::config
