// DeleteOldFlarnAutoRun on the real per-user Run key. The key's values are
// saved first and put back afterwards, so the test holds the Run key lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/unique_win.h"
#include "key_open_recorder.h"
#include "plugin_host.h"
#include "shell_state_lock.h"

namespace pvx::test {
namespace {

constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct Value {
  DWORD type;
  std::string bytes;
};
using Values = std::map<std::wstring, Value>;

// Enumerates by index until the call fails, which is how the end of the list shows. Type and raw
// bytes are kept so that a value can be written back exactly and compared byte for byte.
Values ReadAll(HKEY key) {
  Values all;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    // Set anew on each pass because the call overwrites it: in goes the buffer's room with the
    // zero, out comes the name's length without it.
    DWORD name_units = 16384;
    BYTE data[8192];
    DWORD bytes = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &name_units, nullptr, &type, data, &bytes) != ERROR_SUCCESS)
      break;
    all[std::wstring(name, name_units)] = {type, std::string(reinterpret_cast<char*>(data), bytes)};
  }
  return all;
}

// Works from a finished snapshot, because deleting during the enumeration would shift the indexes
// of the values still to come.
void Clear(HKEY key) {
  for (const auto& [name, value] : ReadAll(key)) RegDeleteValueW(key, name.c_str());
}

// Stores the bytes as given, so a string can go in without its zero. A failed assertion leaves
// only this helper; the caller goes on.
void Write(HKEY key, const std::wstring& name, DWORD type, const std::string& bytes) {
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           DWORD(bytes.size())),
            ERROR_SUCCESS);
}

// UTF-16 bytes of a text, with its terminating zero unless told otherwise.
std::string Utf16(const std::wstring& text, bool terminated = true) {
  // c_str() has a zero after the text, so one more unit may be read: xFlarn gives 14 bytes, or 12
  // when unterminated.
  std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                    (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
  return bytes;
}

class AutoRunTest : public ::testing::Test {
 protected:
  ShellStateLock lock_;  // taken before SetUp, given back after TearDown
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key_.put(), nullptr),
              ERROR_SUCCESS);
    saved_ = ReadAll(key_.get());
    Clear(key_.get());
  }
  void TearDown() override {
    Clear(key_.get());
    for (const auto& [name, value] : saved_) Write(key_.get(), name, value.type, value.bytes);
  }
  ScopedRegKey key_;
  Values saved_;
};

TEST_F(AutoRunTest, DeletesOnlyValuesWhoseDataHasFlarnAfterTheStart) {
  const std::wstring long_name(300, L'n');
  const std::wstring longest_name = L"pvx " + std::wstring(255, L'm');      // 259 units fit
  const std::wstring full_data = L"C:\\Flarn\\" + std::wstring(250, L'd');  // 259 units + zero
  const std::wstring over_data = L"C:\\Flarn\\" + std::wstring(251, L'd');  // 521 bytes and more
  struct Case {
    std::wstring name;
    DWORD type;
    std::string data;
    bool deleted;
  };
  const Case cases[] = {
      {L"pvx quoted", REG_SZ, Utf16(L"\"C:\\Program Files\\Flarn\\Flarn.exe\" --autorun"), true},
      {L"pvx next to quoted", REG_SZ, Utf16(L"C:\\Flarn\\zvtray.exe /background"), true},
      {L"pvx begins", REG_SZ, Utf16(L"Flarn.exe --from C:\\Flarn"), false},
      {L"pvx lower", REG_SZ, Utf16(L"C:\\flarn\\flarn.exe"), false},
      {L"pvx upper", REG_SZ, Utf16(L"C:\\FLARN\\FLARN.EXE"), false},
      {L"Flarn", REG_SZ, Utf16(L"C:\\Other\\other.exe"), false},
      {L"pvx expand", REG_EXPAND_SZ, Utf16(L"%ProgramFiles%\\Flarn\\Flarn.exe"), true},
      {L"pvx unterminated", REG_SZ, Utf16(L"xFlarn", false), true},
      {L"pvx multi", REG_MULTI_SZ, Utf16(std::wstring(L"a\0C:\\Flarn\\f.exe\0", 17)), false},
      {L"pvx dword", REG_DWORD, std::string("\x05\0\0\0", 4), false},
      {L"pvx binary", REG_BINARY, std::string("\x01\x02\x03", 3), false},
      // The data is read as text whatever its type.
      {L"pvx binary text", REG_BINARY, Utf16(L"xFlarn", false), true},
      {L"pvx qword", REG_QWORD, std::string("Flarn\0\0\0", 8), false},
      {L"pvx empty", REG_SZ, std::string(), false},
      {L"", REG_SZ, Utf16(L"\"C:\\Flarn\\Flarn.exe\""), true},  // the key's default value
      {long_name, REG_SZ, Utf16(L"C:\\Flarn\\Flarn.exe"), false},
      {longest_name, REG_SZ, Utf16(L"C:\\Flarn\\Flarn.exe"), true},
      {L"pvx full data", REG_SZ, Utf16(full_data), true},
      {L"pvx over data", REG_SZ, Utf16(over_data), false},
  };
  for (const Case& c : cases) Write(key_.get(), c.name, c.type, c.data);
  ASSERT_EQ(ReadAll(key_.get()).size(), std::size(cases));

  PluginHost host;
  EXPECT_EQ(host.Run("DeleteOldFlarnAutoRun", {}), std::vector<std::wstring>{});

  Values after = ReadAll(key_.get());
  for (const Case& c : cases) {
    auto found = after.find(c.name);
    EXPECT_EQ(found == after.end(), c.deleted) << std::string(c.name.begin(), c.name.end());
    if (found != after.end()) {
      EXPECT_EQ(found->second.bytes, c.data);
    }
  }
}

TEST_F(AutoRunTest, AnEmptyRunKeyAndArgumentsLeftForTheScriptStayAsTheyAre) {
  PluginHost host;
  EXPECT_EQ(host.Run("DeleteOldFlarnAutoRun", {L"stays on the stack"}),
            std::vector<std::wstring>{L"stays on the stack"});
  EXPECT_TRUE(ReadAll(key_.get()).empty());
}

TEST_F(AutoRunTest, TheRunKeyIsOpenedOnlyToReadAndDeleteValues) {
  Write(key_.get(), L"Old", REG_SZ, Utf16(L"\"C:\\Apps\\Flarn\\Flarn.exe\" --autorun"));
  Write(key_.get(), L"Other", REG_SZ, Utf16(L"C:\\Tools\\tool.exe"));
  PluginHost host;
  KeyOpenRecorder recorder(host.module());
  EXPECT_EQ(host.Run("DeleteOldFlarnAutoRun", {}), std::vector<std::wstring>{});
  std::vector<KeyOpen> opens = recorder.Take();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].root, HKEY_CURRENT_USER);
  EXPECT_EQ(opens[0].subkey, kRun);
  EXPECT_EQ(opens[0].rights, REGSAM(KEY_QUERY_VALUE | KEY_SET_VALUE));
  // Those rights are enough for the whole walk: the browser's entry went.
  Values left = ReadAll(key_.get());
  EXPECT_EQ(left.count(L"Old"), 0u);
  EXPECT_EQ(left.count(L"Other"), 1u);
}

}  // namespace
}  // namespace pvx::test
