// Packing a save's object part: compress_array over 200 storages (8 MiB in
// all; it packs everything twice, a counting pass and a writing pass)
// against one LZ4 stream compression of the same bytes laid end to end, the
// limit. "ratio" is compress_array's time over the single stream's (the
// aim: 2.3 or less); "size_ratio" its packed size over the stream's.

#include <benchmark/benchmark.h>

#include <vector>

#include "formats/content_writers.h"
#include "core/fs/storage.h"
#include "vEdiroz/game/save_data.h"
#include "formats/package_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 storage_count = 200;
constexpr size_t total_size = 8u << 20;

struct fixture {
    fixture()
    {
        const std::vector<u8> text = vfx::text_like_bytes(total_size);
        // Uneven sizes around the mean, as objects' data is.
        size_t at = 0;
        for (u32 i = 0; i < storage_count; ++i) {
            const size_t mean = total_size / storage_count;
            const size_t size = i + 1 == storage_count ? total_size - at : mean / 2 + (i * 7919u) % mean;
            gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
            storage->w(text.data() + at, u32(size));
            storages.push_back(storage);
            at += size;
        }
        concatenated = text;
    }

    std::vector<gtl::intrusive_ptr<vfs::istorage>> storages;
    std::vector<u8> concatenated;
};

fixture& shared()
{
    static fixture f;
    return f;
}

u32 pack_storages(fixture& f)
{
    gtl::intrusive_ptr<vfs::istorage> out;
    u32 raw_size = 0;
    save_pack::compress_array(f.storages.data(), sizeof(f.storages[0]), storage_count, out, raw_size);
    return out ? u32(out->size()) : 0;
}

u32 pack_concatenated(fixture& f)
{
    return u32(vfx::pack_lz4(f.concatenated.data(), f.concatenated.size(), save_pack::next_block_size).size());
}

void save_compress_array(benchmark::State& state)
{
    fixture& f = shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(pack_storages(f));
    state.SetBytesProcessed(s64(state.iterations()) * s64(total_size));
}

// Times both in each iteration by the thread's processor time; the
// reported time is compress_array's, and "ratio" the least time of
// compress_array over the least of the single stream's (paired_times), so
// that other programs on the machine move it little.
void save_compress_array_ratio(benchmark::State& state)
{
    fixture& f = shared();
    bench::paired_times times;
    u32 array_size = 0;
    u32 stream_size = 0;
    for (auto _ : state) {
        const double array = bench::thread_time([&] { array_size = pack_storages(f); });
        times.add(array, bench::thread_time([&] { stream_size = pack_concatenated(f); }));
        state.SetIterationTime(array);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["size_ratio"] = double(array_size) / double(stream_size);
    state.SetBytesProcessed(s64(state.iterations()) * s64(total_size));
}

} // namespace

BENCHMARK(save_compress_array)->Unit(benchmark::kMillisecond);
BENCHMARK(save_compress_array_ratio)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
