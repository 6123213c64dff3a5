// Raising the level's signals: 1,000 subscriptions on 100 names (ten per
// name, no sending graph, so every subscriber is called). One iteration
// raises each name once: by name, a lower-bound search of the bus's table;
// by id, a scan of the table for the name's CRC. Each iteration also times
// the same 100 raises done the same way by standard containers calling the
// same delegates: by name, std::equal_range over a sorted
// std::vector<std::pair<str_shared, delegate>>; by id, a linear scan of a
// std::vector<std::pair<u32, delegate>> of the names' CRCs. The counter
// "vs_std" is the bus's time over that loop's, by the thread's processor
// time (the aim for raising by name is at most 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "game/level/level_signal_bus.h"
#include "thread_clock.h"

namespace {

constexpr u32 name_count = 100;
constexpr u32 per_name = 10;

struct alignas(8) target {
    void run() { ++calls; }
    u64 calls = 0;
};

using entry = std::pair<str_shared, level_signal_bus::handler>;

str_shared name_of(u32 n)
{
    char text[32];
    std::snprintf(text, sizeof text, "signal_%03u", n);
    return str_shared(text);
}

struct setup {
    setup() : targets(name_count * per_name)
    {
        for (u32 n = 0; n < name_count; ++n) {
            names.push_back(name_of(n));
            for (u32 k = 0; k < per_name; ++k) {
                const auto call = level_signal_bus::handler::bind<&target::run>(&targets[n * per_name + k]);
                bus.subscribe(names.back(), call, nullptr);
                plain.emplace_back(names.back(), call);
                plain_ids.emplace_back(names.back().crc(), call);
            }
        }
        std::stable_sort(plain.begin(), plain.end(), by_name);
    }

    static bool by_name(const entry& a, const entry& b) { return a.first < b.first; }

    void raise_plain()
    {
        for (const str_shared& name : names) {
            const auto range = std::equal_range(plain.begin(), plain.end(), entry(name, {}), by_name);
            for (auto at = range.first; at != range.second; ++at)
                at->second();
        }
    }

    void raise_plain_by_id(const std::vector<u32>& ids)
    {
        for (u32 id : ids)
            for (const auto& [crc, call] : plain_ids)
                if (crc == id)
                    call();
    }

    std::vector<target> targets;
    std::vector<str_shared> names;
    level_signal_bus bus;
    std::vector<entry> plain;
    std::vector<std::pair<u32, level_signal_bus::handler>> plain_ids;
};

template <class Raise, class Peer>
void raise_all(benchmark::State& state, Raise raise, Peer peer)
{
    setup s;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += bench::thread_time([&] { raise(s); });
        state.PauseTiming();
        theirs += bench::thread_time([&] { peer(s); });
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(s.targets.back().calls);
    state.counters["vs_std"] = theirs > 0 ? ours / theirs : 0;
    state.SetItemsProcessed(state.iterations() * name_count);
}

void BM_raise_by_name(benchmark::State& state)
{
    raise_all(
        state,
        [](setup& s) {
            for (const str_shared& name : s.names)
                s.bus.signal(name, nullptr, 0);
        },
        [](setup& s) { s.raise_plain(); });
}

void BM_raise_by_id(benchmark::State& state)
{
    std::vector<u32> ids;
    for (u32 n = 0; n < name_count; ++n)
        ids.push_back(name_of(n).crc());
    raise_all(
        state,
        [&ids](setup& s) {
            for (u32 id : ids)
                s.bus.signal(id, nullptr, 0);
        },
        [&ids](setup& s) { s.raise_plain_by_id(ids); });
}

} // namespace

BENCHMARK(BM_raise_by_name);
BENCHMARK(BM_raise_by_id);
BENCHMARK_MAIN();
