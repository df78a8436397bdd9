// The replacement steps of file_replace.h over the system's file calls.
//
// Error convention: as IReplaceSteps; the system's error codes are not
// kept.
#pragma once

#include "base/file_replace.h"
#include "base/unique_win.h"

namespace pvx {

class WinReplaceSteps final : public IReplaceSteps {
 public:
  // The process id and the performance counter.
  uint32_t Seed() override;
  // CreateFileW with CREATE_NEW; an existing file or folder of the name is
  // kNameTaken (the system answers "exists" or "access denied").
  Created CreateNew(const std::u16string& path) override;
  bool Write(const uint8_t* bytes, size_t size) override;
  bool Flush() override;
  bool Close() override;
  // MoveFileExW, written through.
  bool Move(const std::u16string& from, const std::u16string& to, bool replace) override;
  void Remove(const std::u16string& path) override;

 private:
  ScopedFile file_;
};

}  // namespace pvx
