// pvxconf on POSIX systems: the tool's files over open, read, fsync,
// rename and link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/text.h"
#include "pvxconf/pvxconf.h"

namespace pvx::pvxconf {
namespace {

std::string Narrow(const std::u16string& path) { return Utf16ToUtf8(path); }

// Holds the one file being written. CreateNew opens it, Write and Flush need it open, and Close
// gives it up; the destructor closes it if the sequence breaks off in between.
class PosixReplaceSteps final : public IReplaceSteps {
 public:
  ~PosixReplaceSteps() override {
    if (fd_ >= 0) close(fd_);
  }
  uint32_t Seed() override {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Mixes the process id with both halves of the clock count, so processes started together and
    // repeated calls tend to get different seeds.
    return uint32_t(getpid()) * 0x10001u ^ uint32_t(now) ^ uint32_t(uint64_t(now) >> 32);
  }
  Created CreateNew(const std::u16string& path) override {
    // O_EXCL makes an existing name an error instead of opening that file, so nothing already
    // there is overwritten. The mode 0666 is narrowed by the process's umask.
    fd_ = open(Narrow(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return Created::kYes;
    return errno == EEXIST ? Created::kNameTaken : Created::kFailed;
  }
  bool Write(const uint8_t* bytes, size_t size) override {
    // write may take only part of the bytes, so the rest is offered again. An interrupted call is
    // repeated; a result of zero counts as failure, as the loop might otherwise never end.
    while (size > 0) {
      ssize_t n = write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      size -= size_t(n);
    }
    return true;
  }
  bool Flush() override { return fsync(fd_) == 0; }
  bool Close() override {
    int fd = fd_;
    // Forgotten before closing, even if close fails: the system may reuse the number, and a second
    // close from the destructor could hit another file.
    fd_ = -1;
    return close(fd) == 0;
  }
  // Without `replace` a hard link takes the name only if it is free.
  bool Move(const std::u16string& from, const std::u16string& to, bool replace) override {
    // rename swaps the target in one step, so a reader finds either the old file or the new one.
    if (replace) return rename(Narrow(from).c_str(), Narrow(to).c_str()) == 0;
    if (link(Narrow(from).c_str(), Narrow(to).c_str()) != 0) return false;
    // After link both names lead to the same file; dropping the old one completes the move, and
    // the result rests on the link alone.
    unlink(Narrow(from).c_str());
    return true;
  }
  void Remove(const std::u16string& path) override { unlink(Narrow(path).c_str()); }

 private:
  int fd_ = -1;
};

class PosixFiles final : public IToolFiles {
 public:
  Kind KindOf(const std::string& path) override {
    struct stat st;
    // stat follows symbolic links, and any failure counts as missing.
    if (stat(path.c_str(), &st) != 0) return Kind::kMissing;
    if (S_ISREG(st.st_mode)) return Kind::kFile;
    return S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kOther;
  }
  Read Load(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read::kMissing : Read::kFailed;
    Read result = Read::kOk;
    struct stat st;
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      result = Read::kFailed;
    } else if (uint64_t(st.st_size) > limit) {
      result = Read::kTooLarge;
    } else {
      bytes->resize(size_t(st.st_size));
      size_t got = 0;
      while (got < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        // The file ended early or the read failed; the size comparison after the loop turns both
        // into kFailed.
        if (n <= 0) break;
        got += size_t(n);
      }
      if (got != bytes->size()) result = Read::kFailed;
    }
    close(fd);
    return result;
  }
  std::string Join(const std::string& dir, const std::string& name) override {
    // An empty folder yields the bare name, not "/name", which would point to the root.
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
  }
  IReplaceSteps& ReplaceSteps() override { return steps_; }

 private:
  PosixReplaceSteps steps_;
};

}  // namespace
}  // namespace pvx::pvxconf

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pvx::pvxconf::PosixFiles files;
  std::string out, err;
  int status = pvx::pvxconf::RunTool(args, files, &out, &err);
  // Written by length, so a zero byte in the text does not cut it short.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
