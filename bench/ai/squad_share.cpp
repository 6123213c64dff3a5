// The sharing step of a 32-member squad over full lists (32 records in each
// of the six lists, every record perceived by one member) against a plain
// loop joining the same masks over the same records: ours withdraws the
// last step's shares and chains the members (1 m apart: one chain, no
// sound path asked), then spreads each record under its list's lock, the
// threats through the squad's uber rule; the peer does the same mask
// operations over bare arrays with no lock and the rule inline. Each
// iteration times both in the thread's processor time; the counter
// "ratio" is ours over the peer's least times (aim: 2).

#include <benchmark/benchmark.h>

#include <vector>

#include "ai/squads/agent_memory.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr u32 members = 32, records = 32;

template <class T>
void fill(memory_space::objects<T>& list, u32 now)
{
    for (u32 i = 0; i < records; ++i) {
        T& r = list.records[i];
        r.owner_mask = r.squad_mask = 1u << (i % members);
        r.first_time = r.level_time = now - 1000;
        r.valid_time = now + 100000;
    }
}

// The peer's record: the same masks, bare.
struct plain_record {
    u32 owner = 0, squad = 0, masks[4] = {0, 0, 0, 0};
    u32 first = 0;
};

// The squad knows no uber threats: the uber pass (uber) shares none.
bool plain_uber(const plain_record&)
{
    return false;
}

void plain_share(std::vector<plain_record>& list, u32 group, u32 time, u32 sense_masks, int threats, bool uber)
{
    for (plain_record& r : list) {
        if ((r.owner & group) == 0 || r.first > time || (threats && plain_uber(r) != uber))
            continue;
        r.squad |= group;
        for (u32 m = 0; m < sense_masks; ++m)
            if (group & r.owner & r.masks[m])
                r.masks[m] |= group;
    }
}

void plain_reset(std::vector<plain_record>& list, u32 sense_masks)
{
    for (plain_record& r : list) {
        r.squad &= r.owner;
        for (u32 m = 0; m < sense_masks; ++m)
            r.masks[m] &= r.owner;
    }
}

float never(const agent_manager_memory::share_member&, const agent_manager_memory::share_member&, float max)
{
    return max;
}

void BM_squad_share(benchmark::State& state)
{
    const u32 now = 100000;
    plain_squad_memory pool;
    fill(pool.visible_objects, now);
    fill(pool.sound_objects, now);
    fill(pool.hit_objects, now);
    fill(pool.visible_threats, now);
    fill(pool.sound_threats, now);
    fill(pool.hit_threats, now);
    // Visible lists carry three sense masks, sound lists four, hit lists none.
    const u32 senses[6] = {3, 4, 0, 3, 4, 0};
    std::vector<plain_record> plain[6];
    for (u32 l = 0; l < 6; ++l) {
        plain[l].resize(records);
        for (u32 i = 0; i < records; ++i) {
            plain[l][i].owner = plain[l][i].squad = 1u << (i % members);
            plain[l][i].first = now - 1000;
        }
    }
    agent_manager_memory::share_member chain[members];
    const agent_manager_memory::share_ranges ranges{30, 30, 30};
    bench::paired_times times;
    for (auto _ : state) {
        for (u32 i = 0; i < members; ++i) {
            chain[i] = {};
            chain[i].bit = 1u << i;
            chain[i].position = {float(i) * 0.5f, 0, 0};
        }
        const double ours = thread_time([&] {
            pool.reset_squad_flags();
            pool.share_among(chain, members, ranges, &never, now);
        });
        const double peer = thread_time([&] {
            u32 group = 0;
            for (u32 i = 0; i < members; ++i)
                group |= 1u << i;
            for (u32 l = 0; l < 6; ++l)
                plain_reset(plain[l], senses[l]);
            for (u32 l = 0; l < 3; ++l)
                plain_share(plain[l], group, now, senses[l], 0, false);
            for (bool uber : {true, false})
                for (u32 l = 3; l < 6; ++l)
                    plain_share(plain[l], group, now, senses[l], 1, uber);
        });
        benchmark::DoNotOptimize(plain[0].data());
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["shared"] = double(pool.visible_objects.records[0].squad_mask == 0xFFFFFFFF);
}

} // namespace

BENCHMARK(BM_squad_share)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
