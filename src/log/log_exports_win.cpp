// InitLog and WriteLog over the process-wide controller.
#include "log/log_exports_win.h"

#include <cwchar>

#include "base/wide_win.h"
#include "log/controller_instance_win.h"

namespace pvx::log {

void InitLog(frame::Call& call) {
  // First: it also installs the trace the refusal below goes to.
  CLogController* controller = GetLogController();
  // One unit more than a path may have: a path that fills the buffer was
  // longer than it could hold, and a cut path would be another file.
  std::wstring path = call.Pop(frame::kTextCapacity + 1);
  if (path.size() >= size_t(frame::kTextCapacity)) {
    LogTrace(u"日志文件路径过长: ", AsU16(path.c_str()));
    path.clear();  // the file device stays without a file
  }
  // The value is quoted with the quote the path does not hold, so that the
  // path stays whole: a single quote (which folder names may hold) takes
  // double quotes, which no Windows path holds. Other paths keep the
  // single quotes.
  const wchar_t* format = L"enable:true path:'%s'";
  if (path.find(L'\'') != std::wstring::npos && path.find(L'"') == std::wstring::npos) {
    format = L"enable:true path:\"%s\"";
  }
  wchar_t options[292];
  _snwprintf(options, 291, format, path.c_str());
  options[291] = 0;
  controller->Init(u"davozuvadezo");
  controller->AddOutputDevice(u"setuplog", kDeviceFile, AsU16(options));
  controller->AddOutputDevice(u"pipe", kDevicePipe, u"enable:false");
  LogFormat(37, L"setup;", L"log system inited.");
}

void WriteLog(frame::Call& call) {
  int32_t level = call.PopInt();
  std::wstring text = call.Pop(frame::kWideCapacity);
  LogText(level, L"setup;", text.c_str(), text.size());
}

}  // namespace pvx::log
