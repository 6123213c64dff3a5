// Script graph hot paths.
//
// Output pins: signalling an output pin against a plain loop over the same
// delegates. A relay's output holds `links` links to the input pins of
// small blocks; pin_output::signal() calls each (with the nesting guard
// around the pass), the other side calls a vector of delegates bound to
// the same handlers. "vs_loop" is the signal's time over the loop's (aim: at most
// 1.2).
//
// Block registry: finding the managers of the 596 registered block types,
// asked in an arbitrary order as a graph file's blocks ask for them (8,192
// ids drawn at random, too long a sequence for the branch predictor to
// learn), against std::lower_bound over a sorted std::vector<u32> of the
// same ids (the bare search, with nothing behind the id). The registry
// should stay within 1.2x of the bare search. Each iteration looks up all
// 8,192.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "core/threading/fastdelegate.h"
#include "objects/vs/vs_block.h"
#include "vs_blocks/vs_register.h"

namespace {

struct counter_block : vs::block {
    void hit() { ++hits; }
    vs::pin_input in{this, vs::on<&counter_block::hit>{}};
    u64 hits = 0;
};

template <class Body>
double seconds_of(Body body, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pin_output_signal(benchmark::State& state)
{
    const u32 links = u32(state.range(0));
    std::vector<counter_block> targets(links);
    vs::pin_output output;
    std::vector<fastdelegate::FastDelegate<void()>> delegates;
    for (counter_block& target : targets) {
        (void)output.link(&target.in);
        delegates.push_back(fastdelegate::MakeDelegate<&counter_block::hit>(&target));
    }
    constexpr int rounds = 64;
    double signal_time = 0, loop_time = 0;
    for (auto _ : state) {
        signal_time += seconds_of([&] { output.signal(); }, rounds);
        state.PauseTiming();
        loop_time += seconds_of(
            [&] {
                for (const auto& delegate : delegates)
                    delegate();
            },
            rounds);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(targets.data());
    state.counters["vs_loop"] = loop_time > 0 ? signal_time / loop_time : 0;
    state.SetItemsProcessed(state.iterations() * rounds * links);
}

// Registered ids drawn at random, the same sequence every run.
std::vector<u32> lookup_order()
{
    if (vs_object_factory().size() == 0)
        vs_register();
    const u_vector<u32>& ids = vs_object_factory().ids();
    std::mt19937 draw(596);
    std::vector<u32> order(8192);
    for (u32& id : order)
        id = ids[u32(draw() % ids.size())];
    return order;
}

void BM_registry_find(benchmark::State& state)
{
    const std::vector<u32> order = lookup_order();
    const auto& factory = vs_object_factory();
    for (auto _ : state)
        for (u32 id : order)
            benchmark::DoNotOptimize(factory.find(id));
    state.SetItemsProcessed(state.iterations() * s64(order.size()));
}

void BM_lower_bound_ids(benchmark::State& state)
{
    const std::vector<u32> order = lookup_order();
    const std::vector<u32> sorted(vs_object_factory().ids().begin(), vs_object_factory().ids().end());
    for (auto _ : state)
        for (u32 id : order) {
            auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
            benchmark::DoNotOptimize(at != sorted.end() && *at == id ? &*at : nullptr);
        }
    state.SetItemsProcessed(state.iterations() * s64(order.size()));
}

} // namespace

BENCHMARK(pin_output_signal)->Arg(2)->Arg(64);
BENCHMARK(BM_registry_find);
BENCHMARK(BM_lower_bound_ids);

BENCHMARK_MAIN();
