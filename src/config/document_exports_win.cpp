// GetDefaultDatas and LoadXmlConfitItem over the configuration files.
#include "config/document_exports_win.h"

#include "base/ansi_win.h"
#include "base/wide_win.h"
#include "config/config_files_win.h"

namespace pvx::config {

void GetDefaultDatas(frame::Call& call) {
  std::wstring plain = call.Pop(frame::kTextCapacity);
  std::wstring directory = call.Pop(frame::kTextCapacity);
  CBrowserConfig config;
  LoadPlainConfig(plain, &config);
  // An empty directory would name "\browserconfig", at the root of the
  // current drive, which no installer means: nothing is written then.
  if (!directory.empty())
    SaveEncryptedConfig(directory + L"\\" + ToWide(kBrowserDocumentName), config);
  call.Push(PercentDecode(config.Check2.field4, &AnsiToU16));
  call.Push(PercentDecode(config.Check1.field4, &AnsiToU16));
  call.Push(config.Check2.field1);
  call.Push(config.Check2.field2);
  call.Push(config.Check1.field1);
  call.Push(config.Check1.field2);
  call.Push(config.SetDefault ? u"1" : u"0");
  call.Push(config.AutoStart ? u"1" : u"0");
}

void LoadXmlConfitItem(frame::Call& call) {
  std::wstring path = call.Pop(frame::kTextCapacity);
  std::u16string element_path = ToU16(call.Pop(frame::kTextCapacity));
  std::u16string text;
  LoadXmlItem(path, element_path, &text);
  call.Push(text);
}

}  // namespace pvx::config
