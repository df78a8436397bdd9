// Test helper DLL: HoldAndLog(path) gives this DLL a static controller
// with a buffered file device and a device whose Write never returns, logs
// one line to the file and leaves a thread inside that Write, holding the
// controller's lock. A process that then exits has that thread ended and
// the static controller flushed when the DLL is detached.
#include <windows.h>

#include <atomic>
#include <string>

#include "base/unique_win.h"
#include "base/wide_win.h"
#include "log/controller.h"
#include "log/system_win.h"

namespace {

using namespace pvx::log;

class FakeStuckDevice final : public CLogOutputDeviceBase {
 public:
  std::atomic<bool> inside{false};
  Result Open(const ILogOption*) override { return 0; }
  Result Close() override { return 0; }
  Result Write(const LogRecord*) override {
    inside = true;
    for (;;) Sleep(1000);
  }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption*) override { return 0; }
};

// In this order, so that the controller goes first when the DLL detaches.
WinLogSystem g_system;
CLogController g_controller(&g_system);

DWORD WINAPI Holder(void*) {
  g_controller.Log(1, u"stuck;", u"never returns");
  return 0;
}

}  // namespace

extern "C" __declspec(dllexport) int HoldAndLog(const wchar_t* path) {
  g_controller.Init(u"");
  std::wstring options = std::wstring(L"enable:1 path:'") + path + L"'";
  g_controller.AddOutputDevice(u"f", kDeviceFile, pvx::AsU16(options.c_str()));
  g_controller.Log(1, u"exit;", u"buffered before the exit");
  auto* stuck = new FakeStuckDevice;
  g_controller.AddCustomOutputDevice(u"stuck", stuck, u"enable:1 filter:tag=stuck");
  pvx::ScopedHandle thread(CreateThread(nullptr, 0, Holder, nullptr, 0, nullptr));
  if (!thread) return 0;
  thread.reset();  // the thread runs on unwatched
  while (!stuck->inside) Sleep(1);
  return 1;
}
