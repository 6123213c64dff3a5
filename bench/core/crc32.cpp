// The engine's CRC-32 against zlib's and libdeflate's over 64 MiB. "ratio"
// is our time over zlib's, both taken in the same iteration (above 1:
// slower). Ours is libdeflate's, so libdeflate is timed alone, for its
// figure, and not paired with itself.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "core/fs/compression.h"

namespace {

constexpr size_t buffer_size = 64u << 20;

const std::vector<u8>& input()
{
    static const std::vector<u8> bytes = [] {
        std::vector<u8> out(buffer_size);
        u32 seed = 1;
        for (u8& b : out) {
            seed = seed * 1664525u + 1013904223u;
            b = u8(seed >> 24);
        }
        return out;
    }();
    return bytes;
}

u32 ours(const std::vector<u8>& data) { return compression::crc32(data.data(), data.size()); }

u32 zlibs(const std::vector<u8>& data)
{
    return u32(::crc32_z(0, data.data(), data.size()));
}

u32 libdeflates(const std::vector<u8>& data) { return libdeflate_crc32(0, data.data(), data.size()); }

void crc32_ours(benchmark::State& state)
{
    const auto& data = input();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(data));
    state.SetBytesProcessed(s64(state.iterations()) * s64(data.size()));
}

template <u32 (*Crc)(const std::vector<u8>&)>
void crc32_library(benchmark::State& state)
{
    const auto& data = input();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc(data));
    state.SetBytesProcessed(s64(state.iterations()) * s64(data.size()));
}

// Times both over the same bytes in each iteration, so the ratio compares
// like with like; the reported time is ours.
template <u32 (*Reference)(const std::vector<u8>&)>
void crc32_ratio(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    const auto& data = input();
    double our_seconds = 0;
    double reference_seconds = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        const u32 a = ours(data);
        const auto middle = clock::now();
        const u32 b = Reference(data);
        const auto end = clock::now();
        if (a != b)
            state.SkipWithError("the two CRCs differ");
        const double mine = std::chrono::duration<double>(middle - start).count();
        our_seconds += mine;
        reference_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    state.counters["ratio"] = our_seconds / reference_seconds;
    state.SetBytesProcessed(s64(state.iterations()) * s64(data.size()));
}

} // namespace

BENCHMARK(crc32_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(crc32_library<zlibs>)->Name("crc32_zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(crc32_library<libdeflates>)->Name("crc32_libdeflate")->Unit(benchmark::kMillisecond);
BENCHMARK(crc32_ratio<zlibs>)->Name("crc32_ratio_zlib")->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
