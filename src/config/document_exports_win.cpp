// GetDefaultDatas and LoadXmlConfitItem over the configuration files.
#include "config/document_exports_win.h"

#include "base/wide_win.h"
#include "config/config_files_win.h"

namespace pvx::config {

void GetDefaultDatas(frame::Call& call) {
  std::wstring plain = call.Pop(frame::kTextCapacity);
  std::wstring directory = call.Pop(frame::kTextCapacity);
  for (const std::u16string& value : WriteBrowserDefaults(plain, directory)) call.Push(value);
}

void LoadXmlConfitItem(frame::Call& call) {
  std::wstring path = call.Pop(frame::kTextCapacity);
  std::u16string element_path = ToU16(call.Pop(frame::kTextCapacity));
  std::u16string text;
  LoadXmlItem(path, element_path, &text);
  call.Push(text);
}

}  // namespace pvx::config
