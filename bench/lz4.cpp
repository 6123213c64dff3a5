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

namespace {

using namespace compression;

// Builds one text-like input, packs it into a chain of LZ4 packets and times two ways of unpacking
// it. The input, the packed stream and the output buffer live in one fixture, built on first use
// and shared by the three benchmarks, so both unpackers read the same packets and overwrite the
// same output. Two benchmarks time one unpacker each; the third runs both back to back in each
// iteration to get their ratio under the same conditions.
constexpr size_t unpacked_size = 64u << 20;

// Text-like bytes: words of a small vocabulary in a pseudo-random order,
// which LZ4 packs to roughly a third.
std::vector<u8> make_input()
{
    static const char* const words[] = {"entity ", "streaming ", "packet ", "level ", "sound ",
                                        "render ", "vector ", "matrix ", "archive ", "console ",
                                        "0x3F80 ", "\n", "{ ", "} ", "= ", "1024 "};
    std::vector<u8> out;
    out.reserve(unpacked_size);
    // The fixed seed makes the input, and so the packed size, the same on each run.
    u32 seed = 1;
    while (out.size() < unpacked_size) {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits give an index from 0 to 15, matching the 16 words, so the table's
        // length and the shift have to change together. The first step turns seed 1 into
        // 1015568748, whose index is 3, "level ".
        const char* word = words[seed >> 28];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    // The last word can run past the target by up to 9 bytes, which are cut off here.
    out.resize(unpacked_size);
    return out;
}

// Packs like the package writer: 196,608-byte blocks, each with the 64 KiB
// before it as dictionary.
std::vector<u8> make_stream(const std::vector<u8>& data)
{
    // Room for a full dictionary with one block behind it, since a block is placed after the
    // history kept from earlier ones.
    std::vector<u8> buffer(lz4_dictionary_size + lz4_package_block_size);
    std::vector<u8> packet(lz4_output_packet_size());
    std::vector<u8> out;
    compress::lz4_stream_compressor compressor;
    compressor.create(buffer.data());
    u32 kept = 0;
    for (size_t position = 0; position < data.size(); position += lz4_package_block_size) {
        // The last block may be short: 64 MiB is 341 blocks of 196,608 bytes and a remaining one
        // of 65,536.
        const u32 block = u32(std::min<size_t>(lz4_package_block_size, data.size() - position));
        std::memcpy(buffer.data() + kept, data.data() + position, block);
        const u32 size = compressor.compress(buffer.data() + kept, packet.data(), block);
        out.insert(out.end(), packet.begin(), packet.begin() + size);
        // The offset at which the next block goes; what lies before it in the buffer is the
        // history the compressor still refers to.
        kept = compressor.slide();
    }
    return out;
}

// Members are initialised in declaration order, and stream and output are both made from data, so
// data has to stay first.
struct fixture {
    std::vector<u8> data = make_input();
    std::vector<u8> stream = make_stream(data);
    std::vector<u8> output = std::vector<u8>(data.size());
};

// The benchmarks call this before their timing loops, so building the fixture is not measured.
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

// Walks the packets by the sizes in their headers. The output is contiguous, so the dictionary is
// simply the bytes just before the write position and needs no copying.
u32 unpack_bare(fixture& f)
{
    const char* in = reinterpret_cast<const char*>(f.stream.data());
    char* out = reinterpret_cast<char*>(f.output.data());
    size_t consumed = 0;
    size_t produced = 0;
    while (consumed < f.stream.size()) {
        const s32 packet_size = decompress::lz4_src_packet_size(in + consumed);
        const s32 unpacked = decompress::lz4_dst_packet_size(in + consumed);
        // Zero for the first packet, which has no history; by the second, 196,608 bytes are out
        // and the value is capped at 64 KiB.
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
    // Compared after the loop to stay out of the timing, so it checks the output of the last
    // iteration.
    if (f.output != f.data)
        state.SkipWithError("lz4_stream unpacked wrong bytes");
    // Counts unpacked bytes, so the throughput is that of the output and not of the packed stream.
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
        // One clock reading both ends the first span and starts the second.
        const auto middle = clock::now();
        benchmark::DoNotOptimize(unpack_bare(f));
        const auto end = clock::now();
        const double checked = std::chrono::duration<double>(middle - start).count();
        checked_seconds += checked;
        bare_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(checked);
    }
    // A ratio of summed times over all iterations, not of the least ones, so a slow iteration
    // weighs in.
    state.counters["ratio"] = checked_seconds / bare_seconds;
    state.counters["packed_share"] = double(f.stream.size()) / double(f.data.size());
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.data.size()));
}

} // namespace

BENCHMARK(lz4_stream_unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(lz4_bare_loop)->Unit(benchmark::kMillisecond);
// Manual time is needed because the loop body also runs the bare unpacker, which would otherwise
// count towards the reported time.
BENCHMARK(lz4_stream_ratio)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
