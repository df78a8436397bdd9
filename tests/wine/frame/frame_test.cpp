// The frame seen from the host: the entry sequence, the callback, the
// stack bounds and bad stacks, through exports of the real DLL.
#include <gtest/gtest.h>

#include <cstddef>

#include "plugin_host.h"

namespace pvx::test {
namespace {

TEST(FrameTest, EveryCallRegistersTheCallbackWithTheModuleHandle) {
  PluginHost host;
  host.Run("UrlEncode", {L"x"});
  host.Run("FindProcess", {L"x.exe"});
  EXPECT_EQ(host.callback_registrations(), 2);
  EXPECT_EQ(host.registered_module(), host.module());
  for (int message : {0, 1, 2, 12345}) EXPECT_EQ(host.InvokeRegisteredCallback(message), 0u);
}

TEST(FrameTest, PushedEntriesHaveTheHostsLayoutOfThisWordSize) {
  static_assert(offsetof(HostEntry, text) == sizeof(void*), "the text follows the pointer");
  for (int size : {1024, 8192}) {
    PluginHost host(size);
    host.Call("FindProcess");
    EXPECT_EQ(host.TopEntryBytes(), size_t(size) * 2 + 2 * sizeof(void*)) << size;
    EXPECT_EQ(host.Pop(), L"unfind");
  }
}

TEST(FrameTest, ExtraArgumentsStayForTheScript) {
  PluginHost host;
  host.Push(L"left for the script");
  std::vector<std::wstring> out = host.Run("UrlEncode", {L"a b"});
  EXPECT_EQ(out, (std::vector<std::wstring>{L"a%20b", L"left for the script"}));
}

TEST(FrameTest, EmptyStackReadsAsEmptyArguments) {
  struct Case {
    const char* name;
    std::vector<std::wstring> pushed;
  } cases[] = {
      {"UrlEncode", {L""}},
      {"FindProcess", {L"unfind"}},
      {"WaitExe", {}},
      {"WaitProcess", {L"notfound"}},
      {"KillProcessesByPath", {L"success"}},
      {"GetProcessNameById", {L""}},
  };
  for (const auto& c : cases) {
    PluginHost host;
    host.Call(c.name);
    EXPECT_EQ(host.PopAll(), c.pushed) << c.name;
  }
}

TEST(FrameTest, NullStackCellPushesNothingAndDoesNotCrash) {
  PluginHost host;
  for (const char* name : {"UrlEncode", "FindProcess", "WaitExe", "WaitProcess",
                           "KillProcessesByPath", "GetProcessNameById"}) {
    host.Call(name, nullptr, /*null_stack=*/true);
  }
  EXPECT_EQ(host.Depth(), 0u);
}

TEST(FrameTest, ArgumentsAreCutToTheirBuffersAndResultsToStringSize) {
  PluginHost host(8192);
  // UrlEncode pops 1024 units: 1500 letters arrive as 1023.
  std::vector<std::wstring> out = host.Run("UrlEncode", {std::wstring(1500, L'a')});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], std::wstring(1023, L'a'));

  // With the usual string size a long result is cut to 1023 units.
  host.set_string_size(1024);
  out = host.Run("UrlEncode", {std::wstring(400, L'-')});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 1023u);
  EXPECT_EQ(out[0].substr(0, 6), L"%2D%2D");

  // A 300-character name popped into 260 units: nothing overflows.
  host.set_string_size(8192);
  EXPECT_EQ(host.Run("FindProcess", {std::wstring(5000, L'n')}),
            std::vector<std::wstring>{L"unfind"});
  EXPECT_EQ(host.Run("GetProcessNameById", {L"0" + std::wstring(6000, L'9')}),
            std::vector<std::wstring>{L""});
}

TEST(FrameTest, ExportsOddStackContent) {
  // Each export takes its arguments, answers as it would for any name that
  // matches nothing, and leaves what it did not take as it was.
  struct Case {
    const char* name;
    const wchar_t* word;  // null: any non-empty ASCII text
    size_t popped;
  } cases[] = {
      {"UrlEncode", nullptr, 1},          {"FindProcess", L"unfind", 1},
      {"WaitProcess", L"notfound", 2},    {"KillProcessesByPath", L"success", 1},
      {"GetProcessNameById", L"", 1},
  };
  PluginHost host;
  for (const std::wstring& odd : {std::wstring(L"\x00e9\xd800\xdfff\xfffe"),
                                  std::wstring(L"%%%\\\\\\"), std::wstring(1023, L'\\')}) {
    for (const Case& c : cases) {
      host.Push(odd);
      host.Push(odd);
      host.Call(c.name);
      std::vector<std::wstring> out = host.PopAll();
      ASSERT_EQ(out.size(), 3 - c.popped) << c.name;
      if (c.word != nullptr) {
        EXPECT_EQ(out[0], c.word) << c.name;
      } else {
        EXPECT_FALSE(out[0].empty());
        for (wchar_t ch : out[0]) {
          EXPECT_LT(ch, 0x80) << c.name;
        }
      }
      if (out.size() == 2) {
        EXPECT_EQ(out[1], odd) << c.name << ": an argument it did not take";
      }
    }
  }
}

}  // namespace
}  // namespace pvx::test
