// The GUID texts and the once-per-process publication.
#include "identity/guid_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "identity/fake_collector_test.h"
#include "identity/md5.h"

namespace pvx::guid {
namespace {

// The cases pin down the exact GUID texts, the manager's result when the store's files throw, and
// the publisher's behaviour on repeat calls, after a fault and between two threads. The publisher
// needs no real store or hardware here, because both the computation and the sleep are passed in
// as callables. That lets the tests count computations and waits, and use the sleep callback to
// signal between threads.
TEST(GuidTextTest, RandomAndDigestForms) {
  GuidFields g;
  g.data1 = 0x0A1B2C3D;
  g.data2 = 0x4E5F;
  g.data3 = 0xABCD;
  const uint8_t four[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  std::copy(four, four + 8, g.data4);
  EXPECT_EQ(FormatRandomGuid(g), "0A1B2C3D4E5Fabcd0123456789ABCDEF");
  EXPECT_EQ(FormatRandomGuid(GuidFields()), std::string(32, '0'));
  EXPECT_EQ(DigestGuid("p", "d", "m"), Md5Hex("pdmRST.FIN"));
  EXPECT_EQ(DigestGuid("", "d", ""), Md5Hex("dRST.FIN"));
}

// A file system that faults on every read and write.
class FakeFaultyFiles : public StoreFiles {
 public:
  bool Elevated() override { return false; }
  std::string UserSid() override { return "S-1-5-21-1-2-3-1000"; }
  std::unique_ptr<PathHold> Inspect(const std::u16string&, PathFacts*) override { return nullptr; }
  bool MakeDirectory(const std::u16string&) override { return true; }
  PathKind Kind(const std::u16string&) override { return PathKind::kFile; }
  std::unique_ptr<StoreLockHold> Lock(const std::u16string&) override {
    return std::make_unique<StoreLockHold>();
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> ReadRaw(
      const std::u16string&) override {
    throw std::runtime_error("read fault");
  }
  bool MakeParentDirectories(const std::u16string&) override { return true; }
  bool Replace(const std::u16string&, const StoreSections&) override {
    throw std::runtime_error("write fault");
  }
};

class FakeFailingRandom : public RandomGuids {
 public:
  // If the manager wrongly took the random branch, this failure would give an empty GUID, which
  // cannot match the expected digest.
  bool Create(GuidFields*) override { return false; }
};

TEST(GuidManagerTest, StoreFaultsDoNotStopTheGuid) {
  FakeFaultyFiles files;
  FakeFailingRandom random;
  std::string p = Md5Hex("p"), d = Md5Hex("d"), m = Md5Hex("m");
  GuidManager manager(files, StorePath{u"C:", u"\\conf.db"},
                      std::make_unique<testing::FakeCollector>(std::vector<std::string>{p}),
                      std::make_unique<testing::FakeCollector>(std::vector<std::string>{d}),
                      std::make_unique<testing::FakeCollector>(std::vector<std::string>{m}),
                      random);
  EXPECT_EQ(manager.Compute(), DigestGuid(p, d, m));
}

void NoSleep(uint32_t) {}

TEST(GuidPublisherTest, ComputesOnceAndHandsOutTheSameText) {
  GuidPublisher publisher;
  int computed = 0;
  auto compute = [&] {
    ++computed;
    return std::string("0123456789abcdef0123456789abcdef");
  };
  const char* first = publisher.Get(compute, &NoSleep);
  const char* second = publisher.Get(compute, &NoSleep);
  EXPECT_STREQ(first, "0123456789abcdef0123456789abcdef");
  // Compares addresses, not text: both calls must return the same published block.
  EXPECT_EQ(first, second);
  EXPECT_EQ(computed, 1);
}

TEST(GuidPublisherTest, AFaultGivesTheFallbackAndALaterCallTriesAgain) {
  GuidPublisher publisher;
  int sleeps = 0;
  auto count_sleep = [&](uint32_t ms) {
    EXPECT_EQ(ms, 55u);
    ++sleeps;
  };
  EXPECT_STREQ(
      publisher.Get([]() -> std::string { throw std::runtime_error("fault"); }, count_sleep),
      kFaultGuid);
  // The first caller finds the busy flag clear and computes without waiting.
  EXPECT_EQ(sleeps, 0);
  // The busy flag stays set: the retry waits its 10 x 55 ms first.
  EXPECT_STREQ(publisher.Get([] { return std::string("later"); }, count_sleep), "later");
  // All ten waits come from the second call, since nothing was published while it polled.
  EXPECT_EQ(sleeps, 10);
}

TEST(GuidPublisherTest, ASecondThreadWaitsForTheFirstOnesResult) {
  GuidPublisher publisher;
  // Set from the second thread's sleep callback. The first computation holds until then, which
  // proves that the second caller reached its wait before any result existed.
  std::atomic<bool> second_waiting{false};
  std::atomic<int> computed{0};
  const char* from_first = nullptr;
  std::thread first([&] {
    from_first = publisher.Get(
        [&] {
          ++computed;
          while (!second_waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return std::string("first");
        },
        &NoSleep);
  });
  while (computed == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Called only once the first computation has begun, so the busy flag is already set and this
  // call must wait. The first thread then has the rest of the 550 ms to publish before this one
  // would compute as well.
  const char* from_second = publisher.Get(
      [&] {
        ++computed;
        return std::string("second");
      },
      [&](uint32_t ms) {
        second_waiting = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      });
  // The join comes before from_first is read, because that pointer is not atomic.
  first.join();
  EXPECT_STREQ(from_second, "first");
  EXPECT_EQ(from_first, from_second);
  EXPECT_EQ(computed, 1);
}

}  // namespace
}  // namespace pvx::guid
