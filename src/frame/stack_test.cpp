/*
 * Checks the stack operations and the integer reader natively, using a bookkeeping heap in place
 * of the Windows one. The fixture lends its set of live blocks to the heap functions through a
 * global, so those functions work only between SetUp and TearDown. Entries are linked in by hand
 * or by the library's own push, and the Stack under test works on the fixture's top pointer by
 * address, so both see the same list. After each fixture test the remaining entries are freed and
 * the set must be empty.
 */
#include "frame/stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace pvx::frame {
namespace {

// A heap that remembers its live blocks, so tests see leaks, double frees
// and entries freed that the heap never gave out.
std::set<void*>* g_live = nullptr;
// Makes one allocation fail: TestAlloc clears it as it returns null, so later allocations succeed
// again.
bool g_fail_next = false;

void* TestAlloc(size_t bytes) {
  if (g_fail_next) {
    g_fail_next = false;
    return nullptr;
  }
  // calloc supplies the zeroed block that HeapOps promises; the terminators in HostPush and
  // PushString depend on it.
  void* p = std::calloc(1, bytes);
  g_live->insert(p);
  return p;
}
void TestFree(void* p) {
  // A failed ASSERT returns from the function at once, so an unknown or already freed block is
  // reported without reaching std::free.
  ASSERT_EQ(g_live->erase(p), 1u) << "freed a block the heap did not give out";
  std::free(p);
}
const HeapOps kTestHeap = {&TestAlloc, &TestFree};

// A host stack built the host's way: entries of string size units.
class HostStack : public ::testing::Test {
 protected:
  void SetUp() override { g_live = &live_; }
  void TearDown() override {
    while (top_ != nullptr) {
      StackEntry* e = top_;
      // The link is read before the entry that holds it is freed.
      top_ = e->next;
      TestFree(e);
    }
    // With the linked entries gone, a block still in the set was unlinked by a pop that did not
    // free it.
    EXPECT_TRUE(live_.empty()) << "entries leaked";
    g_live = nullptr;
  }
  // Pushes as the script would, bypassing the library's push.
  void HostPush(const std::u16string& text) {
    auto* e = static_cast<StackEntry*>(TestAlloc(EntryBytes(size_)));
    // Leaves the last of the size_ units untouched, so the zero from the allocation ends the text.
    std::u16string cut = text.substr(0, size_ - 1);
    std::copy(cut.begin(), cut.end(), e->text);
    e->next = top_;
    top_ = e;
  }
  std::vector<std::u16string> Contents() const {
    std::vector<std::u16string> out;
    for (StackEntry* e = top_; e != nullptr; e = e->next) out.emplace_back(e->text);
    return out;
  }
  // Stack copies the string size when it is made, so a test that changes size_ must do so before
  // this call.
  Stack MakeStack() { return Stack(&top_, size_, kTestHeap); }

  std::set<void*> live_;
  StackEntry* top_ = nullptr;
  int size_ = 1024;
};

TEST_F(HostStack, PopsTopFirstAndReportsEmpty) {
  HostPush(u"second");
  HostPush(u"first");
  Stack s = MakeStack();
  char16_t buf[260];
  EXPECT_EQ(s.PopStringN(buf, 260), 0);
  EXPECT_EQ(std::u16string(buf), u"first");
  EXPECT_EQ(s.Pop(260), u"second");
  // Fills the buffer with a marker so that a write by the empty pop below would show.
  std::fill(std::begin(buf), std::end(buf), u'x');
  buf[259] = 0;
  EXPECT_EQ(s.PopStringN(buf, 260), 1);
  EXPECT_EQ(buf[0], u'x') << "an empty pop leaves the destination unchanged";
  EXPECT_EQ(s.Pop(260), u"");
}

TEST_F(HostStack, CutsArgumentsToCapacityMinusOne) {
  HostPush(std::u16string(300, u'a'));
  // Pushed last, so it is popped first. PopString then takes min(1024 - 1, 1024 - 1) = 1023 units.
  HostPush(std::u16string(1500, u'b'));  // the host itself cuts to 1023
  Stack s = MakeStack();
  std::vector<char16_t> big(1100, u'z');
  EXPECT_EQ(s.PopString(big.data()), 0);
  EXPECT_EQ(std::u16string(big.data()), std::u16string(1023, u'b'));
  // One unit longer than the capacity passed below: 259 letters fill 0 to 258, the terminator goes
  // to 259, and the marker at 260 must survive.
  std::vector<char16_t> buf(261, u'z');
  EXPECT_EQ(s.PopStringN(buf.data(), 260), 0);
  EXPECT_EQ(std::u16string(buf.data()), std::u16string(259, u'a'));
  EXPECT_EQ(buf[259], 0);
  EXPECT_EQ(buf[260], u'z') << "nothing written past the capacity";
}

TEST_F(HostStack, PushMakesHostEntriesAndCutsToStringSize) {
  // Eight units leave room for seven and the terminator, so "a longer text" becomes "a longe".
  size_ = 8;
  Stack s = MakeStack();
  s.PushString(u"bottom");
  s.PushString(u"a longer text");
  EXPECT_EQ(Contents(), (std::vector<std::u16string>{u"a longe", u"bottom"}));
  EXPECT_EQ(top_->text[7], 0) << "the entry is zeroed past its text";
}

TEST_F(HostStack, PushWithoutStackCellOrMemoryDoesNothing) {
  // Here the cell that would hold the top pointer is itself missing, unlike an empty stack, where
  // the cell exists and holds null.
  Stack none(nullptr, size_, kTestHeap);
  none.PushString(u"x");  // no crash, nothing allocated
  EXPECT_TRUE(live_.empty());
  char16_t buf[4] = {u'k', 0};
  EXPECT_EQ(none.PopStringN(buf, 4), 1);
  EXPECT_EQ(none.PopInt(), 0);

  Stack s = MakeStack();
  s.PushString(u"kept");
  g_fail_next = true;
  s.PushString(u"lost");
  EXPECT_EQ(Contents(), std::vector<std::u16string>{u"kept"});
}

TEST_F(HostStack, PopIntReadsWithMyAtoiAndLeavesEmptyStackAlone) {
  Stack s = MakeStack();
  EXPECT_EQ(s.PopInt(), 0);
  EXPECT_EQ(top_, nullptr);
  HostPush(u"0x10");
  // The 9 is unit 128 and must be dropped. Were it read too, the wrapped result would come out 8
  // higher, so the comparison below would notice.
  HostPush(std::u16string(127, u'1') + u"9");  // scratch keeps 127 units
  EXPECT_EQ(s.PopInt(), MyAtoi((std::u16string(127, u'1')).c_str()));
  EXPECT_EQ(s.PopInt(), 16);
}

// The less obvious rows: "08" is decimal because 8 is no octal digit, "0778" stops at the 8 and
// gives 7 x 8 + 7 = 63, and "--1" gives 0 because only one sign is taken.
TEST(MyAtoiTest, ReadsTheHostsForms) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"0x1F", 31},       {u"0X1f", 31},       {u"017", 15},
      {u"08", 8},          {u"09", 9},          {u"-12", -12},
      {u" 12", 0},         {u"+5", 0},          {u"", 0},
      {u"abc", 0},         {u"-", 0},           {u"0x", 0},
      {u"12ab", 12},       {u"0", 0},           {u"0x0A", 10},
      {u"0778", 63},       {u"0xfFz", 255},     {u"--1", 0},
      {u"4294967296", 0},  // wraps
      {u"4294967295", -1}, {u"0xFFFFFFFF", -1}, {u"2147483648", INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MyAtoi(c.text), c.value)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

}  // namespace
}  // namespace pvx::frame
