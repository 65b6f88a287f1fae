/*
 * Times base64 encoding and decoding in memory at 1, 8 and 32 MiB. Both directions prepare
 * pseudo-random input before the timed loop, so the loop holds just the codec call and the
 * handling of its result.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/base64.h"

namespace {

std::vector<uint8_t> random_bytes(size_t size) {
    // The fixed seed gives the same bytes in each run, so figures from different runs compare on
    // equal input.
    std::mt19937_64 random(1);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

void bm_encode(benchmark::State& state) {
    // The argument is in MiB, and the shift turns it into bytes: 8 << 20 is 8388608.
    const auto bytes = random_bytes(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        std::string text = tarn::base::base64::encode(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(std::to_string(state.range(0)) + " MiB");
}

void bm_decode(benchmark::State& state) {
    const std::string text =
        tarn::base::base64::encode(random_bytes(static_cast<size_t>(state.range(0)) << 20));
    for (auto _ : state) {
        auto bytes = tarn::base::base64::decode(text);
        if (!bytes.ok()) state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes);
    }
    // Throughput in decoded bytes, so both directions compare on picture size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (text.size() / 4 * 3)));
    state.SetLabel(std::to_string(state.range(0)) + " MiB");
}

}  // namespace

BENCHMARK(bm_encode)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_decode)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
