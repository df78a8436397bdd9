// The decisions of the shell exports that need no system: which start-up
// entries belong to the browser, how a retargeted shortcut's icon follows
// it, which platform versions get which pin verb, and the icon-size toggle
// that makes the desktop rebuild its icons (over the IconSizeStore seam).
//
// Error convention: plain results; nothing here fails or throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::shell {

// The application user model id the browser's windows and jump list use.
inline constexpr char16_t kBrowserAppId[] = u"ZorviFlarnUserAPPModalID";

// A start-up command belongs to the browser when its first "Flarn" (exact
// case) starts at index 1 or later; data that begins with it does not.
bool IsBrowserAutoRunData(std::u16string_view data);

// The text of a start-up value's data up to its first zero, bounded by the
// bytes the registry returned (data need not be terminated).
std::u16string_view AutoRunDataText(const char16_t* data, size_t bytes);

// Shortcut targets compare over the whole text folding only A-Z.
bool TargetEquals(std::u16string_view raw_target, std::u16string_view path);

// The retargeting exports leave every shortcut alone when a path they
// compare with or retarget to is empty: an empty path would select every
// shortcut without a file-system target.
bool ShortcutPathUsable(std::u16string_view path);

// The new program's directory: up to and including its last '\'.
std::u16string_view DirectoryOf(std::u16string_view path);

// The icon location a retargeted shortcut gets: when the old location ends
// in exactly "ico", the new directory followed by the old file name;
// nullopt (keep the icon) otherwise.
std::optional<std::u16string> RetargetedIconLocation(std::u16string_view location,
                                                     std::u16string_view new_path);

// Platform major.minor version.
struct PlatformVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
};
bool IsVersion60Or61(PlatformVersion v);
bool IsVersion62OrLater(PlatformVersion v);

// The four pin exports: the verb each invokes and the version test it needs.
enum class PinVersionTest { k60OrLater, k60Or61 };
struct PinAction {
  const char16_t* verb;
  PinVersionTest test;
};
inline constexpr PinAction kPinToTaskBar{u"taskbarpin", PinVersionTest::k60OrLater};
inline constexpr PinAction kUnpinFromTaskBar{u"taskbarunpin", PinVersionTest::k60OrLater};
inline constexpr PinAction kPinToStartMenu{u"startpin", PinVersionTest::k60Or61};
inline constexpr PinAction kUnpinFromStartMenu{u"startunpin", PinVersionTest::k60Or61};

// The shell takes paths of fewer than 260 units for its verbs; a longer
// one cannot name a file the shell could pin, and would overrun the
// shell's own path buffers, so it is not handed over.
bool PinPathUsable(std::u16string_view path);

// The per-user "Shell Icon Size" value as the icon refresh uses it: read
// and written as 8-bit text under HKCU's WindowMetrics key.
class IconSizeStore {
 public:
  virtual ~IconSizeStore() = default;
  // Opens for reading, reads at most 256 bytes and closes; false when the
  // key does not open or the value cannot be read.
  virtual bool Read(std::string* text) = 0;
  // Opens the key for writing; false when it does not open.
  virtual bool OpenForWrite() = 0;
  // Sets the value (a string of `text`'s characters) in the open key.
  virtual bool Set(const std::string& text) = 0;
  virtual void Close() = 0;
  // Tells every top-level window the settings changed, waiting a bounded
  // time for each.
  virtual void BroadcastSettingChange() = 0;
};

// The number in an icon-size text (leading blanks, a sign, then digits);
// nullopt when the text holds no number.
std::optional<int32_t> ParseIconSize(std::string_view text);

// Sets the icon size one pixel smaller, broadcasts, sets it back and
// broadcasts again. A missing value, or one that is not a number, is left
// untouched and nothing is broadcast.
void ToggleIconSize(IconSizeStore& store);

}  // namespace pvx::shell
