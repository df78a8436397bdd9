// The commands of pvxconf over the config library: the container format
// and key of config_cipher, the documents of xml_config, the link of
// portal. The portal address comes from the build (PVX_PORTAL_ADDRESS).
#include "pvxconf/pvxconf.h"

#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "config/config_cipher.h"
#include "config/portal.h"
#include "config/xml_config.h"

#ifndef PVX_PORTAL_ADDRESS
#error "PVX_PORTAL_ADDRESS must be defined by the build"
#endif

namespace pvx::pvxconf {
namespace {

// RunTool puts this text on *out for the help words and on *err when there are no arguments. The
// exit statuses in its last lines repeat kExitOk, kExitUsage and kExitFailed as plain digits, so a
// change to those constants has to be made here too.
constexpr char kUsage[] =
    "Usage: pvxconf encipher IN OUT [--force]\n"
    "       pvxconf decipher IN OUT [--force]\n"
    "       pvxconf show DIR\n"
    "       pvxconf --help\n"
    "\n"
    "encipher  writes the plain XML document IN (UTF-8, a TNConfig or BrowserConfig\n"
    "          document) as a container file OUT, as the plug-in writes \"browserconfig\"\n"
    "          and reads \"18ec850dfaf2f945a6b9d75134d4e20c\", under this build's key.\n"
    "decipher  writes the document in the container file IN as plain UTF-8 XML to OUT.\n"
    "show      shows the channel document in DIR with the portal link GetWexo77Link\n"
    "          gives for DIR, and the browser document GetDefaultDatas wrote there.\n"
    "\n"
    "An existing OUT is replaced only with --force. Exit status: 0 done, 1 wrong\n"
    "arguments, 2 an input that cannot be used or an output that cannot be written.\n";

// The document's elements in order, as the plug-in hands them to SetItem.
class CItemList final : public config::CXmlConfigBase {
 public:
  // The kind decides which root element RootName gives. DocumentRoot tries kinds 0 and 1 in turn,
  // and Show passes 1 for the browser document.
  explicit CItemList(int32_t kind) : CXmlConfigBase(kind) {}
  // Refuses no name and merges nothing: an element that occurs twice is kept twice, in document
  // order, which is why the items are a vector and not a map.
  bool SetItem(std::u16string_view name, std::u16string_view value) override {
    items.emplace_back(Utf16ToUtf8(name), Utf16ToUtf8(value));
    return true;
  }
  // Leaves the map as it is, because this class only takes items in from a document and has none
  // to hand back for writing one.
  void GetItems(config::ItemMap*) const override {}

  std::vector<std::pair<std::string, std::string>> items;
};

// Gathers the one line that says what went wrong.
struct Outcome {
  // Borrowed from RunTool's caller and written through without a null test, so it must point to a
  // string for the whole run.
  std::string* err;
  // Hands `status` back unchanged so that a caller can write `return outcome.Fail(...)`. Messages
  // are appended, so a `show` that finds both documents bad leaves two lines, one for each.
  int Fail(int status, const std::string& message) {
    *err += "pvxconf: " + message + "\n";
    return status;
  }
};

// Only the replace steps take UTF-16 paths. The UTF-8 form stays in use for the other IToolFiles
// calls and for messages.
std::u16string ToPath16(const std::string& path) { return Utf8ToUtf16Lenient(path); }

// Reads an input that must be a file of a configuration document's size.
bool ReadInput(IToolFiles& files, const std::string& path, std::vector<uint8_t>* bytes,
               std::string* why) {
  IToolFiles::Kind kind = files.KindOf(path);
  // IToolFiles::Read has no value for a folder, so a folder has to be told apart before Load to
  // get its own message.
  if (kind == IToolFiles::Kind::kFolder) {
    *why = path + ": is a folder, not a file";
    return false;
  }
  // The text for kTooLarge states the limit in words, so it must be kept in step with
  // kMaxDocumentFile.
  switch (files.Load(path, size_t(config::kMaxDocumentFile), bytes)) {
    case IToolFiles::Read::kOk:
      return true;
    case IToolFiles::Read::kMissing:
      *why = path + ": no such file";
      return false;
    case IToolFiles::Read::kTooLarge:
      *why = path + ": larger than 1 MiB, not a configuration document";
      return false;
    // Leaves the switch for the general message below, which also serves as the ending for a value
    // that no case names.
    case IToolFiles::Read::kFailed:
      break;
  }
  *why = path + ": cannot be read";
  return false;
}

// Writes an output whole; an existing one only with `force`.
int WriteOutput(IToolFiles& files, const std::string& path, const std::vector<uint8_t>& bytes,
                bool force, Outcome& outcome) {
  IToolFiles::Kind kind = files.KindOf(path);
  if (kind == IToolFiles::Kind::kFolder)
    return outcome.Fail(kExitFailed, path + ": is a folder, not a file");
  // kOther counts as existing too, so anything that is neither missing nor a folder needs `force`.
  if (kind != IToolFiles::Kind::kMissing && !force)
    return outcome.Fail(kExitFailed, path + ": exists; give --force to replace it");
  // The kind was asked for earlier and is only a snapshot by now, so `force` is handed to
  // ReplaceFileWhole as well.
  if (!ReplaceFileWhole(files.ReplaceSteps(), ToPath16(path), bytes, force))
    return outcome.Fail(kExitFailed, path + ": cannot be written");
  return kExitOk;
}

// The root element of a document the plug-in can read back from a
// container: the text up to the first end tag of TNConfig or BrowserConfig
// (where the plug-in stops reading) parses and has that top-level element.
std::optional<std::string> DocumentRoot(std::string_view utf8) {
  for (int32_t kind : {0, 1}) {
    std::string root = CItemList(kind).RootName(), end = "</" + root + ">";
    // For "<TNConfig></TNConfig>x" the end tag is found at 10 and is 11 long, so the first 21
    // characters are parsed and the "x" is not looked at. Text after the end tag therefore does
    // not make a document unusable.
    size_t at = utf8.find(end);
    if (at != std::string_view::npos &&
        config::FindXmlItem(utf8.substr(0, at + end.size()), AsciiToUtf16(root)))
      return root;
  }
  return std::nullopt;
}

// The container's whole text up to its first zero unit, when it deciphers
// to a document of either kind; what the plug-in reads ends at the end tag.
std::optional<std::u16string> ContainerText(std::vector<uint8_t> bytes) {
  // DecodeContainer serves only as a test here and its text is dropped, because this function
  // wants the text beyond the end tag as well. Both tests need the bytes still enciphered, so they
  // must come before DecipherBlocks, which works in place on this function's own copy.
  if (!config::DecodeContainer(bytes, u"</TNConfig>") &&
      !config::DecodeContainer(bytes, u"</BrowserConfig>"))
    return std::nullopt;
  config::DecipherBlocks(bytes.data(), bytes.size());
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    // Units are stored low byte first: 0x3C 0x00 gives 0x003C, '<'. If the size is odd, the last
    // byte has no partner and its high half is taken as zero instead of being read past the end.
    char16_t unit = char16_t(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

int Encipher(IToolFiles& files, const std::string& in, const std::string& out, bool force,
             Outcome& outcome) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadInput(files, in, &bytes, &why)) return outcome.Fail(kExitFailed, why);
  std::string utf8(bytes.begin(), bytes.end());
  std::u16string text;
  // Strict, unlike ToPath16: malformed input ends the command here, before OUT is touched, instead
  // of being changed silently on its way into the container.
  if (!Utf8ToUtf16(utf8, &text)) return outcome.Fail(kExitFailed, in + ": not UTF-8 text");
  // Only whether there is a root matters, not which one. The check reaches as far as the end tag,
  // while EncodeContainer below gets the whole text, including what follows that tag.
  if (!DocumentRoot(utf8))
    return outcome.Fail(kExitFailed, in +
                                         ": not a configuration document (an XML document whose "
                                         "element is TNConfig or BrowserConfig, with its end tag)");
  return WriteOutput(files, out, config::EncodeContainer(text), force, outcome);
}

int Decipher(IToolFiles& files, const std::string& in, const std::string& out, bool force,
             Outcome& outcome) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadInput(files, in, &bytes, &why)) return outcome.Fail(kExitFailed, why);
  // The bytes are moved into ContainerText, which deciphers them in place; they must not be used
  // after this.
  std::optional<std::u16string> text = ContainerText(std::move(bytes));
  if (!text)
    return outcome.Fail(kExitFailed, in + ": not a configuration container under this build's key "
                                          "(no </TNConfig> or </BrowserConfig> once deciphered)");
  std::string utf8 = Utf16ToUtf8(*text);
  // The text is written as it stands, with no byte order mark or final line break added.
  return WriteOutput(files, out, std::vector<uint8_t>(utf8.begin(), utf8.end()), force, outcome);
}

// Indents each line by four spaces and ends it with a line break, even where the text has none:
// "a\nb" and "a\nb\n" give the same two lines. Empty text adds nothing.
void ShowLines(std::string_view text, std::string* out) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    *out += "    " + std::string(text.substr(0, end)) + "\n";
    // Needed for the loop to end: npos + 1 wraps to 0, so remove_prefix would take nothing away
    // and the last line would repeat forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// One enciphered document of the folder: false when it is there but cannot
// be read as the plug-in reads it. *document gets its text when it can.
bool ShowDocument(IToolFiles& files, const std::string& path, const std::u16string& end_tag,
                  std::optional<std::string>* document, std::string* out, Outcome& outcome) {
  std::vector<uint8_t> bytes;
  std::string why;
  // A missing document is not an error. The result is true but *document stays as it was, so the
  // caller must test *document, not the result, to learn whether there is text.
  if (files.KindOf(path) == IToolFiles::Kind::kMissing) {
    *out += "  absent\n";
    return true;
  }
  if (!ReadInput(files, path, &bytes, &why)) {
    *out += "  unreadable\n";
    // The status Fail returns is dropped on purpose, as this function answers with a bool; Show
    // turns false into kExitFailed.
    outcome.Fail(kExitFailed, why);
    return false;
  }
  std::optional<std::u16string> text = config::DecodeContainer(bytes, end_tag);
  if (!text) {
    *out += "  damaged: no " + Utf16ToUtf8(end_tag) + " once deciphered\n";
    outcome.Fail(kExitFailed, path + ": not a container of this document under this build's key");
    return false;
  }
  *document = Utf16ToUtf8(*text);
  *out += "  document as the plug-in reads it:\n";
  ShowLines(**document, out);
  return true;
}

const char* Flag(bool on) { return on ? "true" : "false"; }

int Show(IToolFiles& files, const std::string& dir, std::string* out, Outcome& outcome) {
  switch (files.KindOf(dir)) {
    case IToolFiles::Kind::kFolder:
      break;
    case IToolFiles::Kind::kMissing:
      return outcome.Fail(kExitFailed, dir + ": no such folder");
    case IToolFiles::Kind::kFile:
      // Someone who names a document itself wants to hear that show reads
      // the folder that holds it, not that nothing is there.
      return outcome.Fail(kExitFailed,
                          dir + ": is a file; show takes the folder that holds the documents");
    case IToolFiles::Kind::kOther:
      return outcome.Fail(kExitFailed, dir + ": is not a folder");
  }
  int status = kExitOk;

  const std::string channel = files.Join(dir, Utf16ToUtf8(config::kChannelDocumentName));
  *out += "Channel document " + channel + "\n";
  std::optional<std::string> document;
  std::optional<config::CTnConfig> normalised;
  if (!ShowDocument(files, channel, u"</TNConfig>", &document, out, outcome)) status = kExitFailed;
  if (document) {
    config::CTnConfig loaded;
    if (config::ApplyDocument(*document, &loaded)) {
      config::CTnConfig c = config::NormalizeTnConfig(loaded);
      *out += "  settings as GetWexo77Link takes them:\n";
      for (const auto& [name, value] : {std::pair<const char*, std::u16string>{"Tn", c.Tn},
                                        {"MainTn", c.MainTn},
                                        {"TNVersion", c.TNVersion},
                                        {"SearchType", c.SearchType},
                                        {"Wexo77Type", c.Wexo77Type},
                                        {"ZorviType", c.ZorviType},
                                        {"HomePage", c.HomePage}})
        *out += std::string("    ") + name + " = " + Utf16ToUtf8(value) + "\n";
      *out += std::string("    SearchEntryEnabled = ") + Flag(c.SearchEntryEnabled) +
              "\n    Wexo77EntryEnabled = " + Flag(c.Wexo77EntryEnabled) +
              "\n    ZorviEntryEnabled = " + Flag(c.ZorviEntryEnabled) + "\n";
      normalised = c;
    } else {
      *out += "  damaged: the document does not parse\n";
      status = outcome.Fail(kExitFailed, channel + ": the document in it does not parse");
    }
  }
  *out +=
      "Portal link: " + Utf16ToUtf8(config::PortalLink(u"" PVX_PORTAL_ADDRESS, normalised)) + "\n";

  const std::string browser = files.Join(dir, Utf16ToUtf8(config::kBrowserDocumentName));
  *out += "Browser document " + browser + "\n";
  document.reset();
  if (!ShowDocument(files, browser, u"</BrowserConfig>", &document, out, outcome))
    status = kExitFailed;
  if (document) {
    CItemList items(1);
    if (config::ApplyDocument(*document, &items)) {
      *out += "  settings:\n";
      for (const auto& [name, value] : items.items) *out += "    " + name + " = " + value + "\n";
    } else {
      *out += "  damaged: the document does not parse\n";
      status = outcome.Fail(kExitFailed, browser + ": the document in it does not parse");
    }
  }
  return status;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, IToolFiles& files, std::string* out,
            std::string* err) {
  Outcome outcome{err};
  // The help words count only when they stand alone. "--help x" ends as an unknown command and
  // "encipher --help" as an unknown option, both with kExitUsage.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    *out += kUsage;
    return kExitOk;
  }
  if (args.empty()) {
    *err += kUsage;
    return kExitUsage;
  }
  const std::string& command = args[0];
  std::vector<std::string> operands;
  bool force = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // The flag may stand anywhere after the command, so "encipher --force a b" equals "encipher a
    // b --force". For show it falls through to the unknown option branch. A lone "-" is taken as
    // an ordinary operand.
    if (args[i] == "--force" && command != "show")
      force = true;
    else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-")
      return outcome.Fail(kExitUsage, "unknown option " + args[i] + " (see pvxconf --help)");
    else
      operands.push_back(args[i]);
  }
  if (command == "encipher" || command == "decipher") {
    // The count is checked before any file is touched, so a wrong call has no effect on the disk.
    if (operands.size() != 2)
      return outcome.Fail(kExitUsage, command + " takes IN and OUT (see pvxconf --help)");
    return command == "encipher" ? Encipher(files, operands[0], operands[1], force, outcome)
                                 : Decipher(files, operands[0], operands[1], force, outcome);
  }
  if (command == "show") {
    if (operands.size() != 1)
      return outcome.Fail(kExitUsage, "show takes DIR (see pvxconf --help)");
    return Show(files, operands[0], out, outcome);
  }
  // Reached only after the options were read, so an unknown command with an unknown option is
  // reported for the option.
  return outcome.Fail(kExitUsage, "unknown command " + command + " (see pvxconf --help)");
}

}  // namespace pvx::pvxconf
