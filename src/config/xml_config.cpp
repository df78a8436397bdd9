// The configuration documents over rapidxml.
#include "config/xml_config.h"

// The parser reports a damaged document through parse_error_handler below
// instead of throwing: this library is built without exceptions.
#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml.hpp>

#include "base/number.h"
#include "base/text.h"
#include "base/thread_slot.h"

namespace pvx::config {
namespace {

bool Is(std::u16string_view name, std::u16string_view known) { return EqualsFoldAZ(name, known); }

// A node's text as UTF-16, up to its first zero byte: a reference to code
// 0 ("&#0;") expands to one, and a text holding it could be written into
// no document that reads back whole (the enciphered copy ends at a zero
// unit, the parser at a zero byte).
std::u16string Lenient(const char* text, size_t size) {
  if (!text) return {};
  std::string_view view(text, size);
  return Utf8ToUtf16Lenient(view.substr(0, view.find('\0')));
}

// Splits "a|b|c|d" as a running tokenizer does: each call skips a run of
// '|' and takes the text up to the next '|'. A call at the end gives "" and
// marks the end; a call after that is the entry's error.
class BarTokens {
 public:
  explicit BarTokens(std::u16string_view text) : text_(text) {}
  bool Next(std::u16string* token) {
    if (ended_) return false;
    while (pos_ < text_.size() && text_[pos_] == u'|') ++pos_;
    if (pos_ >= text_.size()) {
      ended_ = true;
      token->clear();
      return true;
    }
    size_t end = text_.find(u'|', pos_);
    if (end == std::u16string_view::npos) end = text_.size();
    *token = std::u16string(text_.substr(pos_, end - pos_));
    pos_ = end < text_.size() ? end + 1 : end;
    return true;
  }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
  bool ended_ = false;
};

bool SplitCheck(std::u16string_view value, CheckSpec* check) {
  BarTokens tokens(value);
  return tokens.Next(&check->field1) && tokens.Next(&check->field2) &&
         tokens.Next(&check->field3) && tokens.Next(&check->field4);
}

const char* Flag(bool on) { return on ? "true" : "false"; }

// One insertion for every item: emplace called with each name's literal
// made a copy of the map's insertion per length of name.
void Put(ItemMap* items, const char* name, std::string value) {
  items->emplace(name, std::move(value));
}

// Element text with the five characters markup gives meaning to written as
// references.
void AppendEscaped(std::string* out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '\'':
        *out += "&apos;";
        break;
      case '"':
        *out += "&quot;";
        break;
      case '&':
        *out += "&amp;";
        break;
      default:
        out->push_back(c);
    }
  }
}

// The resume point of the parse running on this thread, or null.
ThreadSlot g_parse_resume;

// Parses a zero-terminated copy of the text; false on any parse failure or
// on nesting the stack should not be asked to carry.
//
// A parse failure jumps from parse_error_handler straight back here. That
// is sound: every frame it drops is the parser's own, inline in this file,
// and none owns anything (they hold plain pointers into the buffer and into
// the document's memory pool, which links each block in as it takes it);
// the buffer and the document belong to the caller, which destroys them as
// usual and reads nothing of a document whose parse failed. Nothing here
// runs between the resume point and the parse that could hold a resource.
bool Parse(std::string_view utf8, std::string* buffer, rapidxml::xml_document<>* doc) {
  if (!NestingWithin(utf8, kMaxNesting)) return false;
  buffer->assign(utf8);  // the parser writes into it; its zero ends the text
  void* resume[5];       // __builtin_setjmp's buffer
  void* volatile outer = g_parse_resume.Get();
  if (__builtin_setjmp(resume) != 0) {
    g_parse_resume.Set(outer);
    return false;
  }
  // Without a slot a failure would have nowhere to return to.
  if (!g_parse_resume.Set(resume)) return false;
  doc->parse<0>(buffer->data());
  g_parse_resume.Set(outer);
  return true;
}
// Index just past `token` at or after `from`, or npos.
size_t After(std::string_view text, size_t from, std::string_view token) {
  size_t at = text.find(token, from);
  return at == std::string_view::npos ? at : at + token.size();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// What the parser accepts in element and attribute names.
bool IsNameChar(char c) { return !IsSpace(c) && c != '/' && c != '>' && c != '?' && c != '\0'; }
bool IsAttributeNameChar(char c) { return IsNameChar(c) && c != '<' && c != '=' && c != '!'; }

// A start tag at text[at] == '<' read with the parser's own grammar (name,
// then name='value' or name="value" attributes, then '>' or "/>"): the
// index just past it, or npos where the parser would reject it.
size_t ScanStartTag(std::string_view text, size_t at, bool* empty_element) {
  const size_t npos = std::string_view::npos, n = text.size();
  size_t j = at + 1;
  auto skip_space = [&] {
    while (j < n && IsSpace(text[j])) ++j;
  };
  while (j < n && IsNameChar(text[j])) ++j;
  if (j == at + 1) return npos;
  skip_space();
  while (j < n && IsAttributeNameChar(text[j])) {
    while (j < n && IsAttributeNameChar(text[j])) ++j;
    skip_space();
    if (j >= n || text[j] != '=') return npos;
    ++j;
    skip_space();
    if (j >= n || (text[j] != '\'' && text[j] != '"')) return npos;
    size_t close = text.find(text[j], j + 1);
    if (close == npos) return npos;
    j = close + 1;
    skip_space();
  }
  if (j < n && text[j] == '>') {
    *empty_element = false;
    return j + 1;
  }
  if (j + 1 < n && text[j] == '/' && text[j + 1] == '>') {
    *empty_element = true;
    return j + 2;
  }
  return npos;
}

}  // namespace

std::string CXmlConfigBase::RootName() const {
  return ConfigKind == 0 ? "TNConfig" : "BrowserConfig";
}

std::u16string CXmlConfigBase::EndTag() const {
  return ConfigKind == 0 ? u"</TNConfig>" : u"</BrowserConfig>";
}

namespace {

// The items of the TN document by name; the names differ from one another
// under FoldAZ too, so the order of the tables decides nothing.
struct TnText {
  const char16_t* name;
  std::u16string CTnConfig::*field;
};
struct TnFlag {
  const char16_t* name;
  bool CTnConfig::*field;
};
constexpr TnText kTnTexts[] = {
    {u"Tn", &CTnConfig::Tn},
    {u"MainTn", &CTnConfig::MainTn},
    {u"TNVersion", &CTnConfig::TNVersion},
    {u"HomePage", &CTnConfig::HomePage},
    {u"Wexo77Type", &CTnConfig::Wexo77Type},
    {u"SearchType", &CTnConfig::SearchType},
    {u"ZorviType", &CTnConfig::ZorviType},
};
constexpr TnFlag kTnFlags[] = {
    {u"SearchEntryEnabled", &CTnConfig::SearchEntryEnabled},
    {u"Wexo77EntryEnabled", &CTnConfig::Wexo77EntryEnabled},
    {u"ZorviEntryEnabled", &CTnConfig::ZorviEntryEnabled},
};

}  // namespace

bool CTnConfig::SetItem(std::u16string_view name, std::u16string_view value) {
  for (const TnFlag& item : kTnFlags) {
    if (Is(name, item.name)) {
      this->*item.field = Is(value, u"TRUE") || Is(value, u"1");
      return true;
    }
  }
  for (const TnText& item : kTnTexts) {
    if (Is(name, item.name)) {
      this->*item.field = value;
      return true;
    }
  }
  return true;
}

void CTnConfig::GetItems(ItemMap* items) const {
  for (const TnText& item : kTnTexts) {
    Put(items, Utf16ToAscii(item.name).c_str(), Utf16ToUtf8(this->*item.field));
  }
  for (const TnFlag& item : kTnFlags) {
    Put(items, Utf16ToAscii(item.name).c_str(), Flag(this->*item.field));
  }
}

bool CBrowserConfig::SetItem(std::u16string_view name, std::u16string_view value) {
  bool flag = Is(value, u"TRUE");
  // The browser writes the default-browser switch under this spelling.
  if (Is(name, u"KeepDefaultBrower"))
    KeepDefaultBrowser = flag;
  else if (Is(name, u"AutoStart"))
    AutoStart = flag;
  else if (Is(name, u"SetDefault"))
    SetDefault = flag;
  else if (Is(name, u"BrowserType"))
    BrowserType = ReadDecimalClamped(value);
  else if (Is(name, u"Check1"))
    return SplitCheck(value, &Check1);
  else if (Is(name, u"Check2"))
    return SplitCheck(value, &Check2);
  return true;
}

void CBrowserConfig::GetItems(ItemMap* items) const {
  Put(items, "KeepDefaultBrowser", Flag(KeepDefaultBrowser));
  Put(items, "BrowserType", std::to_string(BrowserType));
}

bool ApplyDocument(std::string_view utf8, CXmlConfigBase* config) {
  std::string buffer;
  rapidxml::xml_document<> doc;
  if (!Parse(utf8, &buffer, &doc)) return false;
  rapidxml::xml_node<>* root = doc.first_node();
  if (!root) return true;
  for (rapidxml::xml_node<>* item = root->first_node(); item; item = item->next_sibling()) {
    if (!config->SetItem(Lenient(item->name(), item->name_size()),
                         Lenient(item->value(), item->value_size())))
      return false;
  }
  return true;
}

// The layout is the one rapidxml's printer gives this tree (a processing
// instruction, then the root holding one text element per item, each node
// on its own line, children indented by a tab), written directly: the
// printer's template code for every kind of node came to some 3 KB.
std::string PrintDocument(const CXmlConfigBase& config) {
  ItemMap items;
  config.GetItems(&items);
  std::string root = config.RootName();
  std::string out = "<?xml version='1.0' encoding='GB2312' ?>\n<";
  out += root;
  if (items.empty()) {
    out += "/>\n";
    return out;
  }
  out += ">\n";
  for (const auto& [name, value] : items) {
    out += "\t<";
    out += name;
    if (value.empty()) {
      out += "/>\n";
      continue;
    }
    out += '>';
    AppendEscaped(&out, value);
    out += "</";
    out += name;
    out += ">\n";
  }
  out += "</";
  out += root;
  out += ">\n";
  return out;
}

std::optional<std::u16string> FindXmlItem(std::string_view utf8, std::u16string_view path) {
  std::string buffer;
  rapidxml::xml_document<> doc;
  if (!Parse(utf8, &buffer, &doc)) return std::nullopt;
  rapidxml::xml_node<>* node = &doc;
  size_t pos = 0;
  bool any = false;
  while (true) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string_view::npos) end = path.size();
    std::string name = Utf16ToUtf8(path.substr(pos, end - pos));
    node = node->first_node(name.data(), name.size());
    if (!node) return std::nullopt;
    any = true;
    pos = end;
  }
  if (!any) return std::nullopt;
  return Lenient(node->value(), node->value_size());
}

bool NestingWithin(std::string_view text, int limit) {
  // The parser stops at a zero byte; so does the count.
  text = text.substr(0, text.find('\0'));
  const size_t npos = std::string_view::npos;
  int depth = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    std::string_view rest = text.substr(i);
    size_t next;
    if (rest.rfind("<?", 0) == 0) {
      next = After(text, i + 2, "?>");
    } else if (rest.rfind("<!--", 0) == 0) {
      next = After(text, i + 4, "-->");
    } else if (rest.rfind("<![CDATA[", 0) == 0) {
      next = After(text, i + 9, "]]>");
    } else if (rest.rfind("<!DOCTYPE", 0) == 0 && rest.size() > 9 &&
               (rest[9] == ' ' || rest[9] == '\t' || rest[9] == '\r' || rest[9] == '\n')) {
      // The document type: up to the first '>' outside brackets.
      int brackets = 0;
      next = npos;
      for (size_t j = i + 9; j < text.size(); ++j) {
        if (text[j] == '[') {
          ++brackets;
        } else if (text[j] == ']' && brackets > 0) {
          --brackets;
        } else if (text[j] == '>' && brackets == 0) {
          next = j + 1;
          break;
        }
      }
    } else if (rest.rfind("<!", 0) == 0) {
      next = After(text, i + 2, ">");
    } else if (rest.rfind("</", 0) == 0) {
      --depth;
      next = After(text, i + 2, ">");
    } else {
      bool empty_element = false;
      next = ScanStartTag(text, i, &empty_element);
      if (next != npos && !empty_element && ++depth > limit) return false;
    }
    if (next == npos) break;  // malformed or unterminated: the parser stops there
    i = next;
  }
  return true;
}

std::u16string DecodeTextBytes(std::string_view bytes, AnsiDecoder ansi) {
  if (bytes.empty()) return u"";
  std::u16string text;
  if (Utf8ToUtf16(bytes, &text) && !text.empty()) return text;
  return ansi(bytes);
}

std::u16string PercentDecode(std::u16string_view text, AnsiDecoder ansi) {
  if (text.empty()) return std::u16string(text);
  std::string in = Utf16ToUtf8(text);
  if (in.empty()) return std::u16string(text);
  auto hex = [](char c) { return HexDigitValue(static_cast<unsigned char>(c)); };
  std::string out;
  size_t n = in.size();
  for (size_t i = 0; i < n;) {
    if (i + 3 <= n && in[i] == '%' && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
      out.push_back(char(hex(in[i + 1]) * 16 + hex(in[i + 2])));
      i += 3;
    } else {
      out.push_back(in[i]);
      ++i;
    }
  }
  return DecodeTextBytes(std::string_view(out).substr(0, out.find('\0')), ansi);
}

}  // namespace pvx::config

namespace rapidxml {

// Called by the parser at the first fault of a document; leaves that parse
// at its resume point (see Parse above).
void parse_error_handler(const char*, void*) {
  __builtin_longjmp(static_cast<void**>(pvx::config::g_parse_resume.Get()), 1);
}

}  // namespace rapidxml
