// The debug-output buffer protocol: the reader signals DBWIN_BUFFER_READY,
// a writer fills DBWIN_BUFFER (process id, then the text) and signals
// DBWIN_DATA_READY.
#include "debug_capture.h"

namespace pvx::test {

DebugCapture::DebugCapture() {
  mutex_.reset(CreateMutexW(nullptr, FALSE, L"DBWinMutex"));
  buffer_ready_.reset(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY"));
  data_ready_.reset(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY"));
  section_.reset(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER"));
  if (!buffer_ready_ || !data_ready_ || !section_) return;
  view_.reset(MapViewOfFile(section_.get(), FILE_MAP_READ, 0, 0, 4096));
  if (!view_) return;
  ready_ = true;
  reader_ = std::thread([this] {
    SetEvent(buffer_ready_.get());
    while (!stop_) {
      if (WaitForSingleObject(data_ready_.get(), 20) != WAIT_OBJECT_0) continue;
      const char* text = static_cast<const char*>(view_.get()) + sizeof(DWORD);
      {
        std::lock_guard<std::mutex> hold(lock_);
        texts_.emplace_back(text, strnlen(text, 4096 - sizeof(DWORD)));
      }
      SetEvent(buffer_ready_.get());
    }
  });
}

DebugCapture::~DebugCapture() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

std::vector<std::string> DebugCapture::Texts() {
  std::lock_guard<std::mutex> hold(lock_);
  return texts_;
}

}  // namespace pvx::test
