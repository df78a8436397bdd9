// Real hardware faults inside the identity library under Wine: the guard
// turns an access violation, an illegal instruction or a division by zero
// raised by this program's own code into its fallback, the program goes
// on, and what the faulted work held (the store's mutex) is released; a
// fault that system code raises and handles itself stays the system's.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "identity/collectors.h"
#include "identity/config_store.h"
#include "identity/fake_collector_test.h"
#include "identity/fake_platform_test.h"
#include "identity/fault_guard.h"
#include "identity/guid_manager.h"
#include "identity/identity_exports_win.h"
#include "identity/md5.h"
#include "identity/platform_win.h"
#include "plugin_host.h"

namespace pvx::guid {
namespace {

// Faults as hardware raises them; volatile so the compiler keeps them.
// The access goes to a page that forbids access: Wine answers the first
// touch of the null page by mapping its DOS area there instead of faulting.
void WriteForbidden() {
  static int* const forbidden =
      static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
  int* volatile target = forbidden;
  *target = 1;
}
void DivideByZero() {
  volatile int zero = 0, seven = 7;
  volatile int n = seven / zero;
  (void)n;
}
void IllegalInstruction() { __builtin_trap(); }

TEST(FaultGuardTest, EveryKindOfFaultEndsOnlyTheGuardedWork) {
  struct Case {
    const char* name;
    void (*body)();
    bool ok;
  };
  const Case cases[] = {
      {"finishes", [] {}, true},
      {"access violation", &WriteForbidden, false},
      {"division by zero", &DivideByZero, false},
      {"illegal instruction", &IllegalInstruction, false},
  };
  for (int round = 0; round < 2; ++round) {  // the guard works again after a fault
    for (const Case& c : cases) {
      EXPECT_EQ(Guarded([&] { c.body(); }), c.ok) << c.name;
    }
  }
  // The thread's exception machinery is intact afterwards: thrown errors
  // still reach their handlers.
  EXPECT_THROW(throw std::logic_error("after"), std::logic_error);
}

// A page that forbids every access.
const void* ForbiddenPage() {
  static void* const page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  return page;
}

TEST(FaultGuardTest, AFaultThatSystemCodeHandlesItselfIsLeftToIt) {
  // IsBadReadPtr touches the page and handles its own fault: the guard
  // must not take that fault from it, on either architecture.
  BOOL bad = FALSE;
  bool finished = Guarded([&] { bad = IsBadReadPtr(ForbiddenPage(), 4); });
  EXPECT_TRUE(finished) << "the system's own fault was turned into the fallback";
  EXPECT_TRUE(bad);

  // The same inside nested guards, and one of ours after it is still ours.
  bool inner_finished = false, ours_caught = false;
  EXPECT_TRUE(Guarded([&] {
    inner_finished = Guarded([&] { bad = IsBadWritePtr(const_cast<void*>(ForbiddenPage()), 4); });
    ours_caught = !Guarded([] { WriteForbidden(); });
  }));
  EXPECT_TRUE(inner_finished);
  EXPECT_TRUE(bad);
  EXPECT_TRUE(ours_caught);
}

TEST(FaultGuardTest, AFaultInSystemCodeThatNothingHandlesIsNotTaken) {
  // In another process, which the fault ends: on 32-bit x86 the guard's
  // registration is reached and must pass the fault on; on x86-64 the
  // vectored handler sees it first and must do the same.
  test::ChildProcess peer(test::TestDataPath(L"pvx_identity_peer.exe"), L"system-fault");
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(peer.WaitForExit(20000));
  DWORD code = 0;
  GetExitCodeProcess(peer.handle(), &code);
  EXPECT_EQ(code, DWORD(EXCEPTION_ACCESS_VIOLATION)) << "3: the guard took the system's fault";
}

TEST(FaultGuardTest, AnInnerFaultEndsTheInnerGuardOnly) {
  bool inner = true, went_on = false;
  bool outer = Guarded([&] {
    std::string kept = "a text of the outer body, long enough to live on the heap";
    inner = Guarded([] { WriteForbidden(); });
    went_on = kept.size() > 10;
  });
  EXPECT_FALSE(inner);
  EXPECT_TRUE(went_on);
  EXPECT_TRUE(outer);
}

TEST(FaultGuardTest, AFaultWhileHoldingTheStoreReleasesIt) {
  SystemStoreFiles files;
  const std::u16string path = u"C:\\fault_test\\conf.db";
  bool held = false;
  EXPECT_FALSE(Guarded([&] {
    std::unique_ptr<StoreLockHold> lock = files.Lock(path);
    held = lock != nullptr;
    WriteForbidden();
  }));
  ASSERT_TRUE(held);
  DWORD t0 = GetTickCount();
  EXPECT_NE(files.Lock(path), nullptr) << "the mutex went with the faulted work";
  EXPECT_LT(GetTickCount() - t0, 90u) << "taken at the first attempt";
}

class FakeFaultingAdapters : public Adapters {
 public:
  bool InfoList(std::vector<RawAdapter>*) override { return false; }
  bool AddressList(std::vector<RawAdapter>* adapters) override {
    adapters->push_back(RawAdapter{u"{adapter}", {1, 2, 3, 4, 5, 6}, 6});
    WriteForbidden();
    return true;
  }
};

// CPUID with a brand text whose serial leaf faults.
class FakeFaultingSerialCpu : public Cpu {
 public:
  bool Cpuid(uint32_t leaf, uint32_t, uint32_t regs[4]) override {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0x80000000u) regs[0] = 0x80000004u;
    if (leaf == 0x80000002u) regs[0] = 0x41424344;  // "DCBA"
    if (leaf == 1) regs[3] = 0x40000;
    if (leaf == 3) DivideByZero();
    return true;
  }
};

TEST(FaultGuardTest, AFaultInACollectorEndsItWithItsStageCode) {
  FakeFaultingAdapters adapters;
  SystemRegistry registry;
  MacImpl mac(adapters, registry);
  EXPECT_EQ(mac.Collect(), kMacFault);
  EXPECT_TRUE(mac.values().empty());

  FakeFaultingSerialCpu cpu;
  CpuImpl c(cpu);
  EXPECT_EQ(c.Collect(), kCpuSerialFault);
  EXPECT_EQ(c.values(), std::vector<std::string>{SaltedHash("DCBA")}) << "the brand stays";
}

class FakeFaultingRandom : public RandomGuids {
 public:
  bool Create(GuidFields*) override {
    WriteForbidden();
    return true;
  }
};

TEST(FaultGuardTest, AFaultInTheComputationGivesTheFallbackThenALaterCallComputes) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"pvx_identity_fault";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring file = dir + L"\\conf.db";
  DeleteFileW(file.c_str());
  StorePath path{std::u16string(dir.begin(), dir.end()), u"\\conf.db"};
  SystemStoreFiles files;
  FakeFaultingRandom faulting;
  auto compute = [&](RandomGuids& random, std::vector<std::string> disk) {
    return [&random, &files, path, disk] {
      // No disk and no adapter: the computation asks for a random GUID.
      GuidManager manager(
          files, path, std::make_unique<testing::FakeCollector>(std::vector<std::string>{}),
          std::make_unique<testing::FakeCollector>(disk),
          std::make_unique<testing::FakeCollector>(std::vector<std::string>{}), random);
      return manager.Compute();
    };
  };
  GuidPublisher publisher;
  EXPECT_STREQ(publisher.Get(compute(faulting, {}), [](uint32_t) {}), kFaultGuid);
  std::string d = Md5Hex("disk");
  EXPECT_EQ(std::string(publisher.Get(compute(faulting, {d}), [](uint32_t) {})),
            DigestGuid("", d, ""));
  DeleteFileW(file.c_str());
  RemoveDirectoryW(dir.c_str());
}

// A machine with no devices, whose device opens fault when asked to.
class FakeDevices : public DeviceIo {
 public:
  bool fault = false;
  std::unique_ptr<Device> Open(const std::u16string&, uint32_t, uint32_t) override {
    if (fault) WriteForbidden();
    return nullptr;
  }
};

const char* FaultingMachineGuid() {
  static GuidPublisher* publisher = new GuidPublisher;
  return publisher->Get(
      []() -> std::string {
        WriteForbidden();
        return "never";
      },
      [](uint32_t) {});
}

const char* FixedMachineGuid() { return "0123456789abcdef0123456789abcdef"; }

TEST(FaultGuardTest, GetUserIdPushesBothTextsWhateverFaults) {
  struct Case {
    const char* name;
    bool probe_fault;
    const char* (*guid)();
    const wchar_t* id;
    const wchar_t* guid_text;
  };
  const Case kCases[] = {
      {"no fault", false, &FixedMachineGuid, L"C_0-D_0-M_0-V_0",
       L"0123456789abcdef0123456789abcdef"},
      {"both fault", true, &FaultingMachineGuid, L"", L"30000000000000000000000000000001"},
  };
  for (const Case& c : kCases) {
    frame::StackEntry* top = nullptr;
    frame::Call call(nullptr, &top, 1024);
    call.Push(std::wstring_view(L"below"));
    call.Push(std::wstring_view(L"unused argument"));
    testing::FakeCpu cpu;
    FakeDevices devices;
    devices.fault = c.probe_fault;
    testing::FakeVolumes volumes;
    testing::FakeAdapters adapters;
    testing::FakeRegistry registry;
    PushUserId(call, {cpu, devices, volumes, adapters, registry, "C:\\setup.exe"}, c.guid);
    EXPECT_EQ(call.Pop(1024), c.guid_text) << c.name;
    EXPECT_EQ(call.Pop(1024), c.id) << c.name;
    EXPECT_EQ(call.Pop(1024), L"below") << c.name;
    EXPECT_EQ(top, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace pvx::guid
