// Configuration files over CreateFileW and ReadFile, and the replacement
// steps of file_replace_win.
#include "config/config_files_win.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/ansi_win.h"
#include "base/file_replace_win.h"
#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "config/config_cipher.h"
#include "config/portal.h"

namespace pvx::config {
namespace {

// The whole file, or nothing when it cannot be opened or read or is larger
// than kMaxDocumentFile.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path, DWORD share) {
  // The handle belongs to ScopedFile, so each return below closes it. The caller picks the share
  // mode because the two kinds of document are opened under different sharing rules.
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size = {};
  // The signed size is tested for being negative before the cast to unsigned, and against the
  // limit before any memory is set aside for it.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      uint64_t(size.QuadPart) > kMaxDocumentFile)
    return std::nullopt;
  std::vector<uint8_t> bytes(size_t(size.QuadPart));
  DWORD read = 0;
  // An empty file skips the read and leaves the count at 0, so it gives an empty vector and not a
  // failure.
  if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr))
    return std::nullopt;
  // ReadFile may succeed with fewer bytes than the size asked for; without this cut the rest of
  // the buffer would pass as zero bytes of the file.
  bytes.resize(read);
  return bytes;
}

std::optional<std::string> ReadPlainText(const std::wstring& path) {
  // Shared as the C library's fopen shares a file it reads.
  std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

bool LoadEncryptedDocument(const std::wstring& path, std::u16string_view end_tag,
                           std::u16string* document) {
  // Share mode 0 makes the open fail while another handle to the file is open, and keeps others
  // from opening it during the read.
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, 0);
  if (!bytes) return false;
  std::optional<std::u16string> text = DecodeContainer(*bytes, end_tag);
  if (!text) return false;
  *document = std::move(*text);
  return true;
}

bool SaveEncryptedDocument(const std::wstring& path, std::u16string_view document) {
  WinReplaceSteps steps;
  return ReplaceFileWhole(steps, ToU16(path), EncodeContainer(document));
}

bool LoadPlainConfig(const std::wstring& path, CXmlConfigBase* config) {
  std::optional<std::string> text = ReadPlainText(path);
  // An unreadable file stops here before config is touched.
  return text && ApplyDocument(*text, config);
}

bool LoadEncryptedConfig(const std::wstring& path, CXmlConfigBase* config) {
  std::u16string document;
  // The end tag comes from config itself, so a container that holds another kind of document,
  // without that tag, is refused before anything is applied.
  if (!LoadEncryptedDocument(path, config->EndTag(), &document)) return false;
  return ApplyDocument(Utf16ToUtf8(document), config);
}

bool SaveEncryptedConfig(const std::wstring& path, const CXmlConfigBase& config) {
  std::u16string document;
  // The printed document is well-formed UTF-8 made from our own texts.
  if (!Utf8ToUtf16(PrintDocument(config), &document)) return false;
  return SaveEncryptedDocument(path, document);
}

bool LoadXmlItem(const std::wstring& path, std::u16string_view element_path, std::u16string* text) {
  std::optional<std::string> bytes = ReadPlainText(path);
  if (!bytes) return false;
  // A missing element and an unreadable file both end in false, with *text still holding what the
  // caller put there.
  std::optional<std::u16string> value = FindXmlItem(*bytes, element_path);
  if (!value) return false;
  *text = std::move(*value);
  return true;
}

std::array<std::u16string, 8> WriteBrowserDefaults(const std::wstring& plain,
                                                   const std::wstring& directory) {
  CBrowserConfig config;
  LoadPlainConfig(plain, &config);
  // An empty directory would name "\browserconfig", at the root of the
  // current drive, which no installer means: nothing is written then.
  if (!directory.empty())
    SaveEncryptedConfig(directory + L"\\" + ToWide(kBrowserDocumentName), config);
  return {PercentDecode(config.Check2.field4, &AnsiToU16),
          PercentDecode(config.Check1.field4, &AnsiToU16),
          config.Check2.field1,
          config.Check2.field2,
          config.Check1.field1,
          config.Check1.field2,
          config.SetDefault ? u"1" : u"0",
          config.AutoStart ? u"1" : u"0"};
}

std::optional<CTnConfig> LoadTnConfigFromDir(const std::wstring& directory) {
  CTnConfig loaded;
  if (!LoadEncryptedConfig(directory + L"\\" + ToWide(kChannelDocumentName), &loaded))
    return std::nullopt;
  return NormalizeTnConfig(loaded);
}

}  // namespace pvx::config
