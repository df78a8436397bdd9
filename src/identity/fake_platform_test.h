// Canned system replies for the identity library's native tests: devices
// answering control codes with prepared buffers, a registry tree, adapter
// lists, volumes and CPUID leaves. Every request is recorded so tests can
// check what was asked, with which rights.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "identity/platform.h"

namespace pvx::guid::testing {

class FakeCpu : public Cpu {
 public:
  std::map<uint32_t, std::array<uint32_t, 4>> leaves;
  uint32_t fault_leaf = 0xFFFFFFFF;  // this leaf throws, as a hardware fault would
  bool Cpuid(uint32_t leaf, uint32_t, uint32_t regs[4]) override {
    if (leaf == fault_leaf) throw std::runtime_error("fault");
    auto it = leaves.find(leaf);
    for (int i = 0; i < 4; ++i) regs[i] = it == leaves.end() ? 0 : it->second[size_t(i)];
    return true;
  }
};

// One control code's answer: the BOOL result and the bytes copied to the
// output buffer (cut to its capacity).
struct Reply {
  int result = 1;
  std::vector<uint8_t> bytes;
};

struct Request {
  std::u16string path;
  uint32_t code;
  std::vector<uint8_t> in;
  uint32_t out_size;
};

struct OpenRecord {
  std::u16string path;
  uint32_t access, share;
};

class FakeDeviceIo : public DeviceIo {
 public:
  // path -> code -> reply; a path missing here cannot be opened, a code
  // missing fails.
  std::map<std::u16string, std::map<uint32_t, Reply>> devices;
  // path -> code -> a reply made from the request (checked before devices).
  std::map<std::u16string, std::map<uint32_t, std::function<Reply(const std::vector<uint8_t>&)>>>
      responders;
  // Throws on the first control code sent to a path beginning with this.
  std::u16string fault_prefix;
  std::vector<OpenRecord> opens;
  std::vector<Request> requests;

  std::unique_ptr<Device> Open(const std::u16string& path, uint32_t access,
                               uint32_t share) override {
    opens.push_back({path, access, share});
    auto it = devices.find(path);
    if (it == devices.end()) return nullptr;
    return std::make_unique<Dev>(this, path);
  }

  bool Opened(const std::u16string& path) const {
    for (const OpenRecord& o : opens)
      if (o.path == path) return true;
    return false;
  }

 private:
  struct Dev : Device {
    Dev(FakeDeviceIo* io, std::u16string path) : io(io), path(std::move(path)) {}
    int Control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                uint32_t* returned) override {
      if (!io->fault_prefix.empty() && path.rfind(io->fault_prefix, 0) == 0) {
        throw std::runtime_error("device fault");
      }
      const uint8_t* p = static_cast<const uint8_t*>(in);
      io->requests.push_back(
          {path, code, std::vector<uint8_t>(p, p + (p ? in_size : 0)), out_size});
      Reply reply;
      auto r = io->responders[path].find(code);
      if (r != io->responders[path].end()) {
        reply = r->second(io->requests.back().in);
      } else {
        auto& replies = io->devices[path];
        auto it = replies.find(code);
        if (it == replies.end()) return 0;
        reply = it->second;
      }
      size_t n = std::min<size_t>(reply.bytes.size(), out_size);
      if (n) std::memcpy(out, reply.bytes.data(), n);
      *returned = uint32_t(n);
      return reply.result;
    }
    FakeDeviceIo* io;
    std::u16string path;
  };
};

class FakeRegistry : public Registry {
 public:
  struct Key {
    std::vector<std::u16string> subkeys;
    std::vector<RegValue> values;
  };
  std::map<std::u16string, Key> keys;

  static RegValue Text(const std::u16string& name, const std::u16string& text) {
    RegValue v{name, kRegSz, {}};
    for (char16_t c : text) {
      v.data.push_back(uint8_t(c));
      v.data.push_back(uint8_t(c >> 8));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
  }
  static RegValue Dword(const std::u16string& name, uint32_t value) {
    return RegValue{
        name,
        kRegDword,
        {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
  }
  // Adds a subkey with its values below an existing or new parent.
  void Add(const std::u16string& parent, const std::u16string& name, std::vector<RegValue> values) {
    keys[parent].subkeys.push_back(name);
    keys[parent + u"\\" + name].values = std::move(values);
  }

  bool SubKeys(const std::u16string& key, std::vector<std::u16string>* names) override {
    auto it = keys.find(key);
    if (it == keys.end()) return false;
    *names = it->second.subkeys;
    return true;
  }
  bool Values(const std::u16string& key, std::vector<RegValue>* values) override {
    auto it = keys.find(key);
    if (it == keys.end()) return false;
    *values = it->second.values;
    return true;
  }
  bool ReadText(const std::u16string& key, const std::u16string& name,
                std::u16string* value) override {
    const RegValue* v = Find(key, name, kRegSz);
    if (!v) return false;
    value->clear();
    for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
      char16_t c = char16_t(v->data[i] | v->data[i + 1] << 8);
      if (!c) break;
      value->push_back(c);
    }
    return true;
  }
  bool ReadDword(const std::u16string& key, const std::u16string& name, uint32_t* value) override {
    const RegValue* v = Find(key, name, kRegDword);
    if (!v) return false;
    *value = uint32_t(v->data[0] | v->data[1] << 8 | v->data[2] << 16 | uint32_t(v->data[3]) << 24);
    return true;
  }

 private:
  const RegValue* Find(const std::u16string& key, const std::u16string& name, uint32_t type) {
    auto it = keys.find(key);
    if (it == keys.end()) return nullptr;
    for (const RegValue& v : it->second.values)
      if (v.name == name && v.type == type) return &v;  // the system folds case; tests need not
    return nullptr;
  }
};

class FakeAdapters : public Adapters {
 public:
  bool info_ok = true, addresses_ok = true;
  std::vector<RawAdapter> info, addresses;
  bool InfoList(std::vector<RawAdapter>* out) override {
    if (info_ok) *out = info;
    return info_ok;
  }
  bool AddressList(std::vector<RawAdapter>* out) override {
    if (addresses_ok) *out = addresses;
    return addresses_ok;
  }
};

class FakeVolumes : public Volumes {
 public:
  std::map<std::string, uint32_t> serials;
  std::vector<std::string> asked;
  bool Serial(const std::string& root, uint32_t* serial) override {
    asked.push_back(root);
    auto it = serials.find(root);
    if (it == serials.end()) return false;
    *serial = it->second;
    return true;
  }
};

// 512 bytes of IDENTIFY data with texts laid out as drives report them:
// two characters per word, the first in the high byte.
class IdentifyData {
 public:
  IdentifyData() : bytes_(512, 0) {}
  IdentifyData& Word(int word, uint16_t value) {
    bytes_[size_t(word) * 2] = uint8_t(value);
    bytes_[size_t(word) * 2 + 1] = uint8_t(value >> 8);
    return *this;
  }
  // Puts `text` into words first..last, padded with `pad`.
  IdentifyData& Text(int first, int last, const std::string& text, char pad = ' ') {
    std::string t = text;
    t.resize(size_t(last - first + 1) * 2, pad);
    for (int w = first; w <= last; ++w) {
      size_t i = size_t(w - first) * 2;
      Word(w, uint16_t(uint8_t(t[i]) << 8 | uint8_t(t[i + 1])));
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline void PutU32(std::vector<uint8_t>* b, size_t offset, uint32_t v) {
  if (b->size() < offset + 4) b->resize(offset + 4, 0);
  for (int i = 0; i < 4; ++i) (*b)[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

inline void PutText(std::vector<uint8_t>* b, size_t offset, const std::string& text) {
  if (b->size() < offset + text.size() + 1) b->resize(offset + text.size() + 1, 0);
  std::memcpy(b->data() + offset, text.data(), text.size());
  (*b)[offset + text.size()] = 0;
}

// A STORAGE_DEVICE_DESCRIPTOR with the texts after the fixed part.
inline std::vector<uint8_t> Descriptor(const std::string& vendor, const std::string& product,
                                       const std::string& revision, const std::string& serial,
                                       uint32_t bus_type = 11) {
  std::vector<uint8_t> b(40, 0);
  size_t at = 40;
  auto place = [&](size_t field, const std::string& text) {
    if (text.empty()) return;
    PutU32(&b, field, uint32_t(at));
    PutText(&b, at, text);
    at += text.size() + 1;
  };
  place(12, vendor);
  place(16, product);
  place(20, revision);
  place(24, serial);
  PutU32(&b, 28, bus_type);
  PutU32(&b, 4, uint32_t(b.size()));
  return b;
}

// A DISK_GEOMETRY with the media type.
inline std::vector<uint8_t> Geometry(int32_t media_type) {
  std::vector<uint8_t> b(24, 0);
  PutU32(&b, 8, uint32_t(media_type));
  return b;
}

// A GETVERSIONINPARAMS with the device map.
inline std::vector<uint8_t> Version(uint8_t device_map) {
  std::vector<uint8_t> b(24, 0);
  b[0] = 1;
  b[3] = device_map;
  return b;
}

// A SENDCMDOUTPARAMS holding IDENTIFY data.
inline std::vector<uint8_t> SmartReply(const IdentifyData& id, uint32_t buffer_size = 512) {
  std::vector<uint8_t> b(16 + id.bytes().size(), 0);
  PutU32(&b, 0, buffer_size);
  std::memcpy(b.data() + 16, id.bytes().data(), id.bytes().size());
  return b;
}

}  // namespace pvx::guid::testing
