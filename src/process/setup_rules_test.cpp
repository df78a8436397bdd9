/*
 * Pins the setup window rules to literal inputs and results, mostly in tables whose rows each sit
 * on or next to a limit. The rules are plain functions, so no fake system or set-up is needed.
 * Handle widths are passed explicitly, so the 32-bit and 64-bit readings are both checked whatever
 * the build's own word size.
 */
#include "process/setup_rules.h"

#include <gtest/gtest.h>

namespace pvx::process {
namespace {

TEST(IsMostlyOnScreenTest, IntersectionMustExceed100By100) {
  struct Case {
    ScreenRect r;
    bool want;
  };
  // All rows use a 1024 x 779 screen. The window at (1000, 700) keeps only 24 x 79 of itself and
  // fails, the one at (900, 600) keeps 124 x 179 and passes. The row with the extreme coordinates
  // would overflow 32-bit differences if it were not clipped first.
  const Case cases[] = {
      {{0, 0, 640, 480}, true},
      {{10, 10, 110, 110}, false},  // 100 x 100 is not enough
      {{10, 10, 111, 111}, true},
      {{10, 10, 111, 110}, false},
      {{-600, 0, 100, 480}, false},  // only the part from x = 0 counts
      {{-600, 0, 101, 480}, true},
      {{1000, 700, 1500, 1200}, false},  // mostly off the 1024 x 779 screen
      {{900, 600, 1500, 1200}, true},
      {{2000, 2000, 2500, 2500}, false},  // no intersection at all
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMostlyOnScreen(c.r, 1024, 779), c.want)
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
  }
}

TEST(VisibilityStateTest, SettlesOnOne) {
  EXPECT_EQ(NextVisibilityState(-1, false), 0);
  EXPECT_EQ(NextVisibilityState(0, false), 0);
  EXPECT_EQ(NextVisibilityState(-1, true), 1);
  EXPECT_EQ(NextVisibilityState(0, true), 1);
  // A window that does not qualify must not undo an earlier one that did.
  EXPECT_EQ(NextVisibilityState(1, false), 1);
}

TEST(ProgressReceiverHandleTest, ReadsTheNumberAfterTheFirstKeyAtEitherWidth) {
  struct Case {
    std::u16string line;
    std::optional<int64_t> want32, want64;
  };
  // The large values sit just past a power of two: 4294967297 is 2^32 + 1, and
  // 18446744073709551617 is 2^64 + 1, which wraps to 1 at both widths.
  const Case cases[] = {
      {u"setup.exe /S handle=1234 x", 1234, 1234},
      {u"handle=1234", 1234, 1234},
      {u"a handle=12x handle=99", 12, 12},
      {u"handle= \t-7", -7, -7},
      {u"handle=+8", 8, 8},
      // A 64-bit handle keeps its high half; 32 bits wrap around.
      {u"handle=4294967297", 1, 4294967297},
      {u"handle=-4294967297", -1, -4294967297LL},
      {u"handle=18446744073709551617", 1, 1},
      {u"handle=", std::nullopt, std::nullopt},
      {u"handle=abc handle=5", std::nullopt, std::nullopt},  // only the first key counts
      {u"handle=-", std::nullopt, std::nullopt},
      {u"Handle=5", std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
      {u"handle", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Narrowed only for the failure message; the lines are ASCII, so nothing is lost.
    std::string line(c.line.begin(), c.line.end());
    EXPECT_EQ(ProgressReceiverHandle(c.line, 32), c.want32) << line;
    EXPECT_EQ(ProgressReceiverHandle(c.line, 64), c.want64) << line;
  }
}

TEST(ControlHandleTest, ClampsToTheHandleWidth) {
  EXPECT_EQ(ControlHandleFromText(u" 65538", 32), 65538);
  // The same number wraps to 1 as a receiver handle, but a control handle clamps.
  EXPECT_EQ(ControlHandleFromText(u"4294967297", 32), INT32_MAX);
  EXPECT_EQ(ControlHandleFromText(u"4294967297", 64), 4294967297);
  EXPECT_EQ(ControlHandleFromText(u"-4294967297", 64), -4294967297LL);
  EXPECT_EQ(ControlHandleFromText(u"99999999999999999999", 64), INT64_MAX);
  // Text without digits gives 0, not an error, so callers cannot tell it from a written "0".
  EXPECT_EQ(ControlHandleFromText(u"x", 64), 0);
}

TEST(ProgressPayloadTest, LittleEndianValueThenZero) {
  EXPECT_EQ(ProgressPayload(45), (std::array<uint8_t, 8>{45, 0, 0, 0, 0, 0, 0, 0}));
  // A negative value fills its own four bytes only; the upper four stay zero and are not a sign
  // extension.
  EXPECT_EQ(ProgressPayload(-2), (std::array<uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(ProgressPayload(0x01020304), (std::array<uint8_t, 8>{4, 3, 2, 1, 0, 0, 0, 0}));
}

TEST(FolderResultTest, OneTrailingBackslashGoes) {
  EXPECT_EQ(ChosenFolderResult(u"C:\\"), u"C:");
  EXPECT_EQ(ChosenFolderResult(u"C:\\Program Files"), u"C:\\Program Files");
  // Two trailing backslashes lose one, and the leading pair of the network path is untouched.
  EXPECT_EQ(ChosenFolderResult(u"\\\\srv\\share\\\\"), u"\\\\srv\\share\\");
  EXPECT_EQ(ChosenFolderResult(u""), u"");
}

TEST(FolderResultTest, BeginsWithTheNetworkFolder) {
  const std::u16string net = u"C:\\users\\u\\Network Shortcuts";
  EXPECT_TRUE(BeginsWithFolder(net + u"\\srv", net));
  EXPECT_TRUE(BeginsWithFolder(net, net));
  // The same path on another drive: everything after the first letter agrees, so the match has to
  // start at the beginning.
  EXPECT_FALSE(BeginsWithFolder(u"D:" + net.substr(2), net));
  EXPECT_FALSE(BeginsWithFolder(u"C:\\USERS\\u\\Network Shortcuts", net));  // exact text
  EXPECT_FALSE(BeginsWithFolder(u"C:\\x", u""));
}

}  // namespace
}  // namespace pvx::process
