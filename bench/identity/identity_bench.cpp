// Costs of the identity library's pure work: MD5 over inputs of several
// sizes, the store checksum of a well-filled store and decoding a
// descriptor serial.
#include <benchmark/benchmark.h>

#include <string>

#include "identity/config_store.h"
#include "identity/device_data.h"
#include "identity/md5.h"

namespace {

void BM_Md5(benchmark::State& state) {
  std::string data(size_t(state.range(0)), 'x');
  pvx::guid::CMD5Checksum md5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(md5.GetMD5(data.data(), uint32_t(data.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(39)->Arg(4096)->Arg(1 << 20);

void BM_StoreChecksum(benchmark::State& state) {
  pvx::guid::StoreSections sections;
  for (const char* s : {"config1", "config2", "config3"}) {
    for (char k = 'a'; k < 'a' + 10; ++k) sections[s][std::string(1, k)] = std::string(32, k);
  }
  for (const char* k : {"config11", "config12", "config13", "config14"}) {
    sections["config4"][k] = std::string(32, '0');
  }
  for (auto _ : state) benchmark::DoNotOptimize(pvx::guid::StoreChecksum(sections));
}
BENCHMARK(BM_StoreChecksum);

void BM_DecodeDeviceSerial(benchmark::State& state) {
  std::string reply(2048, '\0');
  reply.replace(100, 40, "2020202057442d5743433445313233343536372020");
  for (auto _ : state) benchmark::DoNotOptimize(pvx::guid::DecodeDeviceSerial(reply, 100, true));
}
BENCHMARK(BM_DecodeDeviceSerial);

}  // namespace
