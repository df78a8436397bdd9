// The scripted system of the native tests.
#include "log/fake_system.h"

#include <cstring>

namespace pvx::log::testing {
namespace {

// Keeps files, pipes, sections and configuration values in memory, so the log devices run without
// the operating system. The handle objects hold little themselves: they write into data owned by
// or shared with FakeSystem, which is why a test can still inspect a file or pipe after the device
// has closed it. Failures are scripted through flags, missing map entries and special names. An
// overlapped file write is completed by the next write, by WaitIdle or by the destructor, so its
// bytes do not appear before then.
class FakeFile final : public ILogFile {
 public:
  explicit FakeFile(std::shared_ptr<FakeFileData> d) : d_(std::move(d)) {}
  ~FakeFile() override { WaitIdle(); }
  uint64_t Size() override { return d_->bytes.size(); }
  bool Write(const uint8_t* data, uint32_t n, uint32_t* error) override {
    ++d_->writes;
    if (d_->fail_writes) {
      *error = 5;
      return false;
    }
    if (!d_->async) {
      d_->bytes.insert(d_->bytes.end(), data, data + n);
      return true;
    }
    // An overlapped write: the bytes are taken when it completes, so a
    // buffer changed in between shows up as different content.
    WaitIdle();
    // The pointer is kept beside a copy of the bytes, so the caller's buffer has to stay alive
    // until the write completes.
    pending_ = data;
    pending_n_ = n;
    snapshot_.assign(data, data + n);
    ++d_->pending;
    return true;
  }
  // Compares the buffer with the copy taken at the start and counts a difference. What is stored
  // is the buffer's present content, as a real overlapped write could pick it up.
  void WaitIdle() override {
    if (!pending_) return;
    if (std::memcmp(pending_, snapshot_.data(), pending_n_) != 0) ++d_->overlapped_refills;
    d_->bytes.insert(d_->bytes.end(), pending_, pending_ + pending_n_);
    pending_ = nullptr;
    --d_->pending;
  }

 private:
  std::shared_ptr<FakeFileData> d_;
  const uint8_t* pending_ = nullptr;
  uint32_t pending_n_ = 0;
  std::vector<uint8_t> snapshot_;
};

// Destroying the handle is what closes the connection; the shared data survives it, so a reconnect
// appends to the same bytes.
class FakePipe final : public ILogPipe {
 public:
  explicit FakePipe(std::shared_ptr<FakePipeData> d) : d_(std::move(d)) {}
  ~FakePipe() override { d_->closed = true; }
  bool Write(const uint8_t* data, uint32_t n) override {
    if (d_->fail_writes) return false;
    d_->bytes.insert(d_->bytes.end(), data, data + n);
    return true;
  }

 private:
  std::shared_ptr<FakePipeData> d_;
};

// Holds plain pointers into FakeSystem, which has to outlive it.
class FakeSection final : public ILogSection {
 public:
  FakeSection(std::vector<uint8_t>* bytes, int* locks, const bool* busy)
      : bytes_(bytes), locks_(locks), busy_(busy) {}
  uint8_t* data() override { return bytes_->data(); }
  // A refused lock is not counted, so section_locks tells how often the mutex was really taken.
  bool Lock() override {
    if (*busy_) return false;
    ++*locks_;
    return true;
  }
  void Unlock() override {}

 private:
  std::vector<uint8_t>* bytes_;
  int* locks_;
  const bool* busy_;
};

}  // namespace

void FakeSystem::SetValue(const std::u16string& name, const std::u16string& text) {
  std::vector<uint8_t> b;
  // The added zero is stored too: "a" becomes the bytes 61 00 00 00.
  for (char16_t c : text + u'\0') {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  values[name] = b;
}

std::u16string FakeSystem::ExpandEnvironment(const std::u16string& text, size_t capacity) {
  std::u16string out = text;
  size_t at = out.find(u"%TEMP%");
  if (at != std::u16string::npos) out.replace(at, 6, u"C:\\temp");
  // One unit of the capacity is left for the terminating zero, so a capacity of 8 gives at most 7
  // characters.
  if (out.size() > capacity - 1) out.resize(capacity - 1);
  return out;
}

ILogFile* FakeSystem::OpenFile(const char16_t* path, bool share_read, bool async, uint32_t* error) {
  std::u16string p = path;
  if (p.empty() || p.find(u"missing\\") != std::u16string::npos) {
    *error = 3;  // the path was not found
    return nullptr;
  }
  // A path opened again gets its earlier data back, so writes continue behind what is there.
  auto& d = files[p];
  if (!d) d = std::make_shared<FakeFileData>();
  d->share_read = share_read;
  d->async = async;
  return new FakeFile(d);
}

ILogPipe* FakeSystem::ConnectPipe(const char16_t* full_name, uint32_t* error) {
  // Noted before the lookup, so that failed attempts count as well.
  connect_attempts.push_back(full_name);
  auto it = listening.find(full_name);
  if (it == listening.end()) {
    *error = 2;
    return nullptr;
  }
  it->second->closed = false;
  return new FakePipe(it->second);
}

ILogSection* FakeSystem::OpenSection(const char16_t* name, uint32_t size, Result* result) {
  if (std::u16string(name).find(u"deny") != std::u16string::npos) {
    *result = 0x80070005;
    return nullptr;
  }
  auto& bytes = sections[name];
  // Fresh memory gets a filler other than zero, which exposes a header that was not written; an
  // existing section keeps its contents.
  if (bytes.size() < size) bytes.resize(size, 0xCC);
  return new FakeSection(&bytes, &section_locks, &section_busy);
}

bool FakeSystem::OpenConfigKey(const char16_t* path, uint32_t* error) {
  key_path = path;
  if (!key_available) {
    *error = 5;
    return false;
  }
  key_open = true;
  return true;
}

// A value longer than the buffer is cut and still answers true, with the number of copied bytes:
// 10 bytes into a capacity of 4 give 4.
bool FakeSystem::ReadConfigValue(const char16_t* name, uint8_t* buffer, uint32_t capacity,
                                 uint32_t* bytes) {
  auto it = values.find(name);
  if (!key_open || it == values.end()) return false;
  uint32_t n = uint32_t(it->second.size()) < capacity ? uint32_t(it->second.size()) : capacity;
  if (n) std::memcpy(buffer, it->second.data(), n);
  *bytes = n;
  return true;
}

// Without the FF FE mark decoding begins at byte 0. An odd last byte is left out.
std::u16string FileText(const FakeFileData& file) {
  std::u16string s;
  size_t start = (file.bytes.size() >= 2 && file.bytes[0] == 0xFF && file.bytes[1] == 0xFE) ? 2 : 0;
  for (size_t i = start; i + 1 < file.bytes.size(); i += 2) {
    s += char16_t(file.bytes[i] | file.bytes[i + 1] << 8);
  }
  return s;
}

}  // namespace pvx::log::testing
