// The test host's stack and extra-parameters block.
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pvx::test {

namespace {

using PluginCallback = UINT_PTR(__cdecl*)(int);
using ExportFn = void(__cdecl*)(HWND, int, wchar_t*, HostEntry**, void*);

// The host's extra-parameters block: the fourth pointer-sized field is the
// registration function.
struct ExtraParameters {
  // These three pointers hold the fourth at its offset in the block; Call passes them as null.
  void* exec_flags;
  void* execute_code_segment;
  void* validate_filename;
  int(__stdcall* register_plugin_callback)(HMODULE, PluginCallback);  // stdcall, as the host's
};

// RecordRegistration gets no context pointer, so its results sit in globals shared by every host
// in the process. Each PluginHost constructor resets them, which means the counts belong to the
// host made last.
int g_registrations = 0;
HMODULE g_registered_module = nullptr;
PluginCallback g_callback = nullptr;

int __stdcall RecordRegistration(HMODULE module, PluginCallback callback) {
  ++g_registrations;
  g_registered_module = module;
  g_callback = callback;
  return 0;
}

// On success the call returns the length without the terminator; for a short buffer it returns the
// size needed, at least 2048 here. A missing variable and an overlong one therefore both give
// empty text.
std::wstring EnvW(const wchar_t* name) {
  wchar_t buf[2048];
  DWORD n = GetEnvironmentVariableW(name, buf, 2048);
  return n > 0 && n < 2048 ? std::wstring(buf, n) : std::wstring();
}

}  // namespace

PluginHost::PluginHost(int string_size)
    : string_size_(string_size), variables_(size_t(25) * 8192, L'\0') {
  std::wstring dll = EnvW(L"PVX_DLL");
  EXPECT_FALSE(dll.empty()) << "PVX_DLL names the DLL under test";
  module_ = LoadLibraryW(dll.c_str());
  EXPECT_NE(module_, nullptr) << "cannot load the DLL, error " << GetLastError();
  g_registrations = 0;
  g_registered_module = nullptr;
  g_callback = nullptr;
}

PluginHost::~PluginHost() {
  PopAll();
  if (module_) FreeLibrary(module_);
}

void PluginHost::Push(const std::wstring& text) {
  // GPTR zeroes the block, and Push relies on that for the terminator: with a string size of 1024
  // it copies at most 1023 units and the next one is already zero.
  auto* e = static_cast<HostEntry*>(GlobalAlloc(GPTR, HostEntryBytes(string_size_)));
  ASSERT_NE(e, nullptr);
  size_t n = std::min(text.size(), size_t(string_size_) - 1);
  std::memcpy(e->text, text.data(), n * sizeof(wchar_t));
  e->next = top_;
  top_ = e;
}

size_t PluginHost::TopEntryBytes() const { return top_ ? GlobalSize(top_) : 0; }

std::wstring PluginHost::Pop() {
  if (top_ == nullptr) return {};
  HostEntry* e = top_;
  top_ = e->next;
  std::wstring text(e->text, wcsnlen(e->text, size_t(string_size_)));
  // Freed by hand: the call's result is what the check is about.
  EXPECT_EQ(GlobalFree(e), nullptr) << "an entry the library made is a global-heap block";
  return text;
}

size_t PluginHost::Depth() const {
  size_t n = 0;
  for (HostEntry* e = top_; e != nullptr; e = e->next) ++n;
  return n;
}

std::vector<std::wstring> PluginHost::PopAll() {
  std::vector<std::wstring> out;
  while (top_ != nullptr) out.push_back(Pop());
  return out;
}

void PluginHost::Call(const char* name, HWND parent, bool null_stack) {
  ASSERT_NE(module_, nullptr);
  auto fn = reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  ASSERT_NE(fn, nullptr) << name << " is not exported";
  ExtraParameters extra = {nullptr, nullptr, nullptr, &RecordRegistration};
  // The export gets the address of top_, so its pops and pushes change the host's own list
  // directly.
  fn(parent, string_size_, variables_.data(), null_stack ? nullptr : &top_, &extra);
}

std::vector<std::wstring> PluginHost::Run(const char* name, const std::vector<std::wstring>& args) {
  // The index is tested before it is decremented: two arguments are visited as 1, then 0, and an
  // empty list pushes nothing.
  for (size_t i = args.size(); i-- > 0;) Push(args[i]);
  Call(name);
  // This empties the whole stack, so entries pushed before Run come back too, after those the
  // export left above them.
  return PopAll();
}

int PluginHost::callback_registrations() const { return g_registrations; }
HMODULE PluginHost::registered_module() const { return g_registered_module; }
UINT_PTR PluginHost::InvokeRegisteredCallback(int message) const {
  return g_callback ? g_callback(message) : UINT_PTR(-1);
}

std::wstring TestDataPath(const std::wstring& name) {
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe, n);
  // Keeps the trailing backslash. Without any backslash, npos + 1 wraps to 0 and the bare name is
  // returned.
  dir.resize(dir.find_last_of(L'\\') + 1);
  return dir + name;
}

}  // namespace pvx::test
