// The desktop-user start of BehaveStartBrowser.
#include "process/launch_rules.h"

#include "base/number.h"
#include "base/text.h"
#include "process/process_rules.h"

namespace pvx::process {

bool StartAsDesktopUser(ProcessPlatform& processes, DesktopShell& shell, std::u16string_view file,
                        std::u16string_view parameters) {
  std::u16string note = u"BehaveStartBrowser: started nothing: ";
  DesktopContext context = ReadDesktopContext(processes);
  if (context != DesktopContext::kDesktopUser) {
    // The shell this account reaches is not the desktop user's: a browser
    // started there would run as the installer's account, or not at all.
    note += DesktopContextReason(context);
    processes.Note(note);
    return false;
  }
  int32_t status = shell.Execute(file, parameters);
  if (status == 0) return true;
  std::string hex = "0x";
  AppendHex(&hex, uint32_t(status), 8);
  note += u"the desktop shell did not take the request (";
  note += AsciiToUtf16(hex);
  note += u")";
  processes.Note(note);
  return false;
}

}  // namespace pvx::process
