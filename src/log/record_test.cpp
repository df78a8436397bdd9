// The growable buffer and the device reference count.
#include "log/record.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvx::log {
namespace {

// Capacity doubles from 256 until the total fits: 300 bytes need 512, and 300 + 600 = 900 need
// 1024.
TEST(GrowBuffer, DoublesUntilTheContentFitsAndKeepsItsCapacityOnReset) {
  GrowBuffer b;
  EXPECT_EQ(b.capacity(), 256u);
  EXPECT_FALSE(b.on_heap());
  std::vector<uint8_t> bytes(600);
  // Multiplying by 7 modulo 256 repeats only after 256 bytes, so neighbouring bytes differ and a
  // shifted copy shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  b.Append(bytes.data(), 300);
  EXPECT_EQ(b.capacity(), 512u);
  EXPECT_TRUE(b.on_heap());
  b.Append(bytes.data(), 600);
  EXPECT_EQ(b.capacity(), 1024u);
  ASSERT_EQ(b.length(), 900u);
  EXPECT_EQ(b.data()[299], bytes[299]);
  // Offset 300 is where the second append starts; 299 before it checks that the first survived the
  // move to larger storage.
  EXPECT_EQ(b.data()[300], bytes[0]);
  EXPECT_EQ(b.data()[899], bytes[599]);
  b.Reset();
  EXPECT_EQ(b.length(), 0u);
  EXPECT_EQ(b.capacity(), 1024u);
}

class FakeCountedDevice : public CLogOutputDeviceBase {
 public:
  explicit FakeCountedDevice(bool* destroyed) : destroyed_(destroyed) {}
  // The flag lives outside the device, so it can still be read after the device has deleted
  // itself.
  ~FakeCountedDevice() override { *destroyed_ = true; }
  Result Open(const ILogOption*) override { return 0; }
  Result Close() override { return 0; }
  Result Write(const LogRecord*) override { return 0; }
  Result Flush() override { return 0; }
  Result Reconfigure(const ILogOption*) override { return 0; }

 private:
  bool* destroyed_;
};

TEST(DeviceBase, ReleaseToZeroDestroys) {
  bool destroyed = false;
  // Must come from new, since the last Release runs `delete this`; the test therefore never
  // deletes it.
  auto* d = new FakeCountedDevice(&destroyed);
  EXPECT_EQ(d->references(), 0u);
  d->AddRef();
  d->AddRef();
  EXPECT_EQ(d->references(), 2u);
  d->Release();
  EXPECT_FALSE(destroyed);
  d->Release();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace pvx::log
