// An in-memory file system for the replacement steps that can fail any one
// of them, for the native tests of whatever replaces files whole.
#pragma once

#include <map>
#include <set>
#include <string>

#include "base/file_replace.h"

namespace pvx::testing {

enum class ReplaceStep { kNone, kCreate, kWrite, kFlush, kClose, kMove };

inline constexpr ReplaceStep kEveryReplaceStep[] = {ReplaceStep::kNone,  ReplaceStep::kCreate,
                                                    ReplaceStep::kWrite, ReplaceStep::kFlush,
                                                    ReplaceStep::kClose, ReplaceStep::kMove};

class FakeReplaceSteps final : public IReplaceSteps {
 public:
  uint32_t Seed() override { return 0xC0FFEE; }
  Created CreateNew(const std::u16string& path) override {
    if (fail == ReplaceStep::kCreate) return Created::kFailed;
    if (files.count(path) || folders.count(path)) return Created::kNameTaken;
    files[path];
    open = path;
    return Created::kYes;
  }
  bool Write(const uint8_t* bytes, size_t size) override {
    // A failed write may leave part of the bytes in the file.
    std::string& content = files.at(open);
    content.append(reinterpret_cast<const char*>(bytes),
                   fail == ReplaceStep::kWrite ? size / 2 : size);
    return fail != ReplaceStep::kWrite;
  }
  bool Flush() override { return fail != ReplaceStep::kFlush; }
  bool Close() override {
    open.clear();
    return fail != ReplaceStep::kClose;
  }
  bool Move(const std::u16string& from, const std::u16string& to, bool replace) override {
    if (fail == ReplaceStep::kMove || folders.count(to) || (!replace && files.count(to)))
      return false;
    files[to] = files.at(from);
    files.erase(from);
    return true;
  }
  void Remove(const std::u16string& path) override { files.erase(path); }

  ReplaceStep fail = ReplaceStep::kNone;
  std::map<std::u16string, std::string> files;
  std::set<std::u16string> folders;
  std::u16string open;  // the file CreateNew made, until Close
};

}  // namespace pvx::testing
