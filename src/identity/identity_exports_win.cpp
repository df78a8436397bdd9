// GetUserId and the process-wide machine GUID over the real system.
#include "identity/identity_exports_win.h"

#include <windows.h>

#include <vector>

#include "base/ansi_win.h"
#include "identity/collectors.h"
#include "identity/fault_guard.h"
#include "identity/guid_manager.h"
#include "identity/hardware_id.h"
#include "identity/platform_win.h"

namespace pvx::guid {

namespace {

std::string ComputeOnThisMachine() {
  SystemStoreFiles files;
  SystemCpu cpu;
  SystemDeviceIo io;
  SystemAdapters adapters;
  SystemRegistry registry;
  SystemRandomGuids random;
  GuidManager manager(files, SystemStorePath(), std::make_unique<CpuImpl>(cpu),
                      std::make_unique<DiskImpl>(io), std::make_unique<MacImpl>(adapters, registry),
                      random);
  return manager.Compute();
}

}  // namespace

const char* MachineGuid() {
  // Never freed: callers keep the text for the life of the process.
  static GuidPublisher* publisher = new GuidPublisher;
  return publisher->Get(&ComputeOnThisMachine, [](uint32_t ms) { ::Sleep(ms); });
}

void PushUserId(frame::Call& call, const HardwareIdSources& sources, const char* (*machine_guid)()) {
  call.Pop(frame::kTextCapacity);  // taken off the stack, not used

  std::vector<char16_t> id(1024, u'\0');
  uint32_t id_capacity = 1024;
  // A fault while composing leaves the identifier empty; the GUID and both
  // pushes still follow.
  if (!Guarded([&] { BuildHardwareId(sources, id.data(), &id_capacity); })) {
    id.assign(1024, u'\0');
  }
  call.Push(std::u16string_view(id.data()));

  auto source = [machine_guid] { return std::string(machine_guid()); };
  uint32_t capacity = 2048;
  GetMachineGuid(source, &AnsiToU16, nullptr, &capacity);
  std::vector<char16_t> guid(capacity, u'\0');
  std::u16string text;
  if (GetMachineGuid(source, &AnsiToU16, guid.data(), &capacity) == 0) text = guid.data();
  call.Push(text);
}

void GetUserId(frame::Call& call) {
  SystemCpu cpu;
  SystemDeviceIo devices;
  SystemVolumes volumes;
  SystemAdapters adapters;
  SystemRegistry registry;
  PushUserId(call, {cpu, devices, volumes, adapters, registry, ProgramPath()}, &MachineGuid);
}

}  // namespace pvx::guid
