// The file line layout, path variables, the buffered writer (synchronous
// and overlapped) and the debugger device, over the scripted system.
#include "log/devices_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "log/fake_system.h"

namespace pvx::log {
namespace {

using testing::FakeSystem;
using testing::FileText;

// The defaults are the values the expected lines spell out: 1405062245 is 2014-07-11 15:04:05 at
// UTC+8, and the ids 0x1a2b and 0x10 come out in hex as [1a2b:10]. Text and tag are kept as
// pointers, so their strings must outlive the record.
LogRecord Record(const char16_t* text, int32_t level = 5, int64_t seconds = 1405062245,
                 uint32_t us = 5, const char16_t* tag = u"setup;") {
  LogRecord r{};
  r.seconds = seconds;
  r.microseconds = us;
  r.level = level;
  r.tag = tag;
  r.text = text;
  r.thread_id = 0x10;
  r.process_id = 0x1a2b;
  r.source = u"";
  return r;
}

// A fresh builder per call means nothing cached can leak in, which makes this the reference the
// file tests compare against. The result is copied because `l` points into the builder.
std::u16string Line(const LogRecord& r) {
  LineBuilder b;
  size_t n = 0;
  const char16_t* l = b.Build(r, &n);
  return std::u16string(l, n);
}

// Among the cases, level 123 is reduced modulo 100 to 23 and -7 loses its sign to give 07. A text
// that already ends in a line feed gets no second one, while an empty text still gets one.
TEST(LineBuilder, FixedColumnsThenIdsTagAndText) {
  struct Case {
    LogRecord record;
    std::u16string want;
  } cases[] = {
      {Record(u"hi"), u"2014-07-11 15:04:05.000005 05 [1a2b:10] {setup;} hi\n"},
      {Record(u"x", 7), u"2014-07-11 15:04:05.000005 07 [1a2b:10] {setup;} x\n"},
      {Record(u"x", 123, 0, 999999), u"1970-01-01 08:00:00.999999 23 [1a2b:10] {setup;} x\n"},
      {Record(u"x", -7), u"2014-07-11 15:04:05.000005 07 [1a2b:10] {setup;} x\n"},
      {Record(u"ends\n"), u"2014-07-11 15:04:05.000005 05 [1a2b:10] {setup;} ends\n"},
      {Record(u"crlf\r\n"), u"2014-07-11 15:04:05.000005 05 [1a2b:10] {setup;} crlf\r\n"},
      {Record(u"", 5, 1405062245, 5, u""), u"2014-07-11 15:04:05.000005 05 [1a2b:10] {} \n"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Line(c.record), c.want);
    // A text whose length its maker gave is copied without a scan.
    c.record.text_length = std::char_traits<char16_t>::length(c.record.text);
    EXPECT_EQ(Line(c.record), c.want);
  }
  // One builder across records: the kept ids follow a change of thread or
  // process, and a shorter line leaves nothing of a longer one.
  LineBuilder b;
  // Returns a copy, since the next Build overwrites the same line buffer.
  auto build = [&b](const LogRecord& r) {
    size_t n = 0;
    const char16_t* l = b.Build(r, &n);
    return std::u16string(l, n);
  };
  LogRecord r = Record(u"first, longer");
  // Only fills the cached date and head; the checks below then depend on the head being rebuilt.
  build(r);
  r.thread_id = 0xabcdef;
  r.text = u"x";
  EXPECT_EQ(build(r), u"2014-07-11 15:04:05.000005 05 [1a2b:abcdef] {setup;} x\n");
  // Zero still prints one digit, and the head shrinks from four process digits to one, so a stale
  // head length would show here.
  r.process_id = 0;
  EXPECT_EQ(build(r), u"2014-07-11 15:04:05.000005 05 [0:abcdef] {setup;} x\n");
}

TEST(LineBuilder, MicrosecondsAsSixDigits) {
  LineBuilder b;
  // Takes every value below 1000, then steps by 7. As 7 shares no factor with 10, each of the
  // three digit pairs still runs through all of 00 to 99, which covers the multiply-and-shift
  // division in PutSix.
  for (uint32_t us = 0; us < 1000000; us += us < 1000 ? 1 : 7) {
    size_t n = 0;
    const char16_t* l = b.Build(Record(u"x", 5, 100, us), &n);
    char want[8];
    std::snprintf(want, sizeof want, "%06u", us);
    ASSERT_EQ(std::u16string(l + 20, 6), std::u16string(want, want + 6)) << us;
  }
  size_t n = 0;
  // The stride ends at 999998, so the largest valid value needs its own check.
  EXPECT_EQ(std::u16string(b.Build(Record(u"x", 5, 100, 999999), &n) + 20, 6), u"999999");
  // 1234567 % 1000000 is 234567. Starting at column 19 takes in the dot before the digits and the
  // space after them, so neither neighbour may be overwritten.
  EXPECT_EQ(std::u16string(b.Build(Record(u"x", 5, 100, 1234567), &n) + 19, 8), u".234567 ")
      << "out of range: the rest of a second";
}

TEST(LineBuilder, CutsLongTextsAndTagsToTheLine) {
  std::u16string text(5000, u'a');
  LogRecord r = Record(text.c_str());
  std::u16string line = Line(r);
  EXPECT_EQ(line.size(), 4095u);
  // Text fills the line up to index 4093 and the line feed sits at 4094, giving 4095 units.
  EXPECT_EQ(line.back(), u'\n');
  EXPECT_EQ(line[4093], u'a');
  // A given length takes the memcpy branch, which must stop at the same place as the scan.
  r.text_length = text.size();
  EXPECT_EQ(Line(r), line);

  std::u16string tag(5000, u't');
  // The tag is cut at index 4092, "} " takes the next two units, and no room remains for the text.
  // The line feed must still follow.
  line = Line(Record(u"text", 5, 0, 0, tag.c_str()));
  EXPECT_LE(line.size(), 4095u);
  EXPECT_EQ(line.substr(line.size() - 3), u"} \n");
}

TEST(LineBuilder, FormatsTheDateOnlyWhenTheSecondChanges) {
  LineBuilder b;
  size_t n;
  b.Build(Record(u"a", 1, 100), &n);
  b.Build(Record(u"b", 1, 100), &n);
  EXPECT_EQ(b.date_formats(), 1u);
  // 101 seconds after the epoch is 00:01:41 UTC, shown as 08:01:41 at UTC+8.
  const char16_t* l = b.Build(Record(u"c", 1, 101), &n);
  EXPECT_EQ(b.date_formats(), 2u);
  EXPECT_EQ(std::u16string(l, 19), u"1970-01-01 08:01:41");
}

// Names match exactly, case included, so ${pid} is removed like any unknown group. A "$" not
// followed directly by "{" is ordinary text, and an unclosed "${" loses just those two units.
TEST(ExpandPathVariables, ReplacesKnownGroupsAndDropsTheRest) {
  struct Case {
    std::u16string source, want;
  } cases[] = {
      {u"${PID}.log", u"4660.log"}, {u"${X}a", u"a"},
      {u"${PIDa", u"PIDa"},         {u"log_${DATE}_${TIME}.txt", u"log_20140711_150405.txt"},
      {u"${T}", u"20140711150405"}, {u"${pid}x", u"x"},
      {u"$PID{}", u"$PID{}"},       {u"a${}b", u"ab"},
  };
  for (const Case& c : cases) {
    char16_t out[kPathCapacity];
    ExpandPathVariables(c.source.c_str(), 4660, 1405062245, out, kPathCapacity);
    EXPECT_EQ(std::u16string(out), c.want);
  }
  // 400 units into a buffer of 260: the last place is kept for the terminator, hence 259.
  std::u16string long_path(400, u'p');
  char16_t out[kPathCapacity];
  EXPECT_EQ(ExpandPathVariables(long_path.c_str(), 1, 0, out, kPathCapacity), 259u);
}

// Each test gets its own fixture and so its own fake system. It outlives the devices declared in
// the test bodies, which hold a plain pointer to it and flush in their destructors.
class FileDevice : public ::testing::Test {
 protected:
  Result Open(CLOD_File* d, const char16_t* options) {
    // The options die when this returns, so the device has to take all it needs during Open.
    CLogOption o(options);
    return d->Open(&o);
  }
  FakeSystem sys;
};

TEST_F(FileDevice, MarkOnlyOnEmptyFilesAndAppendsAfterContent) {
  auto& existing = sys.files[u"C:\\temp\\old.log"];
  existing = std::make_shared<testing::FakeFileData>();
  // The mark, then "o" and a line feed as little-endian units. A size above zero is what keeps
  // Open from adding another mark.
  existing->bytes = {0xFF, 0xFE, 'o', 0, '\n', 0};
  CLOD_File d(&sys);
  ASSERT_EQ(Open(&d, u"path:'%TEMP%\\old.log'"), kOk);
  EXPECT_EQ(std::u16string(d.path()), u"C:\\temp\\old.log");
  LogRecord r = Record(u"next");
  d.Write(&r);
  d.Close();
  EXPECT_EQ(FileText(*existing), u"o\n2014-07-11 15:04:05.000005 05 [1a2b:10] {setup;} next\n");

  CLOD_File e(&sys);
  ASSERT_EQ(Open(&e, u"path:new.log"), kOk);
  // Open merely buffers the mark; Close is what brings it to the file.
  e.Close();
  EXPECT_EQ(sys.files[u"new.log"]->bytes, (std::vector<uint8_t>{0xFF, 0xFE}));
  CLOD_File again(&sys);
  Open(&again, u"path:new.log");
  again.Close();
  EXPECT_EQ(sys.files[u"new.log"]->bytes.size(), 2u) << "no second mark";
}

TEST_F(FileDevice, BuffersUntilFullOrClosedAndWritesAtOnceWithoutABuffer) {
  CLOD_File d(&sys);
  Open(&d, u"path:a.log");
  EXPECT_EQ(d.buffer_size(), 1000000u);
  EXPECT_TRUE(d.synchronous());
  EXPECT_TRUE(sys.files[u"a.log"]->share_read);
  LogRecord r = Record(u"x");
  const size_t units = Line(r).size();
  for (int i = 0; i < 100; ++i) d.Write(&r);
  // A line here is 51 units, so 100 lines and the mark take 10202 of the 1000000 bytes. Close then
  // hands them over in one write.
  EXPECT_EQ(sys.files[u"a.log"]->writes, 0) << "nothing reaches the file before the buffer fills";
  d.Close();
  EXPECT_EQ(sys.files[u"a.log"]->writes, 1);
  EXPECT_EQ(FileText(*sys.files[u"a.log"]).size(), 100 * units);

  CLOD_File now(&sys);
  Open(&now, u"path:b.log buffer_size:0 share_read:0");
  EXPECT_FALSE(sys.files[u"b.log"]->share_read);
  now.Write(&r);
  EXPECT_EQ(FileText(*sys.files[u"b.log"]).size(), units) << "the line is there on return";

  CLOD_File small(&sys);
  // Room for two lines: the third write flushes the first two.
  std::u16string two = u"path:c.log buffer_size:";
  // With 51 units the size is 214 bytes. The mark and two lines take 2 + 204 = 206, and a third
  // line would make 308, so it drains the buffer first and then waits there until Flush.
  std::string size = std::to_string(units * 4 + 10);
  two += std::u16string(size.begin(), size.end());
  Open(&small, two.c_str());
  for (int i = 0; i < 3; ++i) small.Write(&r);
  EXPECT_EQ(FileText(*sys.files[u"c.log"]).size(), 2 * units);
  small.Flush();
  EXPECT_EQ(FileText(*sys.files[u"c.log"]).size(), 3 * units);
}

TEST_F(FileDevice, ReachesTheFileWhereTheBufferWouldOverflow) {
  // Lines of many lengths, up to the longest, into a buffer that holds a
  // few: the buffer must go to the file exactly when the next line would
  // not fit, wherever the device builds its lines.
  for (const char16_t* options : {u"path:s.log buffer_size:20000", u"path:s.log buffer_size:9000",
                                  u"path:s.log buffer_size:20000 async:1"}) {
    sys.files.clear();
    CLOD_File d(&sys);
    Open(&d, options);
    // The model below needs every line to be smaller than the buffer. The longest is 8190 bytes,
    // under the smallest size of 9000, so no line takes the unbuffered way.
    const size_t size = d.buffer_size();
    size_t buffered = 2;  // the mark
    int flushes = 0;
    std::u16string want;
    for (size_t i = 0; i < 60; ++i) {
      std::u16string text(i * 397 % 4500, char16_t(u'a' + i % 26));
      LogRecord r = Record(text.c_str());
      // Alternates between given and scanned lengths, so both copy branches feed the buffer.
      if (i % 2) r.text_length = text.size();
      std::u16string line = Line(r);
      // Same test as in Buffered: a line that would fill the buffer exactly also drains it. Lines
      // built in place never meet this condition, because that path asks for 8192 free bytes and
      // the longest line is 8190.
      if (buffered + line.size() * 2 >= size) ++flushes, buffered = 0;
      buffered += line.size() * 2;
      want += line;
      d.Write(&r);
      ASSERT_EQ(sys.files[u"s.log"]->writes, flushes) << size << " line " << i;
    }
    d.Close();
    EXPECT_EQ(FileText(*sys.files[u"s.log"]), want) << size;
  }
}

TEST_F(FileDevice, AsyncNeverRefillsABufferWhileItsWriteIsPending) {
  CLOD_File d(&sys);
  // Lines are 110 to 122 bytes, so 300 bytes hold two of them and the device keeps swapping its
  // two buffers.
  Open(&d, u"path:async.log async:1 buffer_size:300");
  EXPECT_FALSE(d.synchronous());
  auto file = sys.files[u"async.log"];
  std::u16string want;
  for (int i = 0; i < 500; ++i) {
    std::u16string text = u"line " + std::u16string(size_t(i % 7), u'z');
    LogRecord r = Record(text.c_str());
    d.Write(&r);
    want += Line(r);
  }
  d.Flush();
  EXPECT_EQ(file->pending, 0) << "Flush finishes pending writes";
  EXPECT_EQ(file->overlapped_refills, 0);
  EXPECT_EQ(FileText(*file), want);
  // The line is 450 units, or 900 bytes. It goes out from the builder's own memory, so the device
  // must wait for that write before the next record reuses it.
  std::u16string big(400, u'b');
  LogRecord r = Record(big.c_str());
  d.Write(&r);  // longer than the buffer: written at once from the line
  d.Close();
  EXPECT_EQ(file->pending, 0);
  EXPECT_EQ(file->overlapped_refills, 0);
  EXPECT_EQ(FileText(*file), want + Line(r));
}

TEST_F(FileDevice, FailuresDropBytesAndReconfigureSwitchesFiles) {
  CLOD_File d(&sys);
  // Win32 error 3, path not found, as an HRESULT.
  EXPECT_EQ(Open(&d, u"path:C:\\missing\\x.log"), 0x80070003u);
  EXPECT_FALSE(d.is_open());
  LogRecord r = Record(u"dropped");
  // With no file and a buffer size of 0 the line goes straight to WriteNow, which traces the
  // failure and drops it.
  EXPECT_EQ(d.Write(&r), kOk);
  EXPECT_EQ(d.Flush(), kOk);

  ASSERT_EQ(Open(&d, u"path:one.log"), kOk);
  d.Write(&r);
  CLogOption two(u"path:two.log");
  EXPECT_EQ(d.Reconfigure(&two), kOk);
  EXPECT_EQ(FileText(*sys.files[u"one.log"]), Line(r)) << "the old file was flushed";
  d.Write(&r);
  // Set while the mark and the line are still buffered, so the failing flush loses both and the
  // file stays empty.
  sys.files[u"two.log"]->fail_writes = true;
  d.Flush();
  EXPECT_EQ(sys.files[u"two.log"]->bytes.size(), 0u);
  sys.files[u"two.log"]->fail_writes = false;
  d.Write(&r);
  d.Close();
  EXPECT_EQ(FileText(*sys.files[u"two.log"]), Line(r)) << "the device goes on after a failure";
}

// A path cut to fit would be another file: one that does not fit the path
// field (259 units), as given, after its variables or after its
// environment references, is refused and opens nothing.
TEST_F(FileDevice, APathThatDoesNotFitIsRefusedNotCut) {
  struct Case {
    std::u16string path;
    bool opened;
  } cases[] = {
      {std::u16string(255, u'a') + u".log", true},                  // 259 units
      {std::u16string(256, u'a') + u".log", false},                 // 260
      {std::u16string(400, u'a'), false},                           // far beyond
      {std::u16string(241, u'a') + u"${T}" + u".log", true},        // 14 digits: 259
      {std::u16string(242, u'a') + u"${T}" + u".log", false},       // 260
      {u"%TEMP%\\" + std::u16string(251, u'b'), true},              // C:\temp\...: 259
      {u"%TEMP%\\" + std::u16string(252, u'b'), false},             // 260
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    sys.files.clear();
    CLOD_File d(&sys);
    std::u16string options = u"path:'" + c.path + u"'";
    Result r = Open(&d, options.c_str());
    EXPECT_EQ(r == kOk, c.opened);
    EXPECT_EQ(d.is_open(), c.opened);
    EXPECT_EQ(sys.files.size(), c.opened ? 1u : 0u) << "no file of a cut name";
    if (c.opened) {
      EXPECT_EQ(std::u16string(d.path()).size(), 259u);
    } else {
      EXPECT_EQ(r, 0x800700CEu);  // ERROR_FILENAME_EXCED_RANGE
    }
  }
}

TEST(DebugDevice, SendsTimeTextAndLineFeed) {
  FakeSystem sys;
  CLOD_DebugOutput d(&sys);
  // Longer than the time prefix by far, to show that the debugger line grows with its text.
  // Sending it second also shows that the first line is cleared.
  std::u16string long_text(400, u'q');
  LogRecord a = Record(u"hello"), b = Record(long_text.c_str());
  d.Write(&a);
  d.Write(&b);
  ASSERT_EQ(sys.debug_lines.size(), 2u);
  EXPECT_EQ(sys.debug_lines[0], u"2014-07-11 15:04:05 hello\n");
  EXPECT_EQ(sys.debug_lines[1], u"2014-07-11 15:04:05 " + long_text + u"\n");
}

}  // namespace
}  // namespace pvx::log
