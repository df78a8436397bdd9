// Real hardware faults inside the identity library under Wine: the guard
// turns an access violation, an illegal instruction or a division by zero
// into its fallback, the program goes on, and what the faulted work held
// (the store's mutex) is released.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "identity/collectors.h"
#include "identity/config_store.h"
#include "identity/fault_guard.h"
#include "identity/given_collector_test.h"
#include "identity/guid_manager.h"
#include "identity/identity_exports_win.h"
#include "identity/md5.h"
#include "identity/platform_win.h"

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

class FaultingAdapters : public Adapters {
 public:
  bool InfoList(std::vector<RawAdapter>*) override { return false; }
  bool AddressList(std::vector<RawAdapter>* adapters) override {
    adapters->push_back(RawAdapter{u"{adapter}", {1, 2, 3, 4, 5, 6}, 6});
    WriteForbidden();
    return true;
  }
};

// CPUID with a brand text whose serial leaf faults.
class FaultingSerialCpu : public Cpu {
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
  FaultingAdapters adapters;
  SystemRegistry registry;
  MacImpl mac(adapters, registry);
  EXPECT_EQ(mac.Collect(), kMacFault);
  EXPECT_TRUE(mac.values().empty());

  FaultingSerialCpu cpu;
  CpuImpl c(cpu);
  EXPECT_EQ(c.Collect(), kCpuSerialFault);
  EXPECT_EQ(c.values(), std::vector<std::string>{SaltedHash("DCBA")}) << "the brand stays";
}

class FaultingRandom : public RandomGuids {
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
  std::u16string path(file.begin(), file.end());
  SystemStoreFiles files;
  FaultingRandom faulting;
  auto compute = [&](RandomGuids& random, std::vector<std::string> disk) {
    return [&random, &files, path, disk] {
      // No disk and no adapter: the computation asks for a random GUID.
      GuidManager manager(
          files, path, std::make_unique<testing::GivenCollector>(std::vector<std::string>{}),
          std::make_unique<testing::GivenCollector>(disk),
          std::make_unique<testing::GivenCollector>(std::vector<std::string>{}), random);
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

// Probes with no facts; the disk probe faults when asked to.
class Probes : public HardwareIdProbes {
 public:
  bool fault = false;
  bool ProcessorSerial(std::string*) override { return false; }
  bool DiskSerial(char, std::string*) override {
    if (fault) WriteForbidden();
    return false;
  }
  bool VolumeSerial(char, std::string*) override { return false; }
  bool AdapterAddress(std::string*) override { return false; }
  std::string ModulePath() override { return "C:\\setup.exe"; }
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
    Probes probes;
    probes.fault = c.probe_fault;
    PushUserId(call, probes, c.guid);
    EXPECT_EQ(call.Pop(1024), c.guid_text) << c.name;
    EXPECT_EQ(call.Pop(1024), c.id) << c.name;
    EXPECT_EQ(call.Pop(1024), L"below") << c.name;
    EXPECT_EQ(top, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace pvx::guid
