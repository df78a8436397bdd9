// The viewer's stream decoder fed in every split, and its refusals.
#include <gtest/gtest.h>

#include <vector>

#include "log/devices_viewer.h"
#include "log/viewer/stream_decoder.h"

namespace pvx::log::viewer {
namespace {

// Builds a three-record stream with the writer's own append functions and checks that the decoder
// restores it however it is cut. Damaged copies of the same stream must be refused, and the
// outdated-viewer notice must be told apart from it. The records cover an empty text, a non-ASCII
// text and both empty and filled sources.
std::vector<uint8_t> Stream() {
  GrowBuffer b;
  AppendConnectionHeader(&b, 0x1a2b);
  const char16_t* texts[] = {u"one", u"", u"three 三"};
  for (int i = 0; i < 3; ++i) {
    LogRecord r{};
    r.sequence = uint64_t(i + 1);
    r.seconds = 1405062245;
    r.microseconds = uint32_t(i);
    r.level = 37;
    r.tag = u"setup;";
    r.text = texts[i];
    r.thread_id = 0x10;
    r.source = i == 2 ? u"src" : u"";
    AppendRecordMessage(&b, r);
  }
  return std::vector<uint8_t>(b.data(), b.data() + b.length());
}

TEST(StreamDecoder, SameRecordsWhateverThePiecesTheyArriveIn) {
  std::vector<uint8_t> s = Stream();
  // A piece of 1 splits every field and length prefix; s.size() delivers the whole stream in one
  // Feed.
  for (size_t piece : {size_t(1), size_t(3), size_t(7), size_t(64), s.size()}) {
    StreamDecoder d;
    std::vector<DecodedRecord> got;
    for (size_t at = 0; at < s.size(); at += piece) {
      ASSERT_TRUE(d.Feed(s.data() + at, std::min(piece, s.size() - at)));
      for (auto& r : d.TakeRecords()) got.push_back(r);
    }
    ASSERT_EQ(got.size(), 3u) << piece;
    EXPECT_EQ(got[2].text, u"three 三");
    EXPECT_EQ(got[2].source, u"src");
    EXPECT_EQ(got[1].text, u"");
    // 1405062245 is 07:04:05 UTC, shown eight hours later; the process and thread ids appear in
    // hex.
    EXPECT_EQ(FormatRecordLine(d.process_id(), got[0]),
              u"2014-07-11 15:04:05.000000 37 [1a2b:10] {setup;} one");
  }
}

TEST(StreamDecoder, RefusesWhatIsNotTheStream) {
  std::vector<uint8_t> notice(4 + 24, 0);  // an outdated-viewer notice has no header
  StreamDecoder a;
  // Forty bytes are more than the 12 the header check waits for, so the zero first word is refused
  // at once.
  notice.resize(40, 0);
  EXPECT_FALSE(a.Feed(notice.data(), notice.size()));

  std::vector<uint8_t> s = Stream();
  // Byte 12 is the low byte of the first record's length, right after the connection header; 43 is
  // one below the minimum.
  s[12] = 43;  // a record length below the fixed fields
  StreamDecoder b;
  EXPECT_FALSE(b.Feed(s.data(), s.size()));

  s = Stream();
  // The first record's length goes from 62 (44 + 12 for the tag + 6 for "one") to 64, so its
  // fields end two bytes early.
  s[12] += 2;  // the length disagrees with the fields inside it
  StreamDecoder c;
  EXPECT_FALSE(c.Feed(s.data(), s.size()));
}

TEST(OutdatedNotice, ReadWithOrWithoutTheProcessId) {
  for (bool with_pid : {true, false}) {
    GrowBuffer b;
    AppendOutdatedNotice(&b, with_pid, 0x1a2b);
    std::u16string text;
    ASSERT_TRUE(ReadOutdatedNotice(b.data(), b.length(), &text)) << with_pid;
    EXPECT_EQ(text, kOutdatedViewerText);
    // With one unit cut off, the last text's length runs past the data.
    EXPECT_FALSE(ReadOutdatedNotice(b.data(), b.length() - 2, &text));
  }
  std::vector<uint8_t> s = Stream();
  std::u16string text;
  EXPECT_FALSE(ReadOutdatedNotice(s.data(), s.size(), &text));
}

}  // namespace
}  // namespace pvx::log::viewer
