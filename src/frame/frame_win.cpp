// Library-wide frame state and the entry sequence.
#include "frame/frame_win.h"

#include "base/wide_win.h"

namespace pvx::frame {

namespace {

// Plain process globals: overwritten on every call, read by nothing
// outside a call.
HMODULE g_module = nullptr;
int g_string_size = 0;
StackEntry** g_stack_top = nullptr;
wchar_t* g_variables = nullptr;
ExtraParameters* g_extra = nullptr;

void* GlobalAllocZeroed(size_t bytes) { return ::GlobalAlloc(GPTR, bytes); }
// Released by hand: the host's entries change hands between the host and the
// stack code, which frees what it pops through this table, not an owner.
void GlobalRelease(void* block) { ::GlobalFree(block); }

const HeapOps kGlobalHeap = {&GlobalAllocZeroed, &GlobalRelease};

}  // namespace

const HeapOps& GlobalHeap() { return kGlobalHeap; }

void SetModule(HMODULE module) { g_module = module; }
HMODULE Module() { return g_module; }

UINT_PTR __cdecl PluginCallbackProc(int /*message*/) { return 0; }

Call::Call(HWND parent, StackEntry** top, int string_size)
    : parent_(parent), stack_(top, string_size, kGlobalHeap) {}

std::wstring Call::Pop(int capacity) { return ToWide(stack_.Pop(capacity)); }

int Call::PopInto(wchar_t* buffer, int capacity) {
  return stack_.PopStringN(AsU16(buffer), capacity);
}

void Call::Push(std::wstring_view text) {
  stack_.PushString(std::u16string_view(AsU16(text.data()), text.size()));
}

Call Enter(HWND parent, int string_size, wchar_t* variables, StackEntry** top,
           ExtraParameters* extra) {
  g_string_size = string_size;
  g_stack_top = top;
  g_variables = variables;
  g_extra = extra;
  // Every real host passes the block; a caller without one (a test
  // harness, say) gets the export's work without the callback rather
  // than a crash inside the installer.
  if (extra != nullptr && extra->register_plugin_callback != nullptr) {
    extra->register_plugin_callback(g_module, &PluginCallbackProc);
  }
  return Call(parent, g_stack_top, g_string_size);
}

}  // namespace pvx::frame
