// The player's script notifications: 30 trigger lists of 64 test triggers
// each, every list told once (the walk that lets a trigger unlink itself
// or another from its call), against a std::vector<std::function<void()>>
// call loop over the same 1,920 calls doing the same work. Aim: within 1x.
// And the filters list the player tells at every state update: 64 filters
// triggers with the border test of the game's, told one countdown step,
// against a plain loop over the same 64 pointers. Aim: within 1.3x.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "objects/vs/player_triggers.h"
#include "thread_clock.h"

namespace {

constexpr int list_count = 30;
constexpr int per_list = 64;

struct counting_trigger final : vs::itrigger_torch {
    void trigger(int value) override { heard += u32(value); }
    u32 heard = 0;
};

struct lists {
    lists()
    {
        triggers.reserve(list_count * per_list);
        for (int l = 0; l < list_count; ++l)
            for (int i = 0; i < per_list; ++i) {
                triggers.push_back(std::make_unique<counting_trigger>());
                counting_trigger* t = triggers.back().get();
                (void)ours[l].add(t);
                peer.push_back([t] { t->heard += 1; });
            }
    }
    vs::listener_list<vs::itrigger_torch> ours[list_count];
    std::vector<std::unique_ptr<counting_trigger>> triggers;
    std::vector<std::function<void()>> peer;
};

void tell_ours(lists& l)
{
    for (auto& list : l.ours)
        list.tell([](vs::itrigger_torch& t) { t.trigger(1); });
}

void tell_peer(lists& l)
{
    for (const std::function<void()>& call : l.peer)
        call();
}

void BM_player_notify_vs_function_loop(benchmark::State& state)
{
    static lists l;
    bench::paired_times times;
    for (auto _ : state) {
        times.add(bench::thread_time([&] { tell_ours(l); }), bench::thread_time([&] { tell_peer(l); }));
        benchmark::DoNotOptimize(l.triggers.front()->heard);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_player_notify_vs_function_loop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The filters trigger's work: once per countdown onto its border.
struct filters_trigger final : vs::itrigger_out_of_filters {
    void trigger(u32 filters_time, u32 mask_time) override
    {
        const u32 watched = filter ? mask_time : filters_time;
        if (last_time > watched && watched == border_time && last_time > border_time)
            ++fired;
        last_time = watched;
    }
    u32 border_time = 30, last_time = 0xFFFFFFFF, fired = 0;
    bool filter = false;
};

struct filters_lists {
    filters_lists()
    {
        for (int i = 0; i < per_list; ++i) {
            triggers.push_back(std::make_unique<filters_trigger>());
            triggers.back()->border_time = u32(i);
            (void)ours.add(triggers.back().get());
            peer.push_back(triggers.back().get());
        }
    }
    vs::listener_list<vs::itrigger_out_of_filters> ours;
    std::vector<std::unique_ptr<filters_trigger>> triggers;
    std::vector<vs::itrigger_out_of_filters*> peer;
    u32 time = 100000;
};

void BM_filters_notify_vs_pointer_loop(benchmark::State& state)
{
    static filters_lists l;
    bench::paired_times times;
    for (auto _ : state) {
        const u32 now = --l.time;
        times.add(bench::thread_time([&] { l.ours.tell([&](vs::itrigger_out_of_filters& t) { t.trigger(now, 0); }); }),
                  bench::thread_time([&] {
                      for (vs::itrigger_out_of_filters* t : l.peer)
                          t->trigger(now, 0);
                  }));
        benchmark::DoNotOptimize(l.triggers.front()->last_time);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_filters_notify_vs_pointer_loop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
