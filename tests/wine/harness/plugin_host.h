// A test host for the plug-in: loads the built DLL, keeps a stack of
// global-heap entries made exactly as the installer makes them, calls
// exports through their real five-argument ABI and records what the
// library registers through the extra-parameters block.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pvx::test {

// The installer's stack entry: next, then string-size units of text. The
// host allocates the structure's size plus the text: string size x 2 + 8
// bytes in a 32-bit installer, + 16 in a 64-bit one (an 8-byte pointer,
// the text after it, padding to 8).
struct HostEntry {
  HostEntry* next;
  wchar_t text[1];
};
inline size_t HostEntryBytes(int string_size) {
  return sizeof(HostEntry) + size_t(string_size) * sizeof(wchar_t);
}

class PluginHost {
 public:
  // Loads the DLL named by the PVX_DLL environment variable.
  explicit PluginHost(int string_size = 1024);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  HMODULE module() const { return module_; }
  int string_size() const { return string_size_; }
  void set_string_size(int size) { string_size_ = size; }

  // Pushes as the script does (cut to string size - 1).
  void Push(const std::wstring& text);
  // Pops the top entry's text; empty text when the stack is empty.
  std::wstring Pop();
  size_t Depth() const;
  // The global-heap size of the top entry (0 on an empty stack).
  size_t TopEntryBytes() const;
  // Pops everything, top first.
  std::vector<std::wstring> PopAll();

  // Calls an export with the host's arguments; fails the test when the
  // name is not exported. With null_stack the stack-top cell is null.
  void Call(const char* name, HWND parent = nullptr, bool null_stack = false);

  // Pushes the arguments (last first, so that args[0] is popped first),
  // calls the export and returns everything it left on the stack, top first.
  std::vector<std::wstring> Run(const char* name, const std::vector<std::wstring>& args);

  // What RegisterPluginCallback saw during the calls.
  int callback_registrations() const;
  HMODULE registered_module() const;
  // Calls the callback the library registered with a host message code.
  UINT_PTR InvokeRegisteredCallback(int message) const;

 private:
  HMODULE module_ = nullptr;
  int string_size_;
  HostEntry* top_ = nullptr;
  std::vector<wchar_t> variables_;
};

// Path of a file next to the test program, as a Windows path.
std::wstring TestDataPath(const std::wstring& name);

}  // namespace pvx::test
