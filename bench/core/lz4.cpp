// Unpacking a 64 MiB LZ4 packet stream: lz4_stream (header checks, logging
// paths, the bounded dictionary) against a bare LZ4_decompress_safe_usingDict
// loop over the same packets, the limit. "ratio" is lz4_stream's time over
// the bare loop's (above 1: slower).

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/fs/compression.h"
#include "formats/content_writers.h"
#include "formats/package_writer.h"

namespace {

using namespace compression;

constexpr size_t unpacked_size = 64u << 20;

// Members initialise in declaration order: stream packs data and output takes its size from data,
// so data must stay first.
struct fixture {
    std::vector<u8> data = vfx::text_like_bytes(unpacked_size);
    std::vector<u8> stream = vfx::pack_lz4(data.data(), data.size());
    std::vector<u8> output = std::vector<u8>(data.size());
};

// Built on the first call and then shared by the benchmarks, which overwrite the same output. Each
// calls it before its timed loop, which keeps the packing out of the measurement.
fixture& shared()
{
    static fixture f;
    return f;
}

u32 unpack_checked(fixture& f)
{
    return decompress::lz4_stream(f.stream.data(), f.output.data(), u32(f.stream.size()),
                                  u32(f.output.size()));
}

// Walks the packets by the sizes in their headers and returns the bytes consumed, not the bytes
// produced.
u32 unpack_bare(fixture& f)
{
    const char* in = reinterpret_cast<const char*>(f.stream.data());
    char* out = reinterpret_cast<char*>(f.output.data());
    size_t consumed = 0;
    size_t produced = 0;
    while (consumed < f.stream.size()) {
        // Counts the header too, so the payload passed to LZ4 is this less the header size.
        const s32 packet_size = decompress::lz4_src_packet_size(in + consumed);
        const s32 unpacked = decompress::lz4_dst_packet_size(in + consumed);
        // History is what has been unpacked so far, up to the cap: 0 for the first packet, when
        // produced is 0. It ends exactly where the next output begins, so earlier output serves as
        // the dictionary without a copy.
        const int dictionary = int(std::min<size_t>(produced, lz4_dictionary_size));
        LZ4_decompress_safe_usingDict(in + consumed + lz4_packet_header_size, out + produced,
                                      packet_size - int(lz4_packet_header_size), unpacked,
                                      out + produced - dictionary, dictionary);
        consumed += size_t(packet_size);
        produced += size_t(unpacked);
    }
    return u32(consumed);
}

void lz4_stream_unpack(benchmark::State& state)
{
    fixture& f = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(unpack_checked(f));
    // Compared after the loop, so the check is not timed and sees the last iteration's output.
    if (f.output != f.data)
        state.SkipWithError("lz4_stream unpacked wrong bytes");
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.data.size()));
}

void lz4_bare_loop(benchmark::State& state)
{
    fixture& f = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(unpack_bare(f));
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.data.size()));
}

// Times both in each iteration; the reported time is lz4_stream's.
void lz4_stream_ratio(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    fixture& f = shared();
    double checked_seconds = 0;
    double bare_seconds = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(unpack_checked(f));
        const auto middle = clock::now();
        benchmark::DoNotOptimize(unpack_bare(f));
        const auto end = clock::now();
        const double checked = std::chrono::duration<double>(middle - start).count();
        checked_seconds += checked;
        bare_seconds += std::chrono::duration<double>(end - middle).count();
        // Manual timing reports only what is set here, which leaves the bare loop out of the
        // reported time.
        state.SetIterationTime(checked);
    }
    // A ratio of summed times, so longer iterations weigh more: 20 and 30 ms against 20 and 20 ms
    // gives 50 / 40 = 1.25.
    state.counters["ratio"] = checked_seconds / bare_seconds;
    state.counters["packed_share"] = double(f.stream.size()) / double(f.data.size());
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.data.size()));
}

} // namespace

BENCHMARK(lz4_stream_unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(lz4_bare_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(lz4_stream_ratio)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
