// pvxconf on Windows: wide arguments, the tool's files over CreateFileW
// and ReadFile, and the replacement steps of the config library.
#include <windows.h>

#include <cstdio>

#include "base/file_replace_win.h"
#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "pvxconf/pvxconf.h"

namespace pvx::pvxconf {
namespace {

std::wstring Wide(const std::string& path) { return ToWide(Utf8ToUtf16Lenient(path)); }

class WinFiles final : public IToolFiles {
 public:
  Kind KindOf(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // Any failure to read the attributes counts as missing, not only an absent file.
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kFolder : Kind::kFile;
  }
  Read Load(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) override {
    // Other programs may read the file meanwhile but not open it for writing, so the size taken
    // below still holds during the read.
    ScopedFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::kMissing
                                                                            : Read::kFailed;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return Read::kFailed;
    // Checked before the buffer grows, so a huge file costs no memory. ReadFile takes a 32-bit
    // count, so the limit has to stay below 4 GiB.
    if (uint64_t(size.QuadPart) > limit) return Read::kTooLarge;
    bytes->resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file needs no read and is a success; for others a short read counts as failure.
    if (!bytes->empty() &&
        (!::ReadFile(file.get(), bytes->data(), DWORD(bytes->size()), &read, nullptr) ||
         read != bytes->size()))
      return Read::kFailed;
    return Read::kOk;
  }
  std::string Join(const std::string& dir, const std::string& name) override {
    // Windows accepts both separators, so a folder ending in either gets no second one.
    return dir.empty() || dir.back() == '\\' || dir.back() == '/' ? dir + name : dir + "\\" + name;
  }
  IReplaceSteps& ReplaceSteps() override { return steps_; }

 private:
  WinReplaceSteps steps_;
};

}  // namespace
}  // namespace pvx::pvxconf

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  // Arguments become UTF-8 here and are widened again only at the file calls, so RunTool works on
  // one encoding throughout.
  for (int i = 1; i < argc; ++i) args.push_back(pvx::Utf16ToUtf8(pvx::AsU16(argv[i])));
  pvx::pvxconf::WinFiles files;
  std::string out, err;
  int status = pvx::pvxconf::RunTool(args, files, &out, &err);
  // The texts are UTF-8: a console shows them as such while they are
  // written, and keeps its own code page afterwards.
  UINT console = GetConsoleOutputCP();
  // Zero means there is no console, for instance when the process was started detached; then
  // nothing is changed or restored.
  if (console) SetConsoleOutputCP(CP_UTF8);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  // Both streams may still hold text in their buffers. It has to reach the console before the old
  // code page returns, or it would be shown in the wrong encoding.
  std::fflush(stdout);
  std::fflush(stderr);
  if (console) SetConsoleOutputCP(console);
  return status;
}
