// Script graph hot paths.
//
// Block registry: finding the managers of the 596 registered block types,
// asked in a scattered order as a graph file's blocks ask for them, against
// std::lower_bound over a sorted std::vector<u32> of the same ids (the bare
// search, with nothing behind the id). The registry should stay within
// 1.2x of the bare search. Each iteration looks up all 596 ids.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "vs_blocks/vs_register.h"

namespace {

// The registered ids in a fixed scattered order.
std::vector<u32> lookup_order()
{
    if (vs_object_factory().size() == 0)
        vs_register();
    std::vector<u32> ids;
    for (const auto& each : vs_object_factory().entries())
        ids.push_back(each.clsid);
    // A fixed stride co-prime to 596 visits every id once, far from sorted.
    std::vector<u32> order;
    for (u32 i = 0, at = 0; i < ids.size(); ++i, at = (at + 251) % u32(ids.size()))
        order.push_back(ids[at]);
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
    std::vector<u32> sorted = order;
    std::sort(sorted.begin(), sorted.end());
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
