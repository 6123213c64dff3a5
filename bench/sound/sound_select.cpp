// Selection through a definition tree as a shot or a step plays it: a bank
// of eight equal items, each a chooser of four sources, walked through one
// handle's state word (the bank's private generator and cumulative
// weights, the chooser's draw on the game generator, the no-repeat memory
// of both levels), against a plain loop that draws the same two indices
// with the same generators (the counts read from the data) and no memory;
// counter "vs_plain_draw".
// Each iteration times both sides alternately by the thread's processor
// time (thread_clock.h); the counter is the least times' ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 bank_items = 8;
constexpr u32 chooser_items = 4;
constexpr u32 picks = 4096;

vfx::bytes tree_file()
{
    vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
    std::vector<std::pair<std::string, float>> items;
    for (u32 i = 0; i < bank_items; ++i) {
        const std::string chooser = "shots\\set_" + std::to_string(i);
        items.push_back({chooser, 1.0f});
        meta.definitions.push_back(vfx::sound_definition::mask(chooser));
        vfx::sound_mask_record record{u32(meta.definitions.size() - 1), {}};
        for (u32 j = 0; j < chooser_items; ++j) {
            record.items.push_back(u32(meta.definitions.size()));
            meta.definitions.push_back(vfx::sound_definition::source(chooser + "_" + std::to_string(j)));
        }
        meta.masks.push_back(record);
    }
    meta.definitions.push_back(vfx::sound_definition::bank("shots", items));
    return vfx::sound_metadata_bytes(meta, 0);
}

void select_bank_of_choosers(benchmark::State& state)
{
    const vfx::bytes file = tree_file();
    sound_manager sounds;
    sounds.load(*create_u_archive_stream(
                    gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size())))),
                nullptr);
    sound_handle_def* shots = sounds.find_def(str_shared("shots"));
    if (!shots) {
        state.SkipWithError("no bank");
        return;
    }
    const bank_def& bank = *shots->cast_bank_def();
    // The chooser's count as the data gives it, as the walk reads it.
    const u32 chooser_count = bank.items[0].definition->cast_mask_def()->items.size();
    const str_shared voice;
    u32 handle_state = 0;
    u32 peer_seed = bank.seed;
    bench::paired_times times;
    u64 sum = 0;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (u32 i = 0; i < picks; ++i)
                sum += reinterpret_cast<uintptr_t>(shots->select(handle_state, voice, voice)) & 0xFF;
        });
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < picks; ++i) {
                const float x = float(urandom::draw_owned(peer_seed)) / 32767.0f * bank.total;
                u32 item = 0;
                while (item + 1 < bank.items.size() && bank.items[item + 1].start < x)
                    ++item;
                sum += item * chooser_count + urandom::game.draw() % chooser_count;
            }
        });
        times.add(ours, peer);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(s64(state.iterations()) * picks);
    state.counters["vs_plain_draw"] = times.ratio();
}

} // namespace

BENCHMARK(select_bank_of_choosers)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
