// Texture streaming costs.
//
// crn_decode / lz4_unpack: one 1024 x 1024 DXT5 slot file (a noisy picture,
// so that the palettes are large) unpacked by the crunch decoder on the
// streaming thread's path (unpack_crn_slot: checks, "file-buffer" block,
// level 0), beside LZ4 unpacking of the same blocks stored as packets, as a
// package entry of the plain file would be. Both report the slot bytes made
// per second and the stored size.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/fs/compression.h"
#include "crn_writer.h"
#include "package_writer.h"
#include "texture_writers.h"
#include "uRender/backend/slot_files.h"

namespace {

struct slot_fixture {
    std::vector<u8> slot = vfx::slot_file(vfx::pattern_image(1024, 1024, 17), 1024, true);
    std::vector<u8> crn = vfx::crn_slot_file(slot, 1024, true);
    std::vector<u8> lz4 = vfx::pack_lz4(slot.data(), slot.size());
    std::vector<u8> output = std::vector<u8>(slot.size());
};

slot_fixture& slots()
{
    static slot_fixture f;
    return f;
}

void crn_decode(benchmark::State& state)
{
    slot_fixture& f = slots();
    for (auto _ : state) {
        gtl::intrusive_ptr<vfs::ireader> out =
            textures::unpack_crn_slot(f.crn.data(), u32(f.crn.size()), 1024, true, "bench");
        benchmark::DoNotOptimize(out.get());
        if (!out)
            state.SkipWithError("the crunch file did not unpack");
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.slot.size()));
    state.counters["stored_bytes"] = double(f.crn.size());
}

void lz4_unpack(benchmark::State& state)
{
    slot_fixture& f = slots();
    for (auto _ : state) {
        const u32 consumed = compression::decompress::lz4_stream(f.lz4.data(), f.output.data(), u32(f.lz4.size()),
                                                                 u32(f.output.size()));
        benchmark::DoNotOptimize(consumed);
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.slot.size()));
    state.counters["stored_bytes"] = double(f.lz4.size());
}

} // namespace

BENCHMARK(crn_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(lz4_unpack)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
