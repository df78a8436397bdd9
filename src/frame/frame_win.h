// The plug-in frame: what the host passes to every export, the entry
// sequence that every export runs, and the Call object through which the
// export's work takes its arguments and gives its results.
//
// Error convention: nothing here fails or throws. A missing argument reads
// as empty text, a push without a stack does nothing.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "frame/stack.h"

namespace pvx::frame {

// The host's message to the plug-in callback.
using PluginCallback = UINT_PTR(__cdecl*)(int message);

// The host's extra-parameters block. Only RegisterPluginCallback, its
// fourth pointer-sized field, is used.
struct ExtraParameters {
  void* exec_flags;
  void* execute_code_segment;
  void* validate_filename;
  // The host's own functions in this block use the stdcall convention.
  int(__stdcall* register_plugin_callback)(HMODULE module, PluginCallback callback);
};

// The host's signature of every export (cdecl, five arguments, no result).
#define PVX_EXPORT_PARAMS                                                            \
  HWND parent, int string_size, wchar_t *variables, ::pvx::frame::StackEntry **top, \
      ::pvx::frame::ExtraParameters *extra

// One export call: the parent window and the host's stack.
class Call {
 public:
  Call(HWND parent, StackEntry** top, int string_size);

  HWND parent() const { return parent_; }

  // popstringn into a cleared buffer of `capacity` units (kTextCapacity,
  // kLongCapacity or kWideCapacity); empty text when the stack is empty.
  std::wstring Pop(int capacity = kTextCapacity);
  // popstring into a cleared 1024-unit buffer.
  std::wstring PopLong() { return Pop(kLongCapacity); }
  // popint.
  int32_t PopInt() { return stack_.PopInt(); }
  // popstringn into a caller's buffer that keeps its text when the stack is
  // empty; returns what popstringn returns.
  int PopInto(wchar_t* buffer, int capacity);

  void Push(std::wstring_view text);
  void Push(std::u16string_view text) { stack_.PushString(text); }

  Stack& stack() { return stack_; }

 private:
  HWND parent_;
  Stack stack_;
};

// The entry sequence: stores the host's values in the library-wide state,
// registers the callback that keeps the library loaded, and returns the
// Call for the export's work.
Call Enter(PVX_EXPORT_PARAMS);

// The library's own module handle, recorded at load.
void SetModule(HMODULE module);
HMODULE Module();

// The global-heap operations that host entries use.
const HeapOps& GlobalHeap();

// The callback registered on every call: answers 0 to every message.
UINT_PTR __cdecl PluginCallbackProc(int message);

}  // namespace pvx::frame
