// Throughput of the Base64 decoder on attachment-sized text.
//
// Bytes processed are bytes of Base64 text read (not bytes written), so the
// figure compares directly with the MB/s of input that the whole-program
// benchmark reports.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "text/base64.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Deterministic Base64 text of `groups` groups of four characters, ending with
// one "=" so that the padding path runs too.
std::string MakeBase64(size_t groups) {
  std::string text(groups * 4, 'A');
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (char& c : text) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = kAlphabet[state & 63];
  }
  text.back() = '=';
  return text;
}

// The same text in 76-column lines ending with LF, as invoices carry it.
std::string Wrap76(const std::string& text) {
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / 76 + 1);
  for (size_t i = 0; i < text.size(); i += 76) {
    wrapped.append(text, i, 76);
    wrapped.push_back('\n');
  }
  return wrapped;
}

void BM_DecodeBase64(benchmark::State& state) {
  const std::string text = MakeBase64(static_cast<size_t>(state.range(0)) / 4);
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes;
    benchmark::DoNotOptimize(quillovar::DecodeBase64(text, &bytes));
    benchmark::DoNotOptimize(bytes.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeBase64)->Arg(4 << 20)->Arg(32 << 20);

void BM_DecodeBase64OfStripped76(benchmark::State& state) {
  const std::string text =
      Wrap76(MakeBase64(static_cast<size_t>(state.range(0)) / 4));
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes;
    benchmark::DoNotOptimize(quillovar::DecodeBase64(text, &bytes));
    benchmark::DoNotOptimize(bytes.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeBase64OfStripped76)->Arg(4 << 20)->Arg(32 << 20);

}  // namespace

BENCHMARK_MAIN();
