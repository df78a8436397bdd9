// Channel identity exports: argument order and result words over the
// version resource and registry reads of channel_platform_win.
#include "config/channel_exports_win.h"

#include "config/channel_platform_win.h"
#include "config/config_cipher.h"

namespace pvx::config {

void GetMainTn(frame::Call& call) { call.Push(ReadChannelName()); }

void GetChannelName(frame::Call& call) { call.Push(ReadChannelName()); }

void GetTn(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  std::u16string tn = ReadChannelName();
  call.Push(tn);
  call.Push(tn.empty() ? std::u16string() : EncryptString(tn));
}

void GetOriginalTn(frame::Call& call) {
  std::u16string enciphered = call.stack().Pop(frame::kTextCapacity);
  call.Push(DecryptString(enciphered));
}

void IsHaveTn(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  call.Push(u"");
  call.Push(u"");
  call.Push(u"false");
}

void ConvertTnIfNeed(frame::Call& call) {
  call.stack().Pop(frame::kTextCapacity);
  call.stack().Pop(frame::kTextCapacity);
  call.Push(u"");
  call.Push(ReadChannelName());
  call.Push(u"");
}

void GetPreInstMainTn(frame::Call& call) {
  std::u16string main;
  ReadPreInstalledMainTn(&main);
  call.Push(main);
}

}  // namespace pvx::config
