// Speed of the configuration cipher and documents: key expansion, one
// block, a channel identifier, a document's container bytes, and a
// document read and written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "config/config_cipher.h"
#include "config/mars_cipher.h"
#include "config/xml_config.h"

namespace pvx::config {
namespace {

void BM_MarsSetKey(benchmark::State& state) {
  uint8_t key[36] = {1, 2, 3};
  CMarsCipher cipher;
  for (auto _ : state) {
    cipher.SetKey(key, 288);
    benchmark::DoNotOptimize(cipher);
  }
}
BENCHMARK(BM_MarsSetKey);

void BM_MarsEncryptBlock(benchmark::State& state) {
  uint8_t key[36] = {1, 2, 3}, block[16] = {4, 5, 6};
  CMarsCipher cipher;
  cipher.SetKey(key, 288);
  for (auto _ : state) {
    cipher.EncryptBlock(block, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_MarsEncryptBlock);

void BM_MarsDecryptBlock(benchmark::State& state) {
  uint8_t key[36] = {1, 2, 3}, block[16] = {4, 5, 6};
  CMarsCipher cipher;
  cipher.SetKey(key, 288);
  for (auto _ : state) {
    cipher.DecryptBlock(block, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(BM_MarsDecryptBlock);

void BM_EncryptChannelIdentifier(benchmark::State& state) {
  const std::u16string tn = u"abc_zvbrowser_ie_dg|abc_wexo_pg|null";
  for (auto _ : state) benchmark::DoNotOptimize(EncryptString(tn));
}
BENCHMARK(BM_EncryptChannelIdentifier);

void BM_EncodeContainer(benchmark::State& state) {
  std::u16string doc(size_t(state.range(0)) / 2, u'x');
  for (auto _ : state) benchmark::DoNotOptimize(EncodeContainer(doc));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeContainer)->Arg(512)->Arg(1 << 20);

void BM_ChannelDocumentReadAndWritten(benchmark::State& state) {
  const std::string text = PrintDocument(CTnConfig());
  for (auto _ : state) {
    CTnConfig config;
    benchmark::DoNotOptimize(ApplyDocument(text, &config));
    benchmark::DoNotOptimize(PrintDocument(config));
  }
}
BENCHMARK(BM_ChannelDocumentReadAndWritten);

}  // namespace
}  // namespace pvx::config
