// Win32 glue for the process rules. Each call opens and closes its own
// handles; nothing is kept between calls.
#include "process/process_platform_win.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>

#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "log/controller_instance_win.h"
#include "process/process_rules.h"

namespace pvx::process {

namespace {

// Every process is opened non-inheritable, with the rights of its one
// step: a program the installer starts later must not receive them.
constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;    // 0x410
constexpr DWORD kTerminate = PROCESS_TERMINATE | SYNCHRONIZE;                   // 0x100001
constexpr DWORD kWaitRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;  // 0x100400
constexpr DWORD kPathCapacity = 260;

// The level and tag of the installer's own lines (those of InitLog).
constexpr int32_t kNoteLevel = 37;
constexpr wchar_t kNoteTag[] = L"setup;";

// A token's user: a SID of at most 15 sub-authorities after its header
// (SECURITY_MAX_SID_SIZE is 68 bytes).
struct TokenUserBuffer {
  alignas(TOKEN_USER) BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  PSID sid() { return reinterpret_cast<TOKEN_USER*>(bytes)->User.Sid; }
};

bool ReadTokenUser(HANDLE process, TokenUserBuffer* out) {
  ScopedHandle token;
  if (!::OpenProcessToken(process, TOKEN_QUERY, token.put())) return false;
  DWORD size = 0;
  return ::GetTokenInformation(token.get(), TokenUser, out->bytes, sizeof(out->bytes), &size);
}

// The account of the process that owns `window`, against this process's.
DesktopFacts::Owner WindowOwner(HWND window, PSID own) {
  using Owner = DesktopFacts::Owner;
  DWORD pid = 0;
  if (window == nullptr || ::GetWindowThreadProcessId(window, &pid) == 0 || pid == 0)
    return Owner::kNoWindow;
  ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  TokenUserBuffer user;
  if (!process || !ReadTokenUser(process.get(), &user)) return Owner::kUnreadable;
  return ::EqualSid(user.sid(), own) ? Owner::kSameAccount : Owner::kOtherAccount;
}

// Holds one open handle from the name check to the wait. While it is open the system cannot give
// the id to another process, so the process waited for is the one whose name matched.
class SystemWaitable final : public WaitableProcess {
 public:
  explicit SystemWaitable(ScopedHandle process) : process_(std::move(process)) {}
  std::u16string ImageFileName() override {
    wchar_t path[kPathCapacity] = {};
    DWORD n = ::GetProcessImageFileNameW(process_.get(), path, kPathCapacity);
    return n == 0 ? std::u16string() : ToU16(std::wstring_view(path, n));
  }
  bool WaitTimedOut(uint32_t ms) override {
    return ::WaitForSingleObject(process_.get(), ms) == WAIT_TIMEOUT;
  }

 private:
  ScopedHandle process_;
};

class SystemPlatform final : public ProcessPlatform {
 public:
  bool WalkSnapshot(SnapshotVisitor visit) override {
    ScopedFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    // The record grows by its two pointer-sized fields in a 64-bit process.
    static_assert(sizeof(PROCESSENTRY32W) == (sizeof(void*) == 8 ? 568 : 556),
                  "the record size the system expects");
    if (!::Process32FirstW(snapshot.get(), &entry)) return false;
    // Each further entry is a system call (under Wine a mapping of the
    // whole snapshot): a walk that has its answer stops.
    do {
      entry.szExeFile[MAX_PATH - 1] = 0;
      if (visit({entry.th32ProcessID, UpToZero(AsU16(entry.szExeFile), MAX_PATH)})) break;
      entry.dwSize = sizeof(entry);
    } while (::Process32NextW(snapshot.get(), &entry));
    return true;
  }

  std::optional<std::u16string> ModulePath(uint32_t pid) override {
    ScopedHandle process(::OpenProcess(kQueryAndRead, FALSE, pid));
    if (!process) return std::nullopt;
    wchar_t path[kPathCapacity] = {};
    ::GetModuleFileNameExW(process.get(), nullptr, path, kPathCapacity);
    path[kPathCapacity - 1] = 0;
    return ToU16(path);
  }

  std::u16string ImagePath(uint32_t pid) override {
    ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t path[kPathCapacity] = {};
    // Goes in as the buffer's capacity and comes back as the path's length without the terminator,
    // which bounds the view below.
    DWORD size = kPathCapacity;
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
    return ToU16(std::wstring_view(path, size));
  }

  void TerminateAndWait(uint32_t pid, uint32_t wait_ms) override {
    ScopedHandle process(::OpenProcess(kTerminate, FALSE, pid));
    if (!process) return;
    // Termination only starts the process's end, hence the wait; after a refusal it would just use
    // up `wait_ms` on a process that keeps running.
    if (::TerminateProcess(process.get(), 0)) ::WaitForSingleObject(process.get(), wait_ms);
  }

  size_t EnumProcessIds(uint32_t* ids, size_t capacity) override {
    DWORD bytes = 0;
    // Sizes are in bytes both ways: room for 1000 ids is passed as 4000. A list that was cut is
    // not reported as such, so ListAllProcessIds takes a completely filled buffer as the sign to
    // ask again.
    if (!::EnumProcesses(reinterpret_cast<DWORD*>(ids), DWORD(capacity * sizeof(DWORD)), &bytes))
      return 0;
    return bytes / sizeof(DWORD);
  }

  std::unique_ptr<WaitableProcess> OpenForWait(uint32_t pid) override {
    ScopedHandle process(::OpenProcess(kWaitRights, FALSE, pid));
    if (!process) return nullptr;
    return std::make_unique<SystemWaitable>(std::move(process));
  }

  uint32_t TickCount() override { return ::GetTickCount(); }
  // The leading :: matters: without it the method would call itself.
  void Sleep(uint32_t ms) override { ::Sleep(ms); }

  DesktopFacts ReadDesktopFacts() override {
    DesktopFacts facts;
    DWORD session = 0;
    if (::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) facts.session = session;
    TokenUserBuffer own;
    if (!ReadTokenUser(::GetCurrentProcess(), &own)) {
      facts.shell = DesktopFacts::Owner::kUnreadable;
      return facts;
    }
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinLocalServiceSid, WinNetworkServiceSid})
      facts.service_account = facts.service_account || ::IsWellKnownSid(own.sid(), type);
    facts.shell = WindowOwner(::GetShellWindow(), own.sid());
    if (facts.shell == DesktopFacts::Owner::kNoWindow)
      facts.desktop = WindowOwner(::GetDesktopWindow(), own.sid());
    return facts;
  }

  void Note(std::u16string_view text) override {
    std::u16string line(text);  // the log reads a longer line up to its zero
    log::LogText(kNoteLevel, kNoteTag, AsWide(line.c_str()), line.size());
  }
};

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr LONG kStatusInfoLengthMismatch = LONG(0xC0000004);
constexpr ULONG kSystemProcessInformation = 5;

}  // namespace

ProcessPlatform& SystemProcessPlatform() {
  // Built on first use and without data members, so all callers can share it.
  static SystemPlatform platform;
  return platform;
}

std::u16string ProcessImageNameById(uint32_t pid) {
  // ntdll is already loaded in every Win32 process, and this lookup adds no reference, so there is
  // nothing to release.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return {};
  auto query = reinterpret_cast<NtQuerySystemInformationFn>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
  if (query == nullptr) return {};

  HANDLE heap = ::GetProcessHeap();
  ULONG size = 102400;
  ScopedHeapBlock block(::HeapAlloc(heap, HEAP_ZERO_MEMORY, size));
  if (!block) return {};
  LONG status;
  while ((status = query(kSystemProcessInformation, block.get(), size, nullptr)) ==
         kStatusInfoLengthMismatch) {
    // The old block goes first so that both are never held together; its contents are not needed,
    // as the next query fills the new one from the start.
    block.reset();
    // Tested before doubling to keep the size within 32 bits: from 102400 it can grow to
    // 838860800, double once more to 1677721600, and then the search gives up.
    if (size > (ULONG(1) << 30)) return {};
    size *= 2;
    block.reset(::HeapAlloc(heap, HEAP_ZERO_MEMORY, size));
    if (!block) return {};
  }
  // Any other status: the list is walked as it stands (a zeroed block holds
  // one empty record, which matches only id 0).
  const auto* list = static_cast<const unsigned char*>(block.get());
  // The list comes in this process's own layout (32- or 64-bit).
  const ProcessRecordLayout& layout = kNativeRecordLayout;
  std::optional<size_t> offset = FindProcessRecord(list, size, pid, layout);
  if (!offset) return {};
  // The record's image name: a counted text the system points into the list.
  USHORT length = 0;
  const wchar_t* text = nullptr;
  static_assert(sizeof(text) == sizeof(void*));
  // Copied out bytewise because the fields are found by offset in a raw buffer, not through a
  // declared record type.
  std::memcpy(&length, list + *offset + layout.image_name, sizeof(length));
  std::memcpy(&text, list + *offset + layout.image_name_text, sizeof(text));
  // A record may carry no name, as that of the idle process with id 0 does.
  if (text == nullptr) return {};
  // The length counts bytes, so 22 gives the 11 characters of "notepad.exe". The text lies inside
  // the block, so it must be converted before the block is freed on return.
  return ToU16(std::wstring_view(text, length / sizeof(wchar_t)));
}

}  // namespace pvx::process
