// pvxconf: enciphers and deciphers configuration container files with the
// build's key, and shows what the plug-in reads from a folder. The
// commands are OS-free; the files are reached through IToolFiles, which
// each system's main file provides.
//
// Error convention: RunTool returns the exit status (kExitOk, kExitUsage
// for wrong arguments, kExitFailed when an input cannot be used or an
// output cannot be written) and writes one line saying why on *err.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_replace.h"

namespace pvx::pvxconf {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFailed = 2;

// The file system as the tool sees it; paths are UTF-8.
class IToolFiles {
 public:
  enum class Kind { kMissing, kFile, kFolder, kOther };
  enum class Read { kOk, kMissing, kTooLarge, kFailed };

  virtual ~IToolFiles() = default;
  virtual Kind KindOf(const std::string& path) = 0;
  // The whole file into *bytes, when it is at most `limit` bytes long.
  virtual Read Load(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) = 0;
  // `name` inside the folder `dir`.
  virtual std::string Join(const std::string& dir, const std::string& name) = 0;
  // The steps that replace a file whole; their paths are the UTF-16 forms
  // of the tool's paths.
  virtual IReplaceSteps& ReplaceSteps() = 0;
};

// Runs the command in `args` (without the program name); what it shows
// goes to *out, what went wrong to *err.
int RunTool(const std::vector<std::string>& args, IToolFiles& files, std::string* out,
            std::string* err);

}  // namespace pvx::pvxconf
