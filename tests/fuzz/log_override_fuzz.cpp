// The registry override merge through the controller: a device added with
// the program's options, then "ld_<device>" values of any bytes (odd
// lengths, no terminator, longer than the controller reads) applied when
// the device is added and again on a change. The device's enabled state,
// the options it is opened or reconfigured with and the filter's decisions
// are checked against the reference merge.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "log/controller.h"
#include "log/fake_system.h"
#include "log_reference.h"

namespace {

using pvx::fuzz::OptionPairs;

// Records the options of its last Open or Reconfigure.
class FakeRecordingDevice final : public pvx::log::CLogOutputDeviceBase {
 public:
  pvx::log::Result Open(const pvx::log::ILogOption* options) override {
    open = true;
    Seen(options);
    return pvx::log::kOk;
  }
  pvx::log::Result Close() override {
    open = false;
    return pvx::log::kOk;
  }
  pvx::log::Result Write(const pvx::log::LogRecord*) override { return pvx::log::kOk; }
  pvx::log::Result Flush() override { return pvx::log::kOk; }
  pvx::log::Result Reconfigure(const pvx::log::ILogOption* options) override {
    Seen(options);
    return pvx::log::kOk;
  }
  void Seen(const pvx::log::ILogOption* options) {
    ++calls;
    seen.clear();
    for (const char16_t* key : kKeys) {
      const char16_t* v = options->GetString(key, nullptr);
      seen.push_back(v ? std::optional<std::u16string>(v) : std::nullopt);
    }
  }
  static constexpr const char16_t* kKeys[] = {u"enable", u"filter", u"a", u"b", u"path"};
  bool open = false;
  int calls = 0;
  std::vector<std::optional<std::u16string>> seen;
};

// What the controller makes of a registry value's bytes.
std::u16string OverrideText(const std::vector<uint8_t>& bytes) {
  std::u16string s;
  size_t n = bytes.size() < 2046 ? bytes.size() : 2046;
  for (size_t i = 0; i + 1 < n; i += 2) s.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
  s = s.substr(0, s.find(u'\0'));
  if (s.size() > 1023) s.resize(1023);
  return s;
}

std::vector<uint8_t> ValueBytes(const std::u16string& text, uint8_t shape) {
  std::vector<uint8_t> b;
  for (char16_t c : text) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  if (shape & 1) b.push_back(0), b.push_back(0);  // a terminator, as a text value has
  if (shape & 2) b.push_back(uint8_t(shape));     // an odd length
  return b;
}

struct Model {
  bool enabled = false;
  std::optional<std::u16string> filter;
};

void Apply(Model* m, const OptionPairs& merged) {
  if (auto e = pvx::fuzz::ReferenceLookup(merged, u"enable")) {
    m->enabled = (!e->empty() && (*e)[0] == u'1') || *e == u"true";
  }
  if (auto f = pvx::fuzz::ReferenceLookup(merged, u"filter")) m->filter = *f;
}

void Check(pvx::log::CLogController& c, const FakeRecordingDevice& d, const Model& m,
           const OptionPairs& merged, bool expect_options) {
  if (c.device_enabled(u"dev") != m.enabled || d.open != m.enabled) abort();
  if (expect_options) {
    for (size_t k = 0; k < d.seen.size(); ++k) {
      if (d.seen[k] != pvx::fuzz::ReferenceLookup(merged, FakeRecordingDevice::kKeys[k])) abort();
    }
  }
  for (int32_t level : {0, 1, 3, 7}) {
    for (const char16_t* tag : {u"", u"a", u"a;b", u"x;a;b;", u";", u"ab"}) {
      bool want = m.enabled;
      if (want && m.filter) {
        std::optional<bool> f = pvx::fuzz::ReferenceFilter(*m.filter, level, tag);
        want = !f || *f;
      }
      if (c.IsLogEnabled(level, tag) != want) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Three texts: the program's options, the first and the second override.
  size_t a = size_t(data[0]) * (size - 3) / 255;
  size_t b = a + size_t(data[1]) * (size - 3 - a) / 255;
  uint8_t shape = data[2];
  const uint8_t* rest = data + 3;
  std::u16string base = pvx::fuzz::LogLanguageText(rest, a);
  std::u16string first = pvx::fuzz::LogLanguageText(rest + a, b - a);
  std::u16string second = pvx::fuzz::LogLanguageText(rest + b, size - 3 - b);

  pvx::log::testing::FakeSystem system;
  pvx::log::CLogController controller(&system);
  if (controller.Init(u"prog") != pvx::log::kOk) abort();
  if (!(shape & 4)) system.values[u"ld_dev"] = ValueBytes(first, shape);
  auto* device = new FakeRecordingDevice;  // owned by the controller once added
  device->AddRef();                        // and kept alive here to read it afterwards
  if (controller.AddCustomOutputDevice(u"dev", device, base.c_str()) != pvx::log::kOk) abort();

  OptionPairs base_pairs = pvx::fuzz::ReferenceOptions(base);
  auto merge = [&](const std::u16string& override_text) {
    OptionPairs merged = pvx::fuzz::ReferenceOptions(override_text);
    for (const auto& p : base_pairs) {
      if (merged.size() < 256) merged.push_back(p);
    }
    return merged;
  };
  Model model;
  std::u16string applied = (shape & 4) ? u"" : OverrideText(system.values[u"ld_dev"]);
  OptionPairs merged = merge(applied);
  Apply(&model, merged);
  Check(controller, *device, model, merged, model.enabled);

  // A changed value is re-applied; an unchanged one is left alone.
  system.values[u"ld_dev"] = ValueBytes(second, uint8_t(shape >> 3));
  std::u16string next = OverrideText(system.values[u"ld_dev"]);
  int calls = device->calls;
  if (controller.OnConfigFileChange() != pvx::log::kOk) abort();
  if (next != applied) {
    merged = merge(next);
    Apply(&model, merged);
    // A device left enabled is opened or reconfigured with the options; one
    // switched off is only closed.
    Check(controller, *device, model, merged, model.enabled);
  } else {
    if (device->calls != calls) abort();
    Check(controller, *device, model, merged, false);
  }
  controller.UnInit();
  device->Release();
  return 0;
}
