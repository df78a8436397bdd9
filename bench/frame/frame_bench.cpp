// Costs on every export's path: popping and pushing host entries and
// percent-encoding a long argument.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "config/url_encode.h"
#include "frame/stack.h"

namespace {

using pvx::frame::HeapOps;
using pvx::frame::Stack;
using pvx::frame::StackEntry;

// Zero-filled memory; kHeap pairs it with Free, so both must use the C heap.
void* Alloc(size_t n) { return std::calloc(1, n); }
void Free(void* p) { std::free(p); }
const HeapOps kHeap = {&Alloc, &Free};

void BM_PushPop(benchmark::State& state) {
  StackEntry* top = nullptr;
  Stack stack(&top, 1024, kHeap);
  std::u16string text(259, u'p');
  for (auto _ : state) {
    // Each pass pops what it pushed, so the list does not grow with iterations.
    stack.PushString(text);
    benchmark::DoNotOptimize(stack.Pop(pvx::frame::kTextCapacity));
  }
}
BENCHMARK(BM_PushPop);

void BM_UrlEncode1023(benchmark::State& state) {
  std::u16string text;
  // Every third unit is non-ASCII: 341 of the 1023, at i = 0, 3, up to 1020.
  for (int i = 0; i < 1023; ++i) text.push_back(i % 3 ? u'a' : u'\u00E9');
  for (auto _ : state) benchmark::DoNotOptimize(pvx::config::UrlEncodeText(text));
  // Counts the UTF-16 input, 1023 * 2 = 2046 bytes a pass, not the encoded result.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_UrlEncode1023);

}  // namespace
