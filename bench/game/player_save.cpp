// The save-game state of 100 players of the registered class written into
// one untagged archive with sections in place (a save's form without the
// string table), against a plain memcpy of the same bytes. "ratio" is our
// least time over the copy's (aim at most 4).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "game/player/player_new.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

// Both benchmarks save one shared set of players through save_all, which writes them in list order
// into a new storage and returns the byte count. One reports throughput; the other keeps a first
// save as reference, then times a fresh save and a copy of that reference in each iteration. The
// players are never reset between saves, so saving must give the same bytes each time or the ratio
// run stops with an error.
constexpr int players = 100;
constexpr u8 untagged_in_place = 0x10;

using player_object = uobject_t<player_new, 0, 25>;

struct scene {
    scene()
    {
        for (int i = 0; i < players; ++i) {
            gtl::intrusive_ptr<player_object> made(new player_object);
            made->id = u16(i);
            made->health = 100;
            made->heap_timer = 0;
            for (u32 a = 0; a < 4; ++a)
                (void)made->achievement_data.push_back({str_shared("scout"), s32(a), 10});
            (void)made->automove_points.push_back({0.5f, {1, 2, 3}});
            list.push_back(made);
        }
    }
    std::vector<gtl::intrusive_ptr<player_object>> list;
};

scene& the_scene()
{
    static scene s;
    return s;
}

u32 save_all(scene& s, gtl::intrusive_ptr<vfs::istorage>& storage)
{
    // Replacing the storage on each call puts its allocation and growth inside the timed work.
    storage = new vfs::istorage;
    {
        // The inner scope drops this archive pointer before the size is read.
        u_archive_ptr out = create_u_archive_stream(storage, untagged_in_place);
        for (auto& player : s.list)
            player->save_active(*out);
    }
    return u32(storage->size());
}

void player_save_ours(benchmark::State& state)
{
    scene& s = the_scene();
    gtl::intrusive_ptr<vfs::istorage> storage;
    for (auto _ : state)
        benchmark::DoNotOptimize(save_all(s, storage));
    // The pointer is still null if the loop never ran, hence the zero.
    state.SetBytesProcessed(state.iterations() * s64(storage ? storage->size() : 0));
}

void player_save_ratio(benchmark::State& state)
{
    scene& s = the_scene();
    gtl::intrusive_ptr<vfs::istorage> storage;
    const u32 size = save_all(s, storage);
    const std::vector<u8> source(storage->begin(), storage->begin() + size);
    std::vector<u8> copy(size);
    bench::paired_times times;
    for (auto _ : state) {
        u32 written = 0;
        const double mine = bench::thread_time([&] { written = save_all(s, storage); });
        const double theirs = bench::thread_time([&] {
            std::memcpy(copy.data(), source.data(), size);
            // Makes the copied bytes count as observed, so the memcpy can't be optimised away.
            benchmark::ClobberMemory();
        });
        // Checked outside both timings; the size test comes first, so memcmp never reads past a
        // shorter save.
        if (written != size || std::memcmp(storage->begin(), copy.data(), size) != 0) {
            state.SkipWithError("the saved bytes changed between runs");
            return;
        }
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["bytes"] = double(size);
}

} // namespace

BENCHMARK(player_save_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(player_save_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
