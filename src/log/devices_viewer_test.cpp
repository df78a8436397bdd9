// The pipe stream byte for byte, the reconnection rule, the outdated-viewer
// notice and the ring's indices, over the scripted system.
#include "log/devices_viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "log/fake_system.h"
#include "log/viewer/ring_reader.h"
#include "log/viewer/stream_decoder.h"

namespace pvx::log {
namespace {

using testing::FakePipeData;
using testing::FakeSystem;

// Runs the pipe and ring devices against FakeSystem and checks the bytes that land in its
// in-memory pipe servers and sections. Expected streams are built by hand or with the Append
// functions, and some output is also read back through StreamDecoder or ReadRing, which ties the
// writers to the viewer's readers. The pipe tests share a device opened on viewer_a that finds no
// server until Listen runs, and time passes only when a test moves sys.wall. Record keeps the
// pointers it is given, so the strings must outlive the record; the tests pass literals.
LogRecord Record(const char16_t* text, const char16_t* tag = u"setup;") {
  LogRecord r{};
  r.sequence = 0x0102030405060708ull;
  r.seconds = 1405062245;
  r.microseconds = 123456;
  r.level = -3;
  r.tag = tag;
  r.text = text;
  r.thread_id = 0x10;
  r.process_id = 0x1a2b;
  r.depth = 2;
  r.source = u"";
  return r;
}

// Shifts instead of a memory copy keep the expected bytes independent of the host's byte order:
// 0x1a2b gives 2b 1a 00 00.
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

void Add(std::vector<uint8_t>* out, const std::vector<uint8_t>& more) {
  out->insert(out->end(), more.begin(), more.end());
}

// Adds two bytes a unit, low byte first, with neither a length nor a closing zero. The caller puts
// the byte count in front, 12 for the six units of "setup;".
void AddText(std::vector<uint8_t>* out, const std::u16string& s) {
  for (char16_t c : s) {
    out->push_back(uint8_t(c));
    out->push_back(uint8_t(c >> 8));
  }
}

TEST(PipeStream, RecordMessageLayout) {
  GrowBuffer b;
  LogRecord r = Record(u"hi");
  AppendRecordMessage(&b, r);
  std::vector<uint8_t> want;
  // The length does not count its own four bytes: 32 bytes of fixed fields and three 4-byte
  // lengths make 44, then 12 for the tag, 4 for the text and 0 for the source.
  Add(&want, Le32(60));  // 44 + 12 + 4 + 0
  Add(&want, {8, 7, 6, 5, 4, 3, 2, 1});
  Add(&want, Le32(1405062245));
  // The high half of the 64-bit seconds.
  Add(&want, Le32(0));
  Add(&want, Le32(123456));
  Add(&want, Le32(0x10));
  Add(&want, Le32(uint32_t(-3)));
  Add(&want, Le32(2));
  Add(&want, Le32(12));
  AddText(&want, u"setup;");
  Add(&want, Le32(4));
  AddText(&want, u"hi");
  // An empty source still takes its length field.
  Add(&want, Le32(0));
  EXPECT_EQ(std::vector<uint8_t>(b.data(), b.data() + b.length()), want);
}

class PipeDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_shared<FakePipeData>();
    CLogOption o(u"name:viewer_a");
    pipe.Open(&o);
  }
  void Listen() { sys.listening[u"\\\\.\\pipe\\viewer_a"] = server; }
  // Declared before the device, which keeps a pointer to it: members are destroyed in reverse
  // order, so the device goes first.
  FakeSystem sys;
  std::shared_ptr<FakePipeData> server;
  CLOD_Pipe pipe{&sys};
};

TEST_F(PipeDevice, OneHeaderPerConnectionThenRecordsTheViewerDecodes) {
  Listen();
  LogRecord a = Record(u"first"), b = Record(u"second", u"x;");
  pipe.Write(&a);
  pipe.Write(&b);
  viewer::StreamDecoder decoder;
  ASSERT_TRUE(decoder.Feed(server->bytes.data(), server->bytes.size()));
  EXPECT_EQ(decoder.process_id(), 0x1a2bu);
  auto records = decoder.TakeRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, u"first");
  EXPECT_EQ(records[1].tag, u"x;");
  EXPECT_EQ(records[1].level, -3);
  EXPECT_EQ(records[1].depth, 2u);
  GrowBuffer want;
  AppendConnectionHeader(&want, 0x1a2b);
  AppendRecordMessage(&want, a);
  AppendRecordMessage(&want, b);
  // The whole stream is one header and two messages; a header repeated before the second record
  // would show here.
  EXPECT_EQ(server->bytes, std::vector<uint8_t>(want.data(), want.data() + want.length()));
}

TEST_F(PipeDevice, TriesOnceEveryTenSecondsAndReconnectsAfterAFailedWrite) {
  LogRecord r = Record(u"r");
  pipe.Write(&r);  // no viewer yet
  // Open made no attempt of its own, and this failed one starts the ten-second wait.
  EXPECT_EQ(sys.connect_attempts.size(), 1u);
  Listen();  // the viewer starts 3 seconds later
  // Covers seconds 3 to 9 after the failed attempt, all inside the wait although a server is now
  // there.
  for (int s = 3; s < 10; ++s) {
    sys.wall = 1405062245 + s;
    pipe.Write(&r);
  }
  EXPECT_EQ(sys.connect_attempts.size(), 1u);
  EXPECT_TRUE(server->bytes.empty()) << "records of the next 7 seconds are dropped";
  // Exactly ten seconds after the attempt is late enough.
  sys.wall = 1405062245 + 10;
  pipe.Write(&r);
  EXPECT_TRUE(pipe.connected());
  // 74 bytes: the header, then one message with 2 bytes of text and 12 of tag. The records dropped
  // earlier are not sent afterwards.
  EXPECT_EQ(server->bytes.size(), kConnectionHeaderBytes + 4 + 44 + 2 + 12);

  server->fail_writes = true;
  // The failed write costs this record and the connection.
  pipe.Write(&r);
  EXPECT_FALSE(pipe.connected());
  server->fail_writes = false;
  server->bytes.clear();
  // Moves the clock past the wait, which counts from the last attempt and not from the failure.
  sys.wall += 10;
  pipe.Write(&r);
  viewer::StreamDecoder decoder;
  ASSERT_TRUE(decoder.Feed(server->bytes.data(), server->bytes.size()));
  EXPECT_TRUE(decoder.has_header()) << "a new connection starts with the header again";
  EXPECT_EQ(decoder.TakeRecords().size(), 1u);
}

TEST_F(PipeDevice, OutdatedViewerNoticeOncePerOpen) {
  Listen();
  // Opens the device a second time, now with the notice switched on; nothing has been written yet,
  // so the connection will be new.
  CLogOption old(u"name:viewer_a notify_old:1");
  pipe.Open(&old);
  LogRecord r = Record(u"r");
  EXPECT_EQ(pipe.Write(&r), kOk);
  std::vector<uint8_t> want = Le32(0x1a2b);
  // resize keeps the process id and adds 24 zero bytes behind it.
  want.resize(want.size() + 24, 0);
  Add(&want, Le32(64));
  Add(&want, Le32(10));
  AddText(&want, u"error");
  // A byte count again: the notice has 39 units, 78 bytes.
  Add(&want, Le32(78));
  AddText(&want, kOutdatedViewerText);
  EXPECT_EQ(server->bytes, want);
  EXPECT_TRUE(server->closed);
  // The notice is out and the pipe closed, so further records are answered with 1 and send
  // nothing.
  EXPECT_EQ(pipe.Write(&r), 1u);
  EXPECT_EQ(server->bytes.size(), want.size());
  pipe.Close();
  pipe.Open(&old);
  // Keeps the ten-second wait from holding back the new connection.
  sys.wall += 10;
  EXPECT_EQ(pipe.Write(&r), kOk);
  // The fake server gathers the bytes of both connections, so a second complete notice doubles the
  // size.
  EXPECT_EQ(server->bytes.size(), 2 * want.size());
}

TEST_F(PipeDevice, ReconfigureToANewNameDropsTheConnection) {
  Listen();
  LogRecord r = Record(u"r");
  pipe.Write(&r);
  CLogOption same(u"notify_old:1");
  pipe.Reconfigure(&same);
  EXPECT_TRUE(pipe.connected()) << "no name keeps the current one";
  CLogOption other(u"name:viewer_b");
  pipe.Reconfigure(&other);
  EXPECT_FALSE(pipe.connected());
  EXPECT_EQ(pipe.name(), u"viewer_b");
}

// Global because the trace callbacks are lambdas at namespace scope and cannot capture a test's
// local vector.
std::vector<std::u16string> g_traced;
const TraceBackend kCapture = {
    [](std::u16string* v) {
      *v = u"1";
      return true;
    },
    [](const char16_t* text) { g_traced.push_back(text); },
    []() -> uint32_t { return 0; },
};

// "\\.\pipe\..\C:\dir\file" opens the file itself: a name that could leave
// the pipe folder keeps the device off, however it is configured.
TEST_F(PipeDevice, ANameThatCouldLeaveThePipeFolderKeepsTheDeviceOff) {
  // The cases mark the edge of the rule: single dots pass, even at the end, while two in a row are
  // refused with or without a separator.
  struct Case {
    std::u16string name;
    bool accepted;
  } cases[] = {
      {u"zvlog_receiver", true},      {u"a.b-c_1", true},          {u"x.", true},
      {u"..\\C:\\temp\\file", false}, {u"a\\b", false},             {u"a/b", false},
      {u"C:x", false},                {u"..", false},              {u"a..b", false},
  };
  SetTraceBackend(&kCapture);
  ResetTraceSwitch();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(PipeNameAcceptable(c.name), c.accepted);
    // A server on every name: a refused one would connect if it tried.
    auto server = std::make_shared<FakePipeData>();
    sys.listening[kPipePrefix + c.name] = server;
    // A name can arrive by Open or by Reconfigure, and both ways must refuse it.
    for (bool by_reconfigure : {false, true}) {
      g_traced.clear();
      sys.connect_attempts.clear();
      sys.wall += 10;
      CLOD_Pipe device(&sys);
      CLogOption start(u"name:viewer_a");
      std::u16string text = u"name:'" + c.name + u"'";
      CLogOption named(text.c_str());
      // The comma drops Open's result, so r is the answer of the call that brought the tested
      // name.
      Result r = by_reconfigure ? (device.Open(&start), device.Reconfigure(&named))
                                : device.Open(&named);
      EXPECT_EQ(r == kOk, c.accepted) << by_reconfigure;
      LogRecord rec = Record(u"r");
      device.Write(&rec);
      EXPECT_EQ(device.connected(), c.accepted);
      // Failed attempts are counted too, so zero also shows that a refused Reconfigure does not go
      // on trying the earlier viewer_a.
      EXPECT_EQ(sys.connect_attempts.size(), c.accepted ? 1u : 0u);
      EXPECT_EQ(server->bytes.empty(), !c.accepted);
      bool traced = false;
      for (const auto& t : g_traced) traced |= t.find(u": " + c.name + u"\n") != t.npos;
      EXPECT_EQ(traced, !c.accepted) << "the refusal says so";
      // Both passes share this server, and the next one checks for emptiness again.
      server->bytes.clear();
    }
  }
  // A good name configured later turns the device on again.
  CLOD_Pipe device(&sys);
  CLogOption bad(u"name:'..\\x'"), good(u"name:viewer_a");
  device.Open(&bad);
  EXPECT_TRUE(device.refused());
  EXPECT_EQ(device.Reconfigure(&good), kOk);
  Listen();
  sys.wall += 10;
  LogRecord rec = Record(u"r");
  device.Write(&rec);
  EXPECT_TRUE(device.connected());
  SetTraceBackend(nullptr);
}

TEST(Ring, IndicesWrapAndTheOldestRecordIsDropped) {
  FakeSystem sys;
  // 4660 is 0x1234, so the expected section name shows that the id is written in decimal.
  sys.pid = 4660;
  CLOD_ShareMemory ring(&sys);
  CLogOption o(u"");
  ASSERT_EQ(ring.Open(&o), kOk);
  EXPECT_EQ(ring.name(), u"ZVXLOG_SHAREMEMORY_V1.0_4660");
  std::vector<uint8_t>& mem = sys.sections[ring.name()];
  auto u32 = [&](size_t at) {
    return uint32_t(mem[at] | mem[at + 1] << 8 | mem[at + 2] << 16 | mem[at + 3] << 24);
  };
  // 20 header bytes plus 1000 slots of 256 bytes.
  EXPECT_EQ(u32(0), 256020u);
  EXPECT_EQ(u32(4), 1000u);
  EXPECT_EQ(u32(8), 256u);
  std::u16string texts[1001];
  for (int i = 0; i < 1001; ++i) {
    texts[i] = u"record " + std::u16string(size_t(i % 5), u'#');
    LogRecord r{};
    r.seconds = 1000 + i;
    r.microseconds = 999999;
    r.thread_id = uint32_t(i);
    r.text = texts[i].c_str();
    ring.Write(&r);
  }
  // The ring is full at 999 records, since equal indices mean empty. The 1000th record fills slot
  // 999, moves the write index to 0 and pushes the read index to 1; the 1001st fills slot 0 and
  // moves them to 1 and 2.
  EXPECT_EQ(u32(16), 1u) << "write index";
  EXPECT_EQ(u32(12), 2u) << "read index";
  EXPECT_EQ(u32(20 + 8), 999u) << "slot 0 holds the 1001st record, in milliseconds";
  EXPECT_EQ(u32(20 + 12), 1000u);
  // The extra lock is the one taken while opening.
  EXPECT_EQ(sys.section_locks, 1 + 1001) << "every write holds the section's mutex";

  std::vector<viewer::RingEntry> entries;
  ASSERT_TRUE(viewer::ReadRing(mem.data(), mem.size(), &entries));
  ASSERT_EQ(entries.size(), 999u);
  EXPECT_EQ(entries.front().thread_id, 2u);
  EXPECT_EQ(entries.back().thread_id, 1000u);
  EXPECT_EQ(entries.back().text, texts[1000]);
  // Second 2000 is 00:33:20 UTC, shown in UTC+8, and thread 1000 is 3e8 in hexadecimal.
  EXPECT_EQ(viewer::FormatRingLine(entries.back()),
            u"1970-01-01 08:33:20.999 [3e8] " + texts[1000]);
}

TEST(Ring, TextIsCutTo119UnitsAndFailuresAreReported) {
  FakeSystem sys;
  CLOD_ShareMemory ring(&sys);
  LogRecord r{};
  std::u16string text(200, u'w');
  r.text = text.c_str();
  EXPECT_EQ(ring.Write(&r), kNoSection);
  CLogOption deny(u"nameprefix:deny_");
  // 0x80070005 is the access-denied HRESULT: Open passes the system's result on, and the device
  // stays without a section.
  EXPECT_EQ(ring.Open(&deny), 0x80070005u);
  EXPECT_EQ(ring.Write(&r), kNoSection);
  CLogOption o(u"nameprefix:mine_");
  ASSERT_EQ(ring.Open(&o), kOk);
  ring.Write(&r);
  std::vector<viewer::RingEntry> entries;
  auto& mem = sys.sections[ring.name()];
  ASSERT_TRUE(viewer::ReadRing(mem.data(), mem.size(), &entries));
  ASSERT_EQ(entries.size(), 1u);
  // 119 units take 238 of the slot's 256 bytes.
  EXPECT_EQ(entries[0].text, text.substr(0, 119));
  // A reader that keeps the mutex beyond the bound costs the record only.
  sys.section_busy = true;
  EXPECT_EQ(ring.Write(&r), kOk);
  sys.section_busy = false;
  ring.Write(&r);
  ASSERT_TRUE(viewer::ReadRing(mem.data(), mem.size(), &entries));
  // The first and the last write; the one made while the mutex was busy answered kOk but stored
  // nothing. ReadRing replaces the vector's contents, so the earlier entry is not counted twice.
  EXPECT_EQ(entries.size(), 2u);
  // A new name opens the new section with its header written.
  CLogOption other(u"nameprefix:other_");
  ring.Reconfigure(&other);
  auto& fresh = sys.sections[ring.name()];
  ASSERT_TRUE(viewer::ReadRing(fresh.data(), fresh.size(), &entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace pvx::log
