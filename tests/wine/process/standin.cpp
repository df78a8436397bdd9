// Starting the stand-in and reading its record.
#include "standin.h"

#include "base/unique_win.h"
#include "plugin_host.h"

namespace pvx::test {

std::wstring StandinPath() { return TestDataPath(L"pvx_fake_browser.exe"); }

// Process id and counter keep paths apart between test processes and between calls with one tag.
// Deleting any leftover matters because process ids are reused, and an old "ready" line would end
// a wait too early.
std::wstring FreshRecordPath(const std::wstring& tag) {
  static int counter = 0;
  std::wstring path = TestDataPath(L"record_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                                   tag + L"_" + std::to_wstring(++counter) + L".txt");
  DeleteFileW(path.c_str());
  return path;
}

std::vector<std::wstring> ReadRecord(const std::wstring& path) {
  std::vector<std::wstring> lines;
  ScopedFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return lines;
  std::string bytes;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f.get(), buf, sizeof(buf), &n, nullptr) && n > 0) bytes.append(buf, n);
  f.reset();
  size_t start = 0;
  for (size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = bytes.substr(start, nl - start);
    int w = MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0);
    std::wstring wide(size_t(w), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), w);
    lines.push_back(wide);
  }
  return lines;
}

Standin::Standin(const std::wstring& options, const std::wstring& exe)
    : record_(FreshRecordPath(L"standin")) {
  // A program that fails to start leaves ready_ false without the five-second wait.
  process_ = std::make_unique<ChildProcess>(exe, L"--record=\"" + record_ + L"\" " + options);
  ready_ = process_->started() && WaitForLine(L"ready", 5000);
}

// The record is read before the clock is checked, so 0 ms still looks once.
bool Standin::WaitForLine(const std::wstring& line, DWORD ms) const {
  DWORD start = GetTickCount();
  for (;;) {
    for (const auto& l : Lines())
      if (l == line) return true;
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
}

bool Standin::HasLineStarting(const std::wstring& prefix) const {
  for (const auto& l : Lines())
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The first match wins: for kind "progress", the line "window progress 1234" gives handle 1234.
// Text after the prefix must start with a decimal number, or std::stoull throws.
HWND Standin::Window(const std::wstring& kind) const {
  std::wstring prefix = L"window " + kind + L" ";
  for (const auto& l : Lines())
    if (l.rfind(prefix, 0) == 0)
      return reinterpret_cast<HWND>(uintptr_t(std::stoull(l.substr(prefix.size()))));
  return nullptr;
}

}  // namespace pvx::test
