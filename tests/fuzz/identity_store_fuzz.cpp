// The identity store's file contents. Any sections and entries load as the
// rules say, checked against a reference: entries without '=' or with a
// value other than 32 characters are skipped, the masked MD5 checksum
// (computed here with OpenSSL) is added when missing and clears the store
// when it disagrees. What a store saves loads back unchanged and passes
// its own checksum.
#include <openssl/md5.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "identity/config_store.h"

namespace {

using pvx::guid::StoreSections;
using Raw = std::vector<std::pair<std::string, std::vector<std::string>>>;

class FakeLockHold final : public pvx::guid::StoreLockHold {};

class FakeMemoryFiles final : public pvx::guid::StoreFiles {
 public:
  Raw raw;
  StoreSections saved;
  int replaced = 0;
  // Not elevated: the path checks are not what this target reads.
  bool Elevated() override { return false; }
  std::string UserSid() override { return {}; }
  std::unique_ptr<pvx::guid::PathHold> Inspect(const std::u16string&,
                                               pvx::guid::PathFacts*) override {
    return nullptr;
  }
  bool MakeDirectory(const std::u16string&) override { return true; }
  pvx::guid::PathKind Kind(const std::u16string&) override { return pvx::guid::PathKind::kFile; }
  std::unique_ptr<pvx::guid::StoreLockHold> Lock(const std::u16string&) override {
    return std::make_unique<FakeLockHold>();
  }
  Raw ReadRaw(const std::u16string&) override { return raw; }
  bool MakeParentDirectories(const std::u16string&) override { return true; }
  bool Replace(const std::u16string&, const StoreSections& sections) override {
    saved = sections;
    ++replaced;
    return true;
  }
};

std::string Md5Masked(const StoreSections& sections) {
  std::string all;
  for (const auto& [name, entries] : sections) {
    for (const auto& [key, value] : entries) {
      if (key != "config15") all += value;
    }
  }
  if (all.empty()) return {};
  for (size_t i = 0; i < all.size(); ++i) all[i] ^= char(pvx::guid::kStoreChecksumMask[i % 16]);
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char*>(all.data()), all.size(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) hex += {kHex[b >> 4], kHex[b & 15]};
  return hex;
}

// Sections from the input: "[name]" lines start one, other lines are its
// raw entries. Values of 32 characters are made likely.
Raw ParseRaw(const uint8_t* data, size_t size) {
  Raw raw;
  std::string line;
  auto flush = [&] {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      raw.emplace_back(line.substr(1, line.size() - 2), std::vector<std::string>());
    } else {
      if (raw.empty()) raw.emplace_back("config4", std::vector<std::string>());
      // '#' stands for a run of 31 characters so that whole values are common.
      std::string entry;
      for (char c : line) {
        if (c == '#') {
          entry += std::string(31, 'a');
        } else {
          entry.push_back(c);
        }
      }
      raw.back().second.push_back(entry);
    }
    line.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      flush();
    } else {
      line.push_back(char(data[i]));
    }
  }
  flush();
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeMemoryFiles files;
  files.raw = ParseRaw(data, size);
  // A correct checksum now and then, so that the kept path is reached.
  bool stamp = size > 0 && (data[0] & 1);

  StoreSections want;
  for (const auto& [name, entries] : files.raw) {
    for (const std::string& entry : entries) {
      size_t eq = entry.find('=');
      if (eq == std::string::npos || entry.size() - eq - 1 != 32) continue;
      want[name][entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  if (stamp) {
    std::string sum = Md5Masked(want);
    if (!sum.empty()) {
      files.raw.emplace_back("config4", std::vector<std::string>{"config15=" + sum});
      want["config4"]["config15"] = sum;
    }
  }
  std::string sum = Md5Masked(want);
  if (!sum.empty()) {
    auto& stored = want["config4"]["config15"];
    if (stored.empty()) {
      stored = sum;
    } else if (stored != sum) {
      want.clear();
    }
  }
  if (want.count("config4") && want["config4"].empty()) want.erase("config4");

  pvx::guid::ConfigStore store(files);
  if (!store.Open({u"C:\\ProgramData", u"\\Zorvi\\Common\\I18N\\conf.db"})) abort();
  // Sections the file named but that kept no entry are not part of it.
  StoreSections got = store.sections();
  for (auto it = got.begin(); it != got.end();)
    it = it->second.empty() ? got.erase(it) : std::next(it);
  if (got != want) abort();
  if (pvx::guid::StoreChecksum(store.sections()) != Md5Masked(store.sections())) abort();

  // Save, load what was saved: the same sections, and the checksum holds.
  store.Write("config1", "a", std::string(32, 'z'));
  if (!store.Save() || files.replaced != 1) abort();
  FakeMemoryFiles again;
  for (const auto& [name, entries] : files.saved) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : entries) lines.push_back(key + "=" + value);
    again.raw.emplace_back(name, lines);
  }
  pvx::guid::ConfigStore reloaded(again);
  if (!reloaded.Open({u"C:", u"\\conf.db"}) || reloaded.sections() != files.saved) abort();
  if (reloaded.Read("config4", "config15") != Md5Masked(files.saved)) abort();
  return 0;
}
