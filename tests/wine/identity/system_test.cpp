// The real probes and collectors on the machine the tests run on: every
// text they give has its documented form, whatever the machine provides.
#include <windows.h>
#include <gtest/gtest.h>

#include <regex>

#include "base/unique_win.h"
#include "identity/collectors.h"
#include "identity/platform_win.h"
#include "identity/probes.h"

namespace pvx::guid {
namespace {

// regex_match has to cover the whole text, so a pattern for eight digits refuses nine; no anchors
// are needed.
bool Matches(const std::string& s, const char* pattern) {
  return std::regex_match(s, std::regex(pattern));
}

TEST(SystemProbesTest, EachProbeGivesItsForm) {
  SystemCpu processor;
  SystemDeviceIo devices;
  SystemVolumes volumes;
  SystemAdapters adapters;
  SystemRegistry registry;
  std::string cpu;
  bool cpu_ok = ProcessorSerial(processor, &cpu);
  EXPECT_TRUE(cpu_ok ? Matches(cpu, "[0-9A-F]{24}") : cpu == "0") << cpu;

  std::string volume;
  if (VolumeSerial(volumes, 'C', &volume)) {
    EXPECT_TRUE(Matches(volume, "[0-9A-F]{8}")) << volume;
  }

  std::string disk;
  if (DiskSerial(devices, u'C', &disk)) {
    EXPECT_FALSE(disk.empty());
  }

  std::string mac;
  AdapterAddress(adapters, registry, &mac);
  EXPECT_TRUE(Matches(mac, "([0-9A-F]{2})*")) << mac;

  std::string module = ProgramPath();
  EXPECT_NE(module.find("wine_identity_system_test.exe"), std::string::npos) << module;
  std::printf("processor %s, volume C %s, disk C %s, adapter %s\n", cpu.c_str(), volume.c_str(),
              disk.c_str(), mac.c_str());
}

TEST(SystemCollectorsTest, EveryValueIsAHash) {
  SystemCpu cpu;
  SystemDeviceIo io;
  SystemAdapters adapters;
  SystemRegistry registry;
  CpuImpl c(cpu);
  DiskImpl d(io);
  MacImpl m(adapters, registry);
  // Zero means that no stage ended with a fault code. It says nothing about how much was found: a
  // kind without values also passes the loop below.
  EXPECT_EQ(c.Collect(), 0);
  EXPECT_EQ(d.Collect(), 0);
  EXPECT_EQ(m.Collect(), 0);
  // The casts give the list one element type; the three pointers differ, and the type could not be
  // deduced from them.
  for (const HardwareManagerBase* kind :
       {static_cast<HardwareManagerBase*>(&c), static_cast<HardwareManagerBase*>(&d),
        static_cast<HardwareManagerBase*>(&m)}) {
    for (const std::string& v : kind->values()) EXPECT_TRUE(Matches(v, "[0-9a-f]{32}")) << v;
  }
  std::printf("values: processor %u, disk %u, adapter %u\n", unsigned(c.values().size()),
              unsigned(d.values().size()), unsigned(m.values().size()));
}

TEST(SystemAdaptersTest, ListsAsTheSystemGivesThem) {
  SystemAdapters adapters;
  std::vector<RawAdapter> info, addresses;
  bool info_ok = adapters.InfoList(&info);
  bool addresses_ok = adapters.AddressList(&addresses);
  for (const RawAdapter& a : info) EXPECT_LE(a.address.size(), 8u);
  // Which calls succeed and how many adapters they list varies by machine, so this is printed and
  // not asserted.
  std::printf("GetAdaptersInfo %d (%u), GetAdaptersAddresses %d (%u)\n", info_ok,
              unsigned(info.size()), addresses_ok, unsigned(addresses.size()));
}

}  // namespace
}  // namespace pvx::guid

namespace pvx::guid {
namespace {

const wchar_t kClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

// Registers one of the machine's adapters in the adapter class key for the
// length of a test, as a PCI device with the given characteristics; the
// prefix has no such key of its own.
class ClassEntry {
 public:
  ClassEntry(const std::wstring& name, DWORD characteristics, const wchar_t* instance) {
    ScopedRegKey probe;
    made_class_ =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_READ, probe.put()) != ERROR_SUCCESS;
    probe.reset();
    sub_ = std::wstring(kClassKey) + L"\\9999";
    ScopedRegKey key;
    ok_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          key.put(), nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    auto text = [&](const wchar_t* value, const std::wstring& data) {
      RegSetValueExW(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     DWORD((data.size() + 1) * sizeof(wchar_t)));
    };
    text(L"NetCfgInstanceId", name);
    text(L"DeviceInstanceID", instance);
    RegSetValueExW(key.get(), L"Characteristics", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&characteristics), sizeof characteristics);
  }
  ~ClassEntry() {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, sub_.c_str());
    if (made_class_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kClassKey);
  }
  bool ok() const { return ok_; }

 private:
  bool made_class_ = false, ok_ = false;
  std::wstring sub_;
};

TEST(SystemAdaptersTest, ARegisteredPhysicalPciAdapterIsFoundByBothReaders) {
  SystemAdapters adapters;
  std::vector<RawAdapter> info;
  ASSERT_TRUE(adapters.InfoList(&info));
  // Points into info, which must not change while the pointer is in use. The loop has no break, so
  // the last match wins.
  const RawAdapter* ethernet = nullptr;
  for (const RawAdapter& a : info)
    if (a.type == 6 && !a.address.empty()) ethernet = &a;
  if (ethernet == nullptr) GTEST_SKIP() << "this machine lists no Ethernet adapter";
  std::wstring name(ethernet->name.begin(), ethernet->name.end());
  SystemRegistry registry;
  std::string before;
  // The adapter is refused while the class key does not describe it, so the success below can be
  // put down to the entry.
  EXPECT_FALSE(AdapterAddress(adapters, registry, &before)) << "unclassified at first";

  {
    // Lives to the end of the block, where its destructor removes the key before the next block
    // registers the same adapter differently.
    ClassEntry entry(name, 0x84, L"PCI\\VEN_8086&DEV_100E\\1");
    ASSERT_TRUE(entry.ok());
    std::string address;
    EXPECT_TRUE(AdapterAddress(adapters, registry, &address));
    EXPECT_EQ(address, HexBytes(ethernet->address));
    MacImpl mac(adapters, registry);
    mac.Collect();
    // The collector hashes the same hex text that AdapterAddress returned, so this also checks
    // that the two readers agree on the adapter.
    EXPECT_EQ(mac.values(), std::vector<std::string>{SaltedHash(address)});
  }
  {
    // The same adapter with other characteristics and a USB instance: both readers must now refuse
    // it, although its address has not changed.
    ClassEntry usb(name, 0x01, L"USB\\VID_0B95&PID_1790\\1");
    std::string address;
    EXPECT_FALSE(AdapterAddress(adapters, registry, &address)) << "virtual";
    MacImpl mac(adapters, registry);
    mac.Collect();
    EXPECT_TRUE(mac.values().empty()) << "not attached to PCI";
  }
}

}  // namespace
}  // namespace pvx::guid
