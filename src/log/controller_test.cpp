// The controller over the scripted system: result codes, sequence numbers,
// device table, override merges, filters and the stoppable re-apply.
#include "log/controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/fake_system.h"

namespace pvx::log {
namespace {

using testing::FakeSystem;
using testing::FileText;

// A device that records what the controller asked of it.
class FakeDevice : public CLogOutputDeviceBase {
 public:
  // The list is borrowed, not owned. It must outlive the device, because even the destructor
  // writes to it.
  explicit FakeDevice(std::vector<std::string>* calls) : calls_(calls) {}
  // This entry shows when the last reference is dropped, so a test can tell a device that was only
  // closed from one that was released.
  ~FakeDevice() override { calls_->push_back("destroyed"); }
  Result Open(const ILogOption* o) override {
    // A device without a path option leaves "open " with its trailing blank, which many
    // expectations below rely on.
    calls_->push_back("open " + Narrow(o->GetString(u"path", u"")));
    return 0;
  }
  Result Close() override {
    calls_->push_back("close");
    return 0;
  }
  Result Write(const LogRecord* r) override {
    // A record reads "write 2 second d1 name": sequence, text, depth after the d, source. An empty
    // source leaves a trailing blank, as in "write 1 after d0 ".
    calls_->push_back("write " + std::to_string(r->sequence) + " " + Narrow(r->text) + " d" +
                      std::to_string(r->depth) + " " + Narrow(r->source));
    return 0;
  }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption* o) override {
    calls_->push_back("reconfigure " + Narrow(o->GetString(u"path", u"")));
    return 0;
  }
  static std::string Narrow(const char16_t* s) {
    // The temporary string only finds the length. Each unit is then narrowed to one char, so the
    // helper suits ASCII text, and `s` must not be null.
    return std::string(s, s + std::u16string(s).size());
  }

 private:
  std::vector<std::string>* calls_;
};

// Members are destroyed in reverse order, so the controller goes first, while the system it points
// to and the lists its devices write to still exist.
class Controller : public ::testing::Test {
 protected:
  // Declared before the controller: its devices write here until it ends.
  std::vector<std::string> calls;
  // A deque, because emplace_back leaves references to its earlier elements valid. The devices
  // hold pointers to these lists while more are added.
  std::deque<std::vector<std::string>> more_calls;
  FakeSystem sys;
  CLogController c{&sys};
};

TEST_F(Controller, ChecksComeFirstAndSequenceStartsAtOne) {
  EXPECT_EQ(c.Log(1, u"t", u"x"), kNotInitialized);
  EXPECT_EQ(c.AddOutputDevice(u"d", 0, u""), kNotInitialized);
  EXPECT_EQ(c.IncreaseDepth(), kNotInitialized);
  EXPECT_EQ(c.MonitorConfigChange(), kNotInitialized);
  EXPECT_FALSE(c.IsLogEnabled(1, u""));
  EXPECT_EQ(c.UnInit(), kNotInitialized);
  // The refused calls above used up no number.
  EXPECT_EQ(c.next_sequence(), 1u);
  ASSERT_EQ(c.Init(u"davozuvadezo"), kOk);
  EXPECT_EQ(sys.key_path, u"Software\\Zorvi\\ZVLOG\\davozuvadezo");
  EXPECT_EQ(c.Init(u"again"), kAlreadyInitialized);
  // The refused second Init must leave the first key alone, so the check has to come before the
  // key is opened.
  EXPECT_EQ(sys.key_path, u"Software\\Zorvi\\ZVLOG\\davozuvadezo");

  EXPECT_EQ(c.Log(1, u"t", u"nobody"), kOk);  // no device: the number is used all the same
  auto* p = new FakeDevice(&calls);
  ASSERT_EQ(c.AddCustomOutputDevice(u"p", p, u"enable:true"), kOk);
  // After a successful add the one reference is the controller's, so the test must not delete the
  // device.
  EXPECT_EQ(p->references(), 1u);
  c.IncreaseDepth();
  c.IncreaseDepth();
  // Two steps up and one down leave a depth of 1, the "d1" in the record below.
  c.DecreaseDepth();
  // The name is kept to 31 units, so the record ends in "thirt" instead of "thirty-one-units".
  c.SetSourceName(u"a-source-name-longer-than-thirty-one-units");
  c.Log(1, u"t", u"second");
  // The number is 2 because the statement without a device took 1. LogIfWanted differs: it returns
  // before Dispatch when nobody wants the record.
  EXPECT_EQ(calls.back(), "write 2 second d1 a-source-name-longer-than-thirt");
  EXPECT_EQ(c.UnInit(), kOk);
  // UnInit closes the device before it lets go of it, and each happens once.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"open ", "write 2 second d1 a-source-name-longer-than-thirt",
                                      "close", "destroyed"}));
  EXPECT_EQ(c.Log(1, u"t", u"x"), kNotInitialized);
}

TEST_F(Controller, DeviceTableNamesAndOrder) {
  c.Init(u"");
  EXPECT_FALSE(sys.key_open) << "no program name, no key";
  ASSERT_EQ(c.AddOutputDevice(u"pipe", kDevicePipe, u""), kOk);
  EXPECT_EQ(c.AddOutputDevice(u"pipe", kDeviceNull, u""), kDuplicateName);
  // Names are compared with their case, so this is a second device and not a duplicate.
  EXPECT_EQ(c.AddOutputDevice(u"PIPE", kDeviceNull, u""), kOk);
  EXPECT_EQ(c.AddOutputDevice(u"bad", 6, u""), kNoSuchDevice);
  // Neither the duplicate nor the unknown type 6 has taken a slot: only "pipe" and "PIPE" count.
  EXPECT_EQ(c.device_count(), 2u);
  const char16_t kLong[] = u"a-device-name-of-more-than-31-units";
  ASSERT_EQ(c.AddOutputDevice(kLong, kDeviceNull, u""), kOk);
  // A name of 35 units must lead back to its own entry, both in the duplicate check and in the
  // removal, however the table keeps it.
  EXPECT_EQ(c.AddOutputDevice(kLong, kDeviceNull, u""), kDuplicateName);
  EXPECT_EQ(c.RemoveOutputDevice(kLong), kOk);
  // Two devices are in the table already, so these 30 fill it to 32. That is also the number of
  // bits in the uint32_t masks Wanting and Dispatch walk, so a larger table would need wider
  // masks.
  for (int i = 2; i < 32; ++i) {
    std::string n = "n" + std::to_string(i);
    std::u16string name(n.begin(), n.end());
    ASSERT_EQ(c.AddOutputDevice(name.c_str(), kDeviceNull, u""), kOk) << i;
  }
  auto* extra = new FakeDevice(&calls);
  EXPECT_EQ(c.AddCustomOutputDevice(u"33rd", extra, u""), kTableFull);
  EXPECT_EQ(extra->references(), 0u) << "the caller keeps its device";
  // Deleting is right only because the failed add took no reference. After a successful add it
  // would destroy the device under the controller.
  delete extra;
  EXPECT_EQ(c.RemoveOutputDevice(u"nothing"), kNoSuchDevice);
  // A null name removes every device, and the empty table after it is no error.
  EXPECT_EQ(c.RemoveOutputDevice(nullptr), kOk);
  EXPECT_EQ(c.device_count(), 0u);

  auto& a = more_calls.emplace_back();
  auto& m = more_calls.emplace_back();
  auto& b = more_calls.emplace_back();
  c.AddCustomOutputDevice(u"a", new FakeDevice(&a), u"enable:1");
  c.AddCustomOutputDevice(u"m", new FakeDevice(&m), u"enable:1");
  c.AddCustomOutputDevice(u"b", new FakeDevice(&b), u"enable:1");
  // Taking out the middle device must leave its neighbours working: the masks index entries_ by
  // bit, so bits and entries have to agree again before the next record. Both neighbours then
  // receive record 1.
  EXPECT_EQ(c.RemoveOutputDevice(u"m"), kOk);
  EXPECT_EQ(m, (std::vector<std::string>{"open ", "close", "destroyed"}));
  EXPECT_EQ(c.device_count(), 2u);
  c.Log(1, u"", u"after");
  EXPECT_EQ(a.back(), "write 1 after d0 ");
  EXPECT_EQ(b.back(), "write 1 after d0 ");
}

// The override is laid over the base one key at a time. With "enable:true path:a.log" and
// "path:b.log", enable stays from the base and path is replaced, giving "open b.log". The table
// also pins how enable is read: "1x" turns the device on, "TRUE" turns it off, and without the key
// it is off.
TEST_F(Controller, RegistryOverridesWinKeyByKey) {
  struct Case {
    const char16_t* base;
    const char16_t* override_text;  // null: no value
    bool enabled;
    // Empty for a disabled device: it is not opened at all.
    std::vector<std::string> calls;
  } cases[] = {
      {u"enable:true path:a.log", u"path:b.log", true, {"open b.log"}},
      {u"enable:true path:a.log", nullptr, true, {"open a.log"}},
      {u"enable:false", u"enable:1x", true, {"open "}},
      {u"enable:true", u"enable:TRUE", false, {}},
      {u"", u"filter:level>1", false, {}},
      {u"enable:true", u"enable:false path:x", false, {}},
      // Only 2046 bytes of the value are read: 1023 units of option text.
      {u"enable:true", nullptr, true, {"open " + std::string(1018, 'p')}},
  };
  // The text has 2005 units. Of the 1023 that are read, "path:" takes 5, which leaves the 1018
  // letters expected in the last case.
  std::u16string long_override = u"path:" + std::u16string(2000, u'p');
  c.Init(u"davozuvadezo");
  int n = 0;
  for (const Case& k : cases) {
    std::vector<std::string>& got = more_calls.emplace_back();
    // Each case gets its own name (deva, devb and so on) and with it its own registry value, so no
    // override leaks into the next case. The increment here makes the failure messages count from
    // 1.
    std::u16string name = u"dev" + std::u16string(1, char16_t(u'a' + n++));
    if (k.override_text) sys.SetValue(u"ld_" + name, k.override_text);
    // The last case has a null override in the table but gets the long text here. A case appended
    // after it would take over the long value, so new cases belong before it.
    if (&k == &cases[std::size(cases) - 1]) sys.SetValue(u"ld_" + name, long_override);
    // The value has to be set before this call, since the override is read while the device is
    // added.
    c.AddCustomOutputDevice(name.c_str(), new FakeDevice(&got), k.base);
    EXPECT_EQ(c.device_enabled(name.c_str()), k.enabled) << n;
    EXPECT_EQ(got, k.calls) << n;
  }
}

TEST_F(Controller, ConfigOutputDeviceOpensClosesReconfiguresAndFilters) {
  c.Init(u"davozuvadezo");
  // Without an enable key the device starts disabled, so it is neither opened nor asked about
  // records yet.
  c.AddCustomOutputDevice(u"d", new FakeDevice(&calls), u"path:base.log filter:tag=setup");
  EXPECT_FALSE(c.IsLogEnabled(1, u"setup;"));
  EXPECT_EQ(c.ConfigOutputDevice(u"none", u"enable:1"), kNoSuchDevice);
  c.ConfigOutputDevice(u"d", u"enable:1");
  // A device that stays enabled is reconfigured in place, not closed and opened again.
  c.ConfigOutputDevice(u"d", u"enable:1 path:other.log");
  EXPECT_TRUE(c.IsLogEnabled(1, u"x;setup;"));
  EXPECT_FALSE(c.IsLogEnabled(1, u"other"));
  // Log counts a record that every filter rejects: this one takes number 1, so "kept" is written
  // as 2.
  c.Log(1, u"other", u"filtered out");
  c.Log(1, u"setup;", u"kept");
  // The new text is merged with the base options, not with the previous configuration. It names no
  // path, so the path falls back from other.log to base.log.
  c.ConfigOutputDevice(u"d", u"enable:1 filter:'level>5 && tag=x'");
  c.Log(9, u"x", u"high");
  c.Log(2, u"x", u"low");
  // An expression that cannot be parsed leaves the device without a filter. The level 2 record
  // passes as number 5, after "high" took 3 and "low" took 4.
  c.ConfigOutputDevice(u"d", u"enable:1 filter:nonsense");
  c.Log(2, u"y", u"everything passes");
  c.ConfigOutputDevice(u"d", u"enable:0");
  c.Log(2, u"y", u"disabled");
  EXPECT_EQ(calls, (std::vector<std::string>{"open base.log", "reconfigure other.log",
                                             "write 2 kept d0 ", "reconfigure base.log",
                                             "write 3 high d0 ", "reconfigure base.log",
                                             "write 5 everything passes d0 ", "close"}));
}

// Logs through the controller from its own Open and Close, as a device
// that announces itself does (the controller's lock is re-entered).
class FakeAnnouncingDevice : public FakeDevice {
 public:
  FakeAnnouncingDevice(std::vector<std::string>* calls, CLogController* c)
      : FakeDevice(calls), c_(c) {}
  Result Open(const ILogOption* o) override {
    FakeDevice::Open(o);
    // The record comes back to this same device, so the controller must count it as enabled before
    // it calls Open.
    c_->Log(1, u"", u"opened");
    return 0;
  }
  Result Close() override {
    FakeDevice::Close();
    // This statement must not reach the device, so it has to be out of the enabled set before
    // Close is called.
    c_->Log(1, u"", u"closing");
    return 0;
  }

 private:
  CLogController* c_;
};

TEST_F(Controller, ADeviceLoggingFromItsOpenOrCloseSeesItsNewState) {
  c.Init(u"");
  // Added disabled, so that Open and Close both come from a configuration change and not from the
  // add or from UnInit.
  c.AddCustomOutputDevice(u"d", new FakeAnnouncingDevice(&calls, &c), u"enable:0");
  c.ConfigOutputDevice(u"d", u"enable:1");
  c.ConfigOutputDevice(u"d", u"enable:0");
  // "opened" arrives after the open, and no write follows the close.
  EXPECT_EQ(calls, (std::vector<std::string>{"open ", "write 1 opened d0 ", "close"}));
  c.UnInit();
}

TEST_F(Controller, ReappliesOnlyChangedOverrides) {
  c.Init(u"davozuvadezo");
  sys.SetValue(u"ld_d", u"path:one.log");
  c.AddCustomOutputDevice(u"d", new FakeDevice(&calls), u"enable:1");
  c.OnConfigFileChange();
  EXPECT_EQ(calls.size(), 1u) << "the same text is not applied again";
  sys.SetValue(u"ld_d", u"path:two.log");
  c.OnConfigFileChange();
  // A value that disappears is a change too. The base alone applies again, and as it names no path
  // the last entry is "reconfigure " with nothing after it.
  sys.values.erase(u"ld_d");
  c.OnConfigFileChange();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"open one.log", "reconfigure two.log", "reconfigure "}));
}

// Any program of the user can write the user's key: while the process is
// elevated, the key may not choose the file the log goes to, but its
// filter and the rest still apply. The program itself may move the file.
TEST(ControllerElevated, TheUsersKeyCannotMoveTheLogFileOfAnElevatedProcess) {
  // The three ways the same option text can reach the device: from the key when the device is
  // added, from the key after a change, or from the program's own call.
  enum How { kAtAdd, kOnChange, kByProgram };
  struct Case {
    bool elevated;
    How how;
    bool moved;
  } cases[] = {
      {false, kAtAdd, true},    {true, kAtAdd, false},     {false, kOnChange, true},
      {true, kOnChange, false}, {false, kByProgram, true}, {true, kByProgram, true},
  };
  const std::u16string setup = u"C:\\setup\\setup.log", moved = u"C:\\user\\moved.log";
  // Path and filter travel in one text, so a case can show that the path was dropped while the
  // filter was still taken.
  const std::u16string override_text = u"path:'" + moved + u"' filter:level>10 buffer_size:0";
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "elevated " << k.elevated << ", how " << k.how);
    FakeSystem s;
    s.elevated = k.elevated;
    CLogController ctl(&s);
    ctl.Init(u"davozuvadezo");
    // Set before the device is added here, but only afterwards for kOnChange, so the two cases
    // test separate reads of the key.
    if (k.how == kAtAdd) s.SetValue(u"ld_setuplog", override_text);
    std::u16string base = u"enable:true path:'" + setup + u"'";
    ctl.AddOutputDevice(u"setuplog", kDeviceFile, base.c_str());
    if (k.how == kOnChange) {
      s.SetValue(u"ld_setuplog", override_text);
      ctl.OnConfigFileChange();
    } else if (k.how == kByProgram) {
      ctl.ConfigOutputDevice(u"setuplog", override_text.c_str());
    }
    // The base has no filter, so level 5 would be written if the override had been dropped as a
    // whole. Level 20 passes "level>10" and shows which file is in use.
    ctl.Log(5, u"setup;", u"low");
    ctl.Log(20, u"setup;", u"high");
    // Closes the file device, so any text still buffered is in the file before it is read.
    ctl.UnInit();
    const std::u16string& want = k.moved ? moved : setup;
    const std::u16string& other = k.moved ? setup : moved;
    ASSERT_TRUE(s.files.count(want));
    std::u16string text = FileText(*s.files[want]);
    EXPECT_NE(text.find(u"{setup;} high\n"), std::u16string::npos) << "the file";
    EXPECT_EQ(text.find(u"low"), std::u16string::npos) << "the override's filter applies";
    // The other file may well exist: with kOnChange and kByProgram the device first opens the
    // setup path and moves later. Only the record logged after the move must be absent from it.
    if (s.files.count(other)) {
      EXPECT_EQ(FileText(*s.files[other]).find(u"high"), std::u16string::npos);
    }
  }
}

// A device the program brings itself keeps every key of the override: its
// options are its own, whatever it names them.
TEST_F(Controller, ACustomDeviceOfAnElevatedProcessTakesTheWholeOverride) {
  sys.elevated = true;
  c.Init(u"davozuvadezo");
  sys.SetValue(u"ld_d", u"path:user.log");
  c.AddCustomOutputDevice(u"d", new FakeDevice(&calls), u"enable:1 path:program.log");
  EXPECT_EQ(calls, (std::vector<std::string>{"open user.log"}));
}

TEST_F(Controller, MonitorNeedsAKeyAndHonoursTheSwitch) {
  sys.key_available = false;
  c.Init(u"davozuvadezo");
  // The answer is kNoConfigKey and not kNotInitialized, so Init succeeds even when the key cannot
  // be opened.
  EXPECT_EQ(c.MonitorConfigChange(), kNoConfigKey);
  c.UnInit();
  sys.key_available = true;
  c.Init(u"davozuvadezo");
  // The value is four bytes, lowest first. Zero switches monitoring off, and the call then returns
  // 1 without starting anything.
  sys.values[u"monitor_config_change"] = {0, 0, 0, 0};
  EXPECT_EQ(c.MonitorConfigChange(), 1u);
  EXPECT_EQ(sys.monitor_starts, 0);
  // Changed without a new Init: the switch is read on each call.
  sys.values[u"monitor_config_change"] = {1, 0, 0, 0};
  EXPECT_EQ(c.MonitorConfigChange(), kOk);
  // A repeated call succeeds but starts no second monitor.
  EXPECT_EQ(c.MonitorConfigChange(), kOk);
  EXPECT_EQ(sys.monitor_starts, 1) << "one monitor at a time";
  c.UnInit();
  EXPECT_FALSE(sys.monitor_running);
}

struct FakeStopSignal final : IStopSignal {
  // Atomic because the test sets it while another thread polls it.
  std::atomic<bool> requested{false};
  bool WaitStopped(uint32_t ms) override {
    // Sleeps one millisecond whatever `ms` says, so a waiting loop comes round quickly. With `ms`
    // 0 it only reports the state.
    if (!requested && ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return requested;
  }
};

// Holds the controller's lock inside Write until released, as UnInit
// holds it while it waits for the monitor.
class FakeBlockingDevice : public CLogOutputDeviceBase {
 public:
  std::atomic<bool> inside{false}, release{false};
  Result Open(const ILogOption*) override { return 0; }
  Result Close() override { return 0; }
  Result Write(const LogRecord*) override {
    // Tells the test that the logging thread is in Write, and so holds the lock.
    inside = true;
    while (!release) std::this_thread::yield();
    return 0;
  }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption*) override { return 0; }
};

TEST_F(Controller, ReapplyWaitingForTheLockGivesUpOnStop) {
  c.Init(u"davozuvadezo");
  // The controller owns the device. This pointer stays usable because the device is not removed
  // before the test ends.
  auto* blocking = new FakeBlockingDevice;
  c.AddCustomOutputDevice(u"block", blocking, u"enable:1");
  // The filter keeps the level 1 record away from this device, so its list shows only what the
  // re-apply does.
  c.AddCustomOutputDevice(u"d", new FakeDevice(&calls), u"enable:1 filter:level>5");
  // The changed text is in place before the lock is taken, so there is real work waiting for the
  // re-apply.
  sys.SetValue(u"ld_d", u"path:changed.log");
  std::thread logger([&] { c.Log(1, u"", u"holds the lock"); });
  while (!blocking->inside) std::this_thread::yield();

  FakeStopSignal stop;
  std::atomic<bool> returned{false};
  Result result = 0;
  std::thread monitor([&] {
    // A plain variable is enough for the result: it is read only after the join.
    result = c.OnConfigFileChange(&stop);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned) << "it waits while the lock is held";
  stop.requested = true;
  // The logger is still inside Write, so a wait that ignored the stop signal would hang the test
  // here.
  monitor.join();  // ends although the lock is still held
  EXPECT_EQ(result, kDestroying);
  blocking->release = true;
  logger.join();
  EXPECT_EQ(calls, (std::vector<std::string>{"open "})) << "nothing re-applied after the stop";

  // The abandoned change is still pending. With the lock free and the signal cleared, the same
  // call now applies it, so giving up lost nothing.
  stop.requested = false;
  EXPECT_EQ(c.OnConfigFileChange(&stop), kOk);
  EXPECT_EQ(calls.back(), "reconfigure changed.log");
}

TEST_F(Controller, FileDeviceThroughTheController) {
  c.Init(u"davozuvadezo");
  c.AddOutputDevice(u"setuplog", kDeviceFile, u"enable:true path:'%TEMP%\\setup.log'");
  EXPECT_EQ(sys.attached, &c);
  c.Log(37, u"setup;", u"log system inited.");
  auto& file = *sys.files[u"C:\\temp\\setup.log"];
  EXPECT_TRUE(file.bytes.size() == 0) << "buffered";
  // A flush is requested when the empty buffer receives its first content, not for each line.
  EXPECT_EQ(sys.flush_requests, 1) << "the mark started the buffer";
  c.Log(5, u"setup;", u"second");
  EXPECT_EQ(sys.flush_requests, 1) << "no request while the buffer fills";
  // The timer's flush writes the buffer; the next line asks again.
  FakeStopSignal stop;
  // Both lines go out in one write, which empties the buffer. That is why "third" causes a second
  // request.
  EXPECT_EQ(c.FlushFromTimer(&stop), kOk);
  EXPECT_EQ(file.writes, 1);
  EXPECT_EQ(FileText(file).substr(FileText(file).size() - 7), u"second\n");
  c.Log(6, u"setup;", u"third");
  EXPECT_EQ(sys.flush_requests, 2);
  stop.requested = true;
  // "third" stays in the buffer here, and the close during UnInit writes it as the second write.
  EXPECT_EQ(c.FlushFromTimer(&stop), kDestroying);
  EXPECT_EQ(file.writes, 1) << "a stopped timer touches nothing";
  c.UnInit();
  EXPECT_EQ(sys.flusher_stops, 1);
  EXPECT_EQ(file.writes, 2);
  // Levels are padded to two digits, so 5 and 6 appear as 05 and 06.
  EXPECT_EQ(FileText(file),
            u"2014-07-11 15:04:05.000005 37 [1a2b:10] {setup;} log system inited.\n"
            u"2014-07-11 15:04:05.000005 05 [1a2b:10] {setup;} second\n"
            u"2014-07-11 15:04:05.000005 06 [1a2b:10] {setup;} third\n");
}

}  // namespace
}  // namespace pvx::log

namespace pvx::log {
namespace {

// What IsLogEnabled has always answered: some enabled device whose filter
// (parsed from the same expression) accepts the probe.
bool Reference(const std::vector<std::pair<bool, std::u16string>>& devices, int32_t level,
               const char16_t* tag) {
  // Everything but the level and the tag is zero, as no real record exists when the question is
  // asked.
  LogRecord probe{};
  probe.level = level;
  probe.tag = tag;
  for (const auto& [enabled, expression] : devices) {
    if (!enabled) continue;
    // Parsed afresh for each probe, so the answer cannot depend on masks or bounds kept from an
    // earlier configuration.
    std::unique_ptr<CLogFilter> f(ParseFilter(expression.c_str(), expression.size()));
    // No filter object means no restriction: the device accepts every record.
    if (!f || f->Match(&probe)) return true;
  }
  return false;
}

// The values lie on both sides of the limits used in the expressions, such as 10, 11 and 12 for
// "level>10". The two ends of int32_t catch a bound that overflows: "level>2147483647" must accept
// nothing, not even INT32_MAX.
const int32_t kLevels[] = {INT32_MIN,     -7,       -1, 0, 1, 2, 3, 5, 10, 11, 12, 99,
                           INT32_MAX - 1, INT32_MAX};
const char16_t* const kTags[] = {u"", u"setup;", u"x;setup", u"other", u"a;b"};

// LogIfWanted drops a level below lowest_level_ without taking the lock. A bound that is too low
// costs only time, but one that is too high loses records. For "level>10 && tag=setup" it may be
// 11, while "level>10 || tag=other" allows no bound above the lowest level, because the tag alone
// is enough.
TEST_F(Controller, TheLevelBoundBeforeTheLockAcceptsExactlyWhatTheFiltersAccept) {
  const std::u16string expressions[] = {u"",
                                        u"level>10",
                                        u"level<3",
                                        u"level=5",
                                        u"level>2147483647",
                                        u"level<-2147483648",
                                        u"level>10 && tag=setup",
                                        u"level>10 || tag=other",
                                        u"level<3 || level>11",
                                        u"!(level>3)",
                                        u"!()",
                                        u"!(tag=setup) && level=12",
                                        u"(level>1 && level<5) || level=99",
                                        u"foo=1"};
  // An empty program name opens no key, so no registry override can mix with the options set here.
  c.Init(u"");
  c.AddCustomOutputDevice(u"a", new FakeDevice(&calls), u"");
  c.AddCustomOutputDevice(u"b", new FakeDevice(&calls), u"");
  std::vector<std::pair<bool, std::u16string>> devices = {{false, u""}, {false, u""}};
  auto check = [&](const std::string& when) {
    for (int32_t level : kLevels) {
      for (const char16_t* tag : kTags) {
        // A failed ASSERT leaves only this lambda, not the test, so the later combinations still
        // run.
        ASSERT_EQ(c.IsLogEnabled(level, tag), Reference(devices, level, tag))
            << when << " level " << level << " tag " << FakeDevice::Narrow(tag);
      }
    }
  };
  check("nothing enabled");
  // Overrides change the first device's filter and both devices' enabled
  // flags, one after the other; the bound follows every change.
  for (const std::u16string& x : expressions) {
    for (const std::u16string& y : {std::u16string(u"level>50"), std::u16string(u"tag=a")}) {
      // Bit 0 enables the first device and bit 1 the second, so 0 to 3 covers all four
      // combinations.
      for (int on = 0; on < 4; ++on) {
        devices[0] = {(on & 1) != 0, x};
        devices[1] = {(on & 2) != 0, y};
        // The expression is quoted because it may contain blanks, which separate options. Between
        // this call and the next the controller and `devices` disagree, so the check waits for
        // both.
        c.ConfigOutputDevice(
            u"a",
            (std::u16string(on & 1 ? u"enable:1" : u"enable:0") + u" filter:'" + x + u"'").c_str());
        c.ConfigOutputDevice(
            u"b",
            (std::u16string(on & 2 ? u"enable:1" : u"enable:0") + u" filter:'" + y + u"'").c_str());
        check(FakeDevice::Narrow(x.c_str()) + " / " + FakeDevice::Narrow(y.c_str()) + " " +
              std::to_string(on));
      }
    }
  }
  c.RemoveOutputDevice(nullptr);
  devices.clear();
  check("removed");
  c.UnInit();
  // The highest level is the hardest for a lower bound to turn away, so it shows best that nothing
  // is accepted after UnInit.
  EXPECT_FALSE(c.IsLogEnabled(INT32_MAX, u""));
}

TEST_F(Controller, LogIfWantedMakesTheTextOnlyForAWantedRecord) {
  c.Init(u"");
  c.AddCustomOutputDevice(u"d", new FakeDevice(&calls), u"enable:1 filter:level>3");
  int made = 0;
  // The lambda captures nothing, so it can be passed as the text callback. The counter travels
  // through `context` instead.
  auto source = [](void* context, size_t* length) -> const char16_t* {
    ++*static_cast<int*>(context);
    *length = 4;
    // A literal outlives the call, as the text must: the devices read it after this returns.
    return u"made";
  };
  EXPECT_EQ(c.LogIfWanted(2, u"", source, &made), kOk);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(c.next_sequence(), 1u) << "no record, as when IsLogEnabled says no";
  c.LogIfWanted(4, u"", source, &made);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(calls.back(), "write 1 made d0 ");
  c.UnInit();
  // The result is left unchecked. It depends on whether the level bound or Check stops the
  // statement first; either way the callback must not run.
  c.LogIfWanted(4, u"", source, &made);
  EXPECT_EQ(made, 1) << "nothing is wanted once uninitialised";
}

// Keeps the level of every record written to it.
class FakeLevelsDevice : public CLogOutputDeviceBase {
 public:
  explicit FakeLevelsDevice(std::vector<int32_t>* seen) : seen_(seen) {}
  Result Open(const ILogOption*) override { return 0; }
  Result Close() override { return 0; }
  Result Write(const LogRecord* r) override {
    // The list has no lock of its own: Write runs under the controller's lock, and the test reads
    // the list when no more records are being logged.
    seen_->push_back(r->level);
    return 0;
  }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption*) override { return 0; }

 private:
  std::vector<int32_t>* seen_;
};

TEST_F(Controller, RecordsWhileAnotherThreadChangesTheFilter) {
  c.Init(u"");
  std::vector<int32_t> seen;
  c.AddCustomOutputDevice(u"d", new FakeLevelsDevice(&seen), u"enable:1 filter:level>10");
  std::atomic<bool> stop{false};
  std::atomic<int> changes{0};
  std::thread changer([&] {
    for (int i = 0; !stop; ++i, ++changes) {
      // Neither text names enable, so the base's "enable:1" keeps the device on and only the
      // filter alternates.
      c.ConfigOutputDevice(u"d", i % 2 ? u"filter:level>10" : u"filter:level<3");
      // Room for statements under either filter.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  auto source = [](void*, size_t* length) -> const char16_t* {
    *length = 1;
    return u"t";
  };
  // Levels run from 0 to 15: 0 to 2 pass one filter, 11 to 15 the other, and 3 to 10 neither. The
  // loop goes on until 200 changes have happened, so a slow changer thread still gets its turn.
  for (int i = 0; i < 20000 || changes < 200; ++i) c.LogIfWanted(i % 16, u"", source, nullptr);
  stop = true;
  changer.join();
  // Each record was decided by one of the two filters, never by neither.
  bool low = false, high = false;
  for (int32_t level : seen) {
    // A level from 3 to 10 would mean a record slipped through while the filter was being swapped.
    EXPECT_TRUE(level < 3 || level > 10) << level;
    low |= level < 3;
    high |= level > 10;
  }
  EXPECT_TRUE(low && high) << "both filters were in force at times";
  // Numbers start at 1 and Dispatch adds one per record, so the next number less one equals the
  // records written.
  EXPECT_EQ(c.next_sequence() - 1, seen.size()) << "the sequence advances only for wanted records";
  // The device points to the local `seen`, which goes before the fixture's controller does, so the
  // device is released here.
  c.UnInit();
}

}  // namespace
}  // namespace pvx::log
