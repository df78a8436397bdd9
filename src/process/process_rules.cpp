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
  bool found = false;
  auto match = [&](const SnapshotEntryView& e) {
    found = EqualsFoldAZ(FileNamePart(e.exe_file), name);
    return found;
  };
  platform.WalkSnapshot(match);
  return found;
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
  auto check = [&](const SnapshotEntryView& e) {
    // The image path needs only limited query rights and names the file
    // the process was made from, in 32- and 64-bit processes alike; the
    // module path (read from the process's own memory, so it needs
    // read-memory rights) is asked only when the image path cannot be read.
    std::u16string file = platform.ImagePath(e.pid);
    if (file.empty()) {
      std::optional<std::u16string> module = platform.ModulePath(e.pid);
      if (!module) return false;  // cannot be opened: treated as not matching
      file = std::move(*module);
    }
    RemoveTrailingBackslash(&file);
    if (!file.empty() && EqualsFoldAZ(file, path)) platform.TerminateAndWait(e.pid, 5000);
    return false;
  };
  return platform.WalkSnapshot(check);
}

DesktopContext ClassifyDesktopContext(const DesktopFacts& facts) {
  using Owner = DesktopFacts::Owner;
  if (!facts.session) return DesktopContext::kUnknown;
  if (*facts.session == 0) return DesktopContext::kSessionZero;
  switch (facts.shell) {
    case Owner::kSameAccount:
      return DesktopContext::kDesktopUser;
    case Owner::kOtherAccount:
      return DesktopContext::kOtherAccount;
    case Owner::kUnreadable:
      return DesktopContext::kUnknown;
    case Owner::kNoWindow:
      break;
  }
  // Windows' own desktop window belongs to the session's system process, so
  // this holds only where a user's program hosts the desktop without a shell
  // window; a service account never counts as that user.
  if (facts.desktop == Owner::kSameAccount && !facts.service_account)
    return DesktopContext::kDesktopUser;
  return DesktopContext::kNoShell;
}

DesktopContext ReadDesktopContext(ProcessPlatform& platform) {
  return ClassifyDesktopContext(platform.ReadDesktopFacts());
}

std::u16string_view DesktopContextReason(DesktopContext context) {
  switch (context) {
    case DesktopContext::kDesktopUser:
      break;
    case DesktopContext::kSessionZero:
      return u"the installer runs in session 0, where no user's desktop is";
    case DesktopContext::kNoShell:
      return u"no desktop shell runs whose user the installer could be compared with";
    case DesktopContext::kOtherAccount:
      return u"the installer runs under another account than the desktop's user";
    case DesktopContext::kUnknown:
      return u"the installer cannot tell whether it runs as the desktop's user";
  }
  return {};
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
