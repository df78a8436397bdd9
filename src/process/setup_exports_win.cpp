// The setup-window exports over the setup rules and the real system.
#include "process/setup_exports_win.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/number.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "process/foreign_window_win.h"
#include "process/setup_rules.h"

namespace pvx::process {

namespace {

// The longest time WaitInstallClose blocks its caller.
constexpr DWORD kMutexWaitMs = 10000;

// Handles are pointer-sized: a 64-bit installer passes 64-bit values.
HWND WindowFromText(const std::u16string& text) {
  // Text without a number reads as 0 and gives a null window handle. The step through intptr_t
  // fits the 64-bit value to the pointer size.
  return reinterpret_cast<HWND>(intptr_t(ControlHandleFromText(text)));
}

// EnumWindows callback; the parameter points to the caller's int, which carries the state from one
// window to the next.
BOOL CALLBACK HasVisibleWindowOfThisProcess(HWND window, LPARAM state_ptr) {
  int* state = reinterpret_cast<int*>(state_ptr);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // Windows of other processes leave the state alone, so it is still -1 at the end when this
  // process has no top-level window.
  if (pid != ::GetCurrentProcessId()) return TRUE;
  // Zeroed so that a failed GetWindowRect leaves an empty rectangle, which does not qualify.
  RECT r = {};
  ::GetWindowRect(window, &r);
  bool qualifies =
      ::IsWindowVisible(window) &&
      IsMostlyOnScreen({r.left, r.top, r.right, r.bottom}, ::GetSystemMetrics(SM_CXFULLSCREEN),
                       ::GetSystemMetrics(SM_CYFULLSCREEN));
  *state = NextVisibilityState(*state, qualifies);
  // 1 is final, so the enumeration stops there; after 0 it goes on, because a later window may
  // still qualify.
  return *state == 1 ? FALSE : TRUE;
}

}  // namespace

void ActivateSetup(frame::Call& call) {
  std::wstring title = call.Pop(frame::kTextCapacity);
  // An empty title names no installer; the look-up would find an untitled
  // window of this very process.
  if (title.empty()) return;
  HWND window = ::FindWindowW(nullptr, title.c_str());
  if (window == nullptr) return;
  // The window is usually an earlier installer's, whose thread may hang.
  if (::IsIconic(window)) ShowWindowWithoutWaiting(window, SW_RESTORE);
  ::SetForegroundWindow(window);
  call.Push(u"setuprun");
}

void GetSetupWindowStat(frame::Call& call) {
  call.stack().Pop(frame::kLongCapacity);
  int state = -1;
  ::EnumWindows(&HasVisibleWindowOfThisProcess, reinterpret_cast<LPARAM>(&state));
  std::u16string word = u"w";
  AppendDecimal(&word, state);
  call.Push(word);
}

void WaitInstallClose(frame::Call& call) {
  std::wstring name = call.Pop(frame::kTextCapacity);
  ScopedHandle mutex(::CreateMutexW(nullptr, TRUE, name.c_str()));
  DWORD error = ::GetLastError();
  if (!mutex) {
    call.Push(u"failed");
    return;
  }
  // Held (made new with this thread as its owner, or taken by the wait),
  // it is given back before its handle is closed.
  if (error == 0) {
    ScopedMutexHold hold(mutex.get());
    call.Push(u"success");
    return;
  }
  DWORD wait = ::WaitForSingleObject(mutex.get(), kMutexWaitMs);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
    ScopedMutexHold hold(mutex.get());
    call.Push(u"success");
  } else {
    call.Push(u"failed");
  }
}

void ReportTxProgress(frame::Call& call) {
  std::u16string progress = call.stack().Pop(frame::kTextCapacity);
  std::u16string command_line = call.stack().Pop(frame::kWideCapacity);
  std::optional<int64_t> handle = ProgressReceiverHandle(command_line);
  HWND receiver = handle ? reinterpret_cast<HWND>(intptr_t(*handle)) : nullptr;
  if (!handle || !::IsWindow(receiver)) {
    call.Push(u"failed");
    return;
  }
  std::array<uint8_t, 8> payload = ProgressPayload(ReadDecimalClamped(progress));
  COPYDATASTRUCT data = {};
  data.dwData = kProgressDataWord;
  data.cbData = DWORD(payload.size());
  data.lpData = payload.data();
  // A receiver that does not answer in time answers as one that refused.
  std::optional<LRESULT> answer =
      SendBounded(receiver, WM_COPYDATA, reinterpret_cast<WPARAM>(call.parent()),
                  reinterpret_cast<LPARAM>(&data));
  call.Push(answer.value_or(0) != 0 ? u"success" : u"failed");
}

void SetControlImage(frame::Call& call) {
  std::wstring path = call.Pop(frame::kTextCapacity);
  HWND control = WindowFromText(call.stack().Pop(frame::kTextCapacity));
  LONG style = ::GetWindowLongW(control, GWL_STYLE);
  ::SetWindowLongW(control, GWL_STYLE, (style & ~LONG(1)) | LONG(SS_BITMAP));
  HANDLE bitmap = ::LoadImageW(frame::Module(), path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (bitmap != nullptr) {
    SendBounded(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
}

void SetLicense(frame::Call& call) {
  std::wstring path = call.Pop(frame::kTextCapacity);
  HWND control = WindowFromText(call.stack().Pop(frame::kTextCapacity));
  ScopedFile file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  // A size that cannot be read, or one past 4 GiB, is a file that cannot
  // be held in one block: the control keeps its text.
  DWORD high = 0;
  DWORD size = ::GetFileSize(file.get(), &high);
  // INVALID_FILE_SIZE can also be a real low half, so only the last error tells a failure apart.
  // The final test keeps size + 2 below from overflowing a 32-bit SIZE_T.
  if ((size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) || high != 0 ||
      size > 0xFFFFFFFFu - 2) {
    return;
  }
  HANDLE heap = ::GetProcessHeap();
  ScopedHeapBlock bytes(::HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(size) + 2));
  if (!bytes) return;
  DWORD read = 0;
  BOOL ok = ::ReadFile(file.get(), bytes.get(), size, &read, nullptr);
  // The bytes are in memory now, so the file is closed before the conversion.
  file.reset();
  if (!ok) return;
  static_cast<char*>(bytes.get())[read] = 0;  // a short read ends where it ended

  const char* utf8 = static_cast<const char*>(bytes.get());
  // With length -1 the result counts the terminating zero: an empty file gives 1 and clears the
  // control, while 0 means failure. A zero byte inside the file ends the text there.
  int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length == 0) return;
  ScopedHeapBlock text(::HeapAlloc(heap, HEAP_ZERO_MEMORY, (SIZE_T(length) + 1) * sizeof(wchar_t)));
  if (!text) return;
  if (::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, static_cast<wchar_t*>(text.get()), length) != 0)
    ::SetWindowTextW(control, static_cast<const wchar_t*>(text.get()));
}

}  // namespace pvx::process
