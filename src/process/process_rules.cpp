// Process matching and waiting rules, shared by the five process exports.
#include "process/process_rules.h"

#include <cstring>

#include "base/text.h"

namespace pvx::process {

std::u16string_view FileNamePart(std::u16string_view path) {
  size_t pos = path.find_last_of(u"\\/:");
  return pos == std::u16string_view::npos ? path : path.substr(pos + 1);
}

void RemoveTrailingBackslash(std::u16string* path) {
  if (path->empty() || path->back() != u'\\') return;
  const bool bare_root = path->size() == 1 || (path->size() == 3 && (*path)[1] == u':');
  if (!bare_root) path->pop_back();
}

bool IsProcessRunning(ProcessPlatform& platform, std::u16string_view name) {
  // A process that is still starting shows an empty name in a snapshot;
  // an empty name must not find it.
  if (name.empty()) return false;
  std::vector<ProcessPlatform::SnapshotEntry> entries;
  if (!platform.Snapshot(&entries)) return false;
  for (const auto& e : entries) {
    if (EqualsFoldAZ(FileNamePart(e.exe_file), name)) return true;
  }
  return false;
}

void WaitWhileRunning(ProcessPlatform& platform, std::u16string_view name, int32_t seconds) {
  const uint32_t start = platform.TickCount();
  // 32-bit product and difference, both wrapping: a negative count becomes
  // a limit so large that only the process's end stops the wait.
  const uint32_t limit = uint32_t(seconds) * 1000u;
  while (IsProcessRunning(platform, name)) {
    platform.Sleep(100);
    const uint32_t elapsed = platform.TickCount() - start;
    if (elapsed > limit) break;
  }
}

std::vector<uint32_t> ListAllProcessIds(ProcessPlatform& platform) {
  // A full buffer may mean the list was cut: ask again with twice the room
  // until it fits, so that a busy machine never hides the process sought.
  size_t capacity = 1000;
  std::vector<uint32_t> ids;
  for (;;) {
    ids.assign(capacity, 0);
    size_t n = platform.EnumProcessIds(ids.data(), capacity);
    if (n < capacity || capacity >= (size_t(1) << 24)) {
      ids.resize(n < capacity ? n : capacity);
      return ids;
    }
    capacity *= 2;
  }
}

WaitResult WaitForProcessByName(ProcessPlatform& platform, std::u16string_view name,
                                uint32_t timeout_ms) {
  if (name.empty()) return WaitResult::kNotFound;
  std::vector<uint32_t> ids = ListAllProcessIds(platform);
  for (size_t i = ids.size(); i-- > 0;) {
    std::unique_ptr<WaitableProcess> process = platform.OpenForWait(ids[i]);
    if (!process) continue;
    std::u16string image = process->ImageFileName();
    size_t slash = image.rfind(u'\\');
    if (slash == std::u16string::npos) continue;
    if (!EqualsFoldAZ(std::u16string_view(image).substr(slash + 1), name)) continue;
    return process->WaitTimedOut(timeout_ms) ? WaitResult::kTimeout : WaitResult::kOk;
  }
  return WaitResult::kNotFound;
}

bool KillProcessesWithModulePath(ProcessPlatform& platform, std::u16string path) {
  RemoveTrailingBackslash(&path);
  std::vector<ProcessPlatform::SnapshotEntry> entries;
  if (!platform.Snapshot(&entries)) return false;
  for (const auto& e : entries) {
    std::optional<std::u16string> module = platform.ModulePath(e.pid);
    if (!module) continue;  // cannot be opened: treated as not matching
    // A 32-bit caller cannot read a 64-bit process's modules; its image
    // path names the same file.
    if (module->empty()) *module = platform.ImagePath(e.pid);
    RemoveTrailingBackslash(&*module);
    if (module->empty()) continue;
    if (EqualsFoldAZ(*module, path)) platform.TerminateAndWait(e.pid, 5000);
  }
  return true;
}

namespace {
uint32_t ReadU32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // records are little-endian, as the host
  return v;
}
}  // namespace

std::optional<size_t> FindProcessRecord(const unsigned char* list, size_t size, uint32_t pid,
                                        const ProcessRecordLayout& layout) {
  size_t offset = 0;
  while (offset + layout.minimum_size <= size) {
    const unsigned char* record = list + offset;
    // A 64-bit id field matches only when its high half is clear.
    bool high_clear = layout.id_bytes == 4 || ReadU32(record + layout.process_id + 4) == 0;
    if (high_clear && ReadU32(record + layout.process_id) == pid) return offset;
    uint32_t next = ReadU32(record + layout.next);
    if (next == 0) break;
    offset += next;
  }
  return std::nullopt;
}

}  // namespace pvx::process
