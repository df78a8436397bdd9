// Costs of the identity library's pure work: MD5 beside OpenSSL's MD5()
// (pairs BM_<Pair>_Ours / BM_<Pair>_Peer over the same arguments, which
// tools/bench.sh reads as peer time over ours), the store checksum of a
// well-filled store and decoding a descriptor serial.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <cstring>
#include <string>

#include "identity/config_store.h"
#include "identity/device_data.h"
#include "identity/md5.h"

namespace {

// MD5() is deprecated in OpenSSL 3 in favour of EVP, but it is the peer's
// own one-shot digest with the least overhead around the compression, the
// fairest comparison for ours.
void PeerMd5(const void* data, size_t length, unsigned char digest[16]) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  MD5(static_cast<const unsigned char*>(data), length, digest);
#pragma GCC diagnostic pop
}

std::string Input(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = char(i * 131 + 7);
  return data;
}

// Both must give the same digest before either is timed.
void CheckSameDigest(benchmark::State& state, const std::string& data) {
  uint8_t ours[16];
  unsigned char peer[16];
  pvx::guid::Md5Digest(data.data(), data.size(), ours);
  PeerMd5(data.data(), data.size(), peer);
  if (std::memcmp(ours, peer, 16) != 0) state.SkipWithError("the digests differ");
}

void BM_Md5_Ours(benchmark::State& state) {
  std::string data = Input(size_t(state.range(0)));
  CheckSameDigest(state, data);
  uint8_t digest[16];
  for (auto _ : state) {
    pvx::guid::Md5Digest(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5_Ours)->Arg(64)->Arg(1 << 20);

void BM_Md5_Peer(benchmark::State& state) {
  std::string data = Input(size_t(state.range(0)));
  CheckSameDigest(state, data);
  unsigned char digest[16];
  for (auto _ : state) {
    PeerMd5(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5_Peer)->Arg(64)->Arg(1 << 20);

// What the library's callers pay: the digest as narrow hexadecimal text of
// a salted hardware value (39 bytes).
void BM_Md5Hex(benchmark::State& state) {
  std::string data = Input(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pvx::guid::Md5Hex(data));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Hex)->Arg(39);

// CMD5Checksum's own text form, UTF-16.
void BM_Md5Checksum(benchmark::State& state) {
  std::string data = Input(size_t(state.range(0)));
  pvx::guid::CMD5Checksum md5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(md5.GetMD5(data.data(), uint32_t(data.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Checksum)->Arg(39)->Arg(1 << 20);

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
