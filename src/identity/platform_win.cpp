// Win32 glue of the identity library: each call hands the system's reply
// to the OS-free decoding unchanged.
#include "identity/platform_win.h"

// The adapter header needs the system and socket headers before it.
#include <windows.h>
#include <winsock2.h>

#include <iphlpapi.h>

#include <cpuid.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

#include "base/ansi_win.h"
#include "base/elevation_win.h"
#include "base/file_replace_win.h"
#include "base/system_library_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "identity/fault_guard.h"
#include "identity/fault_guard_win.h"

namespace pvx::guid {

namespace {

const wchar_t* W(const std::u16string& s) { return AsWide(s.c_str()); }

class SystemDevice : public Device {
 public:
  explicit SystemDevice(HANDLE handle) : handle_(handle) {}
  int Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
              uint32_t* returned) override {
    DWORD n = 0;
    BOOL ok = ::DeviceIoControl(handle_.get(), code, const_cast<void*>(in), in_size, out, out_size,
                                &n, nullptr);
    *returned = n;
    return ok;
  }

 private:
  GuardedHandle handle_;  // closed by a guard that abandons the scan
};

class MutexHold : public StoreLockHold {
 public:
  explicit MutexHold(HANDLE mutex) : mutex_(mutex) {}

 private:
  // Closing the handle is the only release: the mutex goes with its last
  // handle, as every program sharing the store expects. A fault while the
  // store is held must not keep the other programs out for the rest of
  // the process, so the guard closes it then.
  GuardedHandle mutex_;
};

class NameHold : public PathHold {
 public:
  explicit NameHold(ScopedFile handle) : handle_(std::move(handle)) {}

 private:
  ScopedFile handle_;
};

// "S-1-<authority>-<sub-authority>..." of a valid SID.
std::string SidText(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(sid);
  uint64_t value = 0;
  for (BYTE b : authority->Value) value = value << 8 | b;
  std::string text = "S-1-" + std::to_string(value);
  UCHAR count = *::GetSidSubAuthorityCount(sid);
  for (UCHAR i = 0; i < count; ++i) text += "-" + std::to_string(*::GetSidSubAuthority(sid, i));
  return text;
}

std::string OwnerOf(HANDLE handle) {
  // An owner is a SID of at most 68 bytes after the descriptor's header.
  alignas(SECURITY_DESCRIPTOR) BYTE buffer[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE];
  DWORD needed = 0;
  if (!::GetKernelObjectSecurity(handle, OWNER_SECURITY_INFORMATION, buffer, sizeof buffer,
                                 &needed)) {
    return {};
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(buffer, &owner, &defaulted)) return {};
  return SidText(owner);
}

}  // namespace

bool SystemCpu::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A processor without the instruction faults: it reads as all zero.
  bool ok = Guarded([&] { __cpuid_count(leaf, subleaf, a, b, c, d); });
  regs[0] = ok ? a : 0;
  regs[1] = ok ? b : 0;
  regs[2] = ok ? c : 0;
  regs[3] = ok ? d : 0;
  return ok;
}

std::unique_ptr<Device> SystemDeviceIo::Open(const std::u16string& path, uint32_t access,
                                             uint32_t share) {
  HANDLE h = ::CreateFileW(W(path), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<SystemDevice>(h);
}

bool SystemRegistry::SubKeys(const std::u16string& key, std::vector<std::u16string>* names) {
  ScopedRegKey k;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_ENUMERATE_SUB_KEYS, k.put()) !=
      ERROR_SUCCESS) {
    return false;
  }
  names->clear();
  for (DWORD i = 0;; ++i) {
    wchar_t name[261];
    DWORD length = 261;
    LONG r = ::RegEnumKeyExW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name longer than 260 characters
    if (r != ERROR_SUCCESS) break;
    names->push_back(ToU16(std::wstring_view(name, length)));
  }
  return true;
}

bool SystemRegistry::Values(const std::u16string& key, std::vector<RegValue>* values) {
  ScopedRegKey k;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD max_name = 0, max_data = 0;
  ::RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &max_name, &max_data, nullptr, nullptr);
  values->clear();
  std::vector<wchar_t> name(max_name + 2);
  std::vector<uint8_t> data(max_data + 2);
  for (DWORD i = 0;; ++i) {
    DWORD name_length = DWORD(name.size()), data_size = DWORD(data.size()), type = 0;
    LONG r = ::RegEnumValueW(k.get(), i, name.data(), &name_length, nullptr, &type, data.data(),
                             &data_size);
    if (r != ERROR_SUCCESS) break;
    RegValue v;
    v.name = ToU16(std::wstring_view(name.data(), name_length));
    v.type = type;
    v.data.assign(data.begin(), data.begin() + data_size);
    values->push_back(std::move(v));
  }
  return true;
}

bool SystemRegistry::ReadText(const std::u16string& key, const std::u16string& name,
                              std::u16string* value) {
  ScopedRegKey k;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) {
    return false;
  }
  wchar_t text[131] = {};
  DWORD size = 260, type = 0;
  if (::RegQueryValueExW(k.get(), W(name), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  *value = AsU16(text);
  return true;
}

bool SystemRegistry::ReadDword(const std::u16string& key, const std::u16string& name,
                               uint32_t* value) {
  ScopedRegKey k;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD data = 0, size = sizeof data, type = 0;
  if (::RegQueryValueExW(k.get(), W(name), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return false;
  }
  *value = data;
  return true;
}

// The adapter queries cost as much for the size alone as for the list
// (a few milliseconds each under Wine), so the first call already offers
// room for a usual list; only a larger one needs the second call. The
// outcome is the size-first protocol's: a list, or failure for any other
// answer.
constexpr ULONG kUsualAdapterListBytes = 16 * 1024;

// The adapter functions are looked up in the system folder's library when
// first needed: a static import would load it, through the search order
// that starts at the installer's folder, with every installer. A missing
// function is a failed query.
bool SystemAdapters::InfoList(std::vector<RawAdapter>* adapters) {
  static const auto get_adapters_info =
      SystemFunction<decltype(&::GetAdaptersInfo)>(L"iphlpapi.dll", "GetAdaptersInfo");
  if (get_adapters_info == nullptr) return false;
  ULONG size = kUsualAdapterListBytes;
  ScopedGlobal block(::GlobalAlloc(GPTR, size));
  if (!block) return false;
  ULONG result = get_adapters_info(static_cast<IP_ADAPTER_INFO*>(block.get()), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    block.reset(::GlobalAlloc(GPTR, size));
    if (!block) return false;
    result = get_adapters_info(static_cast<IP_ADAPTER_INFO*>(block.get()), &size);
  }
  if (result != ERROR_SUCCESS) return false;
  adapters->clear();
  for (IP_ADAPTER_INFO* a = static_cast<IP_ADAPTER_INFO*>(block.get()); a != nullptr; a = a->Next) {
    RawAdapter raw;
    raw.name = AnsiToU16(a->AdapterName);
    UINT length = a->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? a->AddressLength
                                                                : MAX_ADAPTER_ADDRESS_LENGTH;
    raw.address.assign(a->Address, a->Address + length);
    raw.type = a->Type;
    adapters->push_back(std::move(raw));
  }
  return true;
}

bool SystemAdapters::AddressList(std::vector<RawAdapter>* adapters) {
  static const auto get_adapters_addresses =
      SystemFunction<decltype(&::GetAdaptersAddresses)>(L"iphlpapi.dll", "GetAdaptersAddresses");
  if (get_adapters_addresses == nullptr) return false;
  ULONG size = kUsualAdapterListBytes;
  std::vector<uint8_t> buffer(size);
  ULONG result = get_adapters_addresses(
      AF_INET, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer.assign(size, 0);
    result = get_adapters_addresses(AF_INET, 0, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return false;
  adapters->clear();
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    RawAdapter raw;
    raw.name = AnsiToU16(a->AdapterName ? a->AdapterName : "");
    ULONG length = a->PhysicalAddressLength < MAX_ADAPTER_ADDRESS_LENGTH
                       ? a->PhysicalAddressLength
                       : MAX_ADAPTER_ADDRESS_LENGTH;
    raw.address.assign(a->PhysicalAddress, a->PhysicalAddress + length);
    raw.type = a->IfType;
    adapters->push_back(std::move(raw));
  }
  return true;
}

bool SystemVolumes::Serial(const std::string& root, uint32_t* serial) {
  DWORD number = 0, flags = 0;
  char file_system[32] = {};
  if (!::GetVolumeInformationA(root.c_str(), nullptr, 0, &number, nullptr, &flags, file_system,
                               sizeof file_system)) {
    return false;
  }
  *serial = number;
  return true;
}

bool SystemRandomGuids::Create(GuidFields* guid) {
  GUID g;
  if (::CoCreateGuid(&g) != S_OK) return false;
  guid->data1 = g.Data1;
  guid->data2 = g.Data2;
  guid->data3 = g.Data3;
  for (int i = 0; i < 8; ++i) guid->data4[i] = g.Data4[i];
  return true;
}

bool SystemStoreFiles::Elevated() { return ProcessIsElevated(); }

std::string SystemStoreFiles::UserSid() {
  ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

std::unique_ptr<PathHold> SystemStoreFiles::Inspect(const std::u16string& path, PathFacts* facts) {
  *facts = PathFacts();
  // Only the rights to read attributes and the owner. A reparse point is
  // opened itself, not what it points at. Shared for reading and writing
  // but not for deletion: while held, the name can be neither renamed nor
  // removed, so nobody puts something else in its place.
  ScopedFile handle(::CreateFileW(W(path), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!handle) {
    DWORD error = ::GetLastError();
    bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    facts->kind = absent ? PathKind::kAbsent : PathKind::kFile;
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(handle.get(), &info)) {
    facts->kind = PathKind::kFile;
    return nullptr;
  }
  facts->kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
  facts->reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts->links = info.nNumberOfLinks;
  facts->owner = OwnerOf(handle.get());
  facts->known = true;
  return std::make_unique<NameHold>(std::move(handle));
}

bool SystemStoreFiles::MakeDirectory(const std::u16string& path) {
  return ::CreateDirectoryW(W(path), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

PathKind SystemStoreFiles::Kind(const std::u16string& path) {
  DWORD attributes = ::GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kAbsent;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
}

std::unique_ptr<StoreLockHold> SystemStoreFiles::Lock(const std::u16string& path) {
  std::u16string name = StoreLockName(path);
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Owning the mutex from its creation and closing it are all the
    // protocol does with it, so the handle needs no rights beyond waiting.
    ScopedHandle mutex(::CreateMutexExW(nullptr, W(name), CREATE_MUTEX_INITIAL_OWNER, SYNCHRONIZE));
    if (mutex && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return std::make_unique<MutexHold>(mutex.release());
    }
    mutex.reset();
    ::Sleep(100);
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::vector<std::string>>> SystemStoreFiles::ReadRaw(
    const std::u16string& path) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::vector<std::u16string> names = ReadProfileList(
      [&](char16_t* buffer, uint32_t size) {
        return uint32_t(::GetPrivateProfileSectionNamesW(AsWide(buffer), size, W(path)));
      },
      260);
  for (const std::u16string& name : names) {
    std::vector<std::u16string> entries = ReadProfileList(
        [&](char16_t* buffer, uint32_t size) {
          return uint32_t(::GetPrivateProfileSectionW(W(name), AsWide(buffer), size, W(path)));
        },
        4096);
    std::vector<std::string> lines;
    for (const std::u16string& entry : entries) lines.push_back(U16ToAnsi(entry));
    sections.emplace_back(U16ToAnsi(name), std::move(lines));
  }
  return sections;
}

bool SystemStoreFiles::MakeParentDirectories(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/");
  if (cut != std::u16string::npos && Kind(path.substr(0, cut)) == PathKind::kDirectory) {
    return true;
  }
  std::vector<std::u16string> levels = ParentDirectoryLevels(path);
  if (levels.empty()) return false;
  for (const std::u16string& level : levels) {
    if (!::CreateDirectoryW(W(level), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

bool SystemStoreFiles::Replace(const std::u16string& path, const StoreSections& sections) {
  bool empty = true;
  for (const auto& section : sections) empty = empty && section.second.empty();
  if (empty) {
    // An empty store is no file at all, as it has always been.
    return Kind(path) != PathKind::kFile || ::DeleteFileW(W(path));
  }
  // A name of its own beside the store (so that the move stays on one
  // volume), flushed before it takes the store's name: a crash then
  // leaves the old file or the whole new one, and whatever an earlier run
  // or another program left in the folder is passed over.
  WinReplaceSteps steps;
  return ReplaceStoreFile(steps, path, sections);
}

std::string ProgramPath() {
  char path[1024] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : sizeof path - 1);
}

StorePath SystemStorePath() {
  wchar_t folder[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_DOCUMENTS, TRUE)) folder[0] = 0;
  return StorePath{ToU16(folder), kStoreRelativePath};
}

}  // namespace pvx::guid
