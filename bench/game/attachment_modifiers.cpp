// An attachment's per-firearm record found by the firearm's key
// (current_modifier: the first record in file order with that key, a walk
// over the records) against std::unordered_map lookup of the same keys.
//
// 32 records, keys looked up in a shuffled order with one miss in eight
// (a firearm the attachment has no record for answers the defaults); the
// same keys and order on both sides. Aim: within 1x.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/content_writers.h"
#include "core/strings/u_identifier.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "thread_clock.h"
#include "game_data/weapon_data_writer.h"

namespace {

constexpr u32 record_count = 32;
constexpr u32 lookups = 4096;

struct attachment {
    attachment()
    {
        vfx::attachment_record_fields fields;
        for (u32 i = 0; i < record_count; ++i) {
            vfx::attachment_firearm_fields firearm;
            firearm.weapon_sdata_key = "firearm_" + std::to_string(i);
            firearm.snd_shoot_ai_type = i;
            fields.modifiers.push_back(firearm);
        }
        const vfx::bytes data = vfx::attachment_static_record(fields);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        params.load(*in, in->r_u16(0, "version"));
        for (const weapons_array& firearm : params.modifiers)
            by_key.emplace(firearm.lookup_id, &firearm);
        std::mt19937 random(7);
        for (u32 i = 0; i < lookups; ++i) {
            const u32 n = u32(random() % (record_count + record_count / 7));
            keys.push_back(u_identifier(("firearm_" + std::to_string(n)).c_str()).value());
        }
    }
    weapon_item_static_params params;
    std::unordered_map<u32, const weapons_array*> by_key;
    std::vector<u32> keys;
};

u32 ours(const attachment& a)
{
    u32 found = 0;
    for (u32 key : a.keys)
        if (const weapons_array* firearm = a.params.current_modifier(key))
            found += firearm->snd_shoot_ai_type;
    return found;
}

u32 peer(const attachment& a)
{
    u32 found = 0;
    for (u32 key : a.keys)
        if (auto at = a.by_key.find(key); at != a.by_key.end())
            found += at->second->snd_shoot_ai_type;
    return found;
}

void BM_current_modifier_vs_unordered_map(benchmark::State& state)
{
    static const attachment a;
    bench::paired_times times;
    for (auto _ : state) {
        times.add(bench::thread_time([&] { benchmark::DoNotOptimize(ours(a)); }),
                  bench::thread_time([&] { benchmark::DoNotOptimize(peer(a)); }));
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_current_modifier_vs_unordered_map)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
