// The replacement sequence over the file-system seam.
#include "base/file_replace.h"

#include "base/number.h"

namespace pvx {

std::u16string TemporaryName(const std::u16string& path, uint32_t seed, int attempt) {
  // Odd steps of a golden-ratio stride keep consecutive attempts far apart.
  uint32_t n = seed + uint32_t(attempt) * 0x9E3779B9u;
  std::u16string name = path + u".~";
  AppendHex(&name, n, 8, false);
  return name + u".tmp";
}

bool ReplaceFileWhole(IReplaceSteps& steps, const std::u16string& path,
                      const std::vector<uint8_t>& bytes, bool replace) {
  const uint32_t seed = steps.Seed();
  std::u16string temp;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kTemporaryNameAttempts) return false;
    temp = TemporaryName(path, seed, attempt);
    IReplaceSteps::Created created = steps.CreateNew(temp);
    if (created == IReplaceSteps::Created::kYes) break;
    // Only a taken name earns another try; nothing was created here, so there is nothing to
    // remove.
    if (created == IReplaceSteps::Created::kFailed) return false;
  }
  bool written = steps.Write(bytes.data(), bytes.size()) && steps.Flush();
  // Close stands left of && so that it runs even after a failed write: the file must be closed
  // before Move or Remove.
  written = steps.Close() && written;
  if (written && steps.Move(temp, path, replace)) return true;
  // Reached only once CreateNew made temp, so another writer's entry is never deleted.
  steps.Remove(temp);
  return false;
}

}  // namespace pvx
