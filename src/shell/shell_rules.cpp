// Start-up entry, shortcut, version and icon-size rules of the shell
// exports, free of the system so that they are tested natively.
#include "shell/shell_rules.h"

#include "base/text.h"

namespace pvx::shell {

bool IsBrowserAutoRunData(std::u16string_view data) {
  size_t at = data.find(u"Flarn");
  return at != std::u16string_view::npos && at >= 1;
}

std::u16string_view AutoRunDataText(const char16_t* data, size_t bytes) {
  return UpToZero(data, bytes / sizeof(char16_t));
}

bool TargetEquals(std::u16string_view raw_target, std::u16string_view path) {
  return EqualsFoldAZ(raw_target, path);
}

bool ShortcutPathUsable(std::u16string_view path) { return !path.empty(); }

std::u16string_view DirectoryOf(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
}

std::optional<std::u16string> RetargetedIconLocation(std::u16string_view location,
                                                     std::u16string_view new_path) {
  if (location.size() < 3 || location.substr(location.size() - 3) != u"ico") return std::nullopt;
  size_t slash = location.rfind(u'\\');
  std::u16string_view name =
      slash == std::u16string_view::npos ? location : location.substr(slash + 1);
  std::u16string result(DirectoryOf(new_path));
  result += name;
  return result;
}

bool IsVersion60Or61(PlatformVersion v) { return v.major == 6 && (v.minor == 0 || v.minor == 1); }

bool IsVersion62OrLater(PlatformVersion v) { return (v.major == 6 && v.minor >= 2) || v.major > 6; }

bool PinPathUsable(std::u16string_view path) { return path.size() < 260; }

std::optional<int32_t> ParseIconSize(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return std::nullopt;  // no icon is that large
  }
  return int32_t(negative ? -value : value);
}

void ToggleIconSize(IconSizeStore& store) {
  std::string text;
  if (!store.Read(&text)) return;
  // A value that holds no number cannot be put back as it was, so it is
  // not toggled at all.
  std::optional<int32_t> size = ParseIconSize(text);
  if (!size) return;

  if (!store.OpenForWrite()) return;
  bool set = store.Set(std::to_string(int64_t(*size) - 1));
  store.Close();
  if (!set) return;
  store.BroadcastSettingChange();

  // Putting the user's size back matters more: each step gets a second try.
  if (!store.OpenForWrite() && !store.OpenForWrite()) return;
  std::string back = std::to_string(*size);
  if (!store.Set(back)) store.Set(back);
  store.Close();
  store.BroadcastSettingChange();
}

}  // namespace pvx::shell
