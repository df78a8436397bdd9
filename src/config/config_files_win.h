// The configuration files on disk: the enciphered container files, the
// plain XML documents named by the installer script, and the loaders and
// writer of the two configuration documents over them.
//
// Error convention: every function returns false when it could not do its
// work (file missing, unreadable or larger than kMaxDocumentFile, end tag
// absent, parse error, malformed entry); nothing else is reported, and an
// output argument is left as it was unless the function's own comment
// says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_cipher.h"
#include "config/xml_config.h"

namespace pvx::config {

// Reads a container file: whole blocks deciphered, the text up to and
// including the first `end_tag` into *document.
bool LoadEncryptedDocument(const std::wstring& path, std::u16string_view end_tag,
                           std::u16string* document);

// Writes `document` enciphered, exactly 2 bytes per unit. The new file is
// written beside the old one under a unique temporary name and then put in
// its place in one step (ReplaceFileWhole), so the path always holds a
// whole document, the old or the new.
bool SaveEncryptedDocument(const std::wstring& path, std::u16string_view document);

// Applies a plain UTF-8 XML file to `config`; items applied before an
// error stay applied.
bool LoadPlainConfig(const std::wstring& path, CXmlConfigBase* config);
// Applies a container file holding the document of config's kind.
bool LoadEncryptedConfig(const std::wstring& path, CXmlConfigBase* config);
// Writes config's document as a container file.
bool SaveEncryptedConfig(const std::wstring& path, const CXmlConfigBase& config);
// Sets *text to the element at `element_path` of a plain XML file.
bool LoadXmlItem(const std::wstring& path, std::u16string_view element_path, std::u16string* text);

// GetDefaultDatas' work: applies the plain browser document at `plain`
// (defaults where it is missing or bad), writes it enciphered as
// "browserconfig" in `directory` (nothing when the directory is empty) and
// returns the eight values in push order: decoded Check2 field 4, decoded
// Check1 field 4, Check2 fields 1 and 2, Check1 fields 1 and 2, then "1" or
// "0" for SetDefault and for AutoStart.
std::array<std::u16string, 8> WriteBrowserDefaults(const std::wstring& plain,
                                                   const std::wstring& directory);

// The enciphered channel document in `directory`, normalised; nothing when
// it cannot be loaded.
std::optional<CTnConfig> LoadTnConfigFromDir(const std::wstring& directory);

}  // namespace pvx::config
