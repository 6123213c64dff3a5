// Script graph hot paths.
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
#include <random>
#include <vector>

#include "vs_blocks/vs_register.h"

namespace {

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

BENCHMARK(BM_registry_find);
BENCHMARK(BM_lower_bound_ids);

BENCHMARK_MAIN();
