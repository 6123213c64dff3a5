// The engine's containers against the standard library on the same data:
// appending ints, and looking keys up in a sorted map. Each benchmark times
// the engine container (the reported time) and its standard counterpart in
// the same iteration; the counter "vs_std" is engine time / standard time.
// Large blocks stay in the process's heap (mallopt below) and a first round
// runs untimed, so the arrays grow into memory that is already mapped and
// the ratio compares the containers rather than the kernel's page faults.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <map>
#include <vector>

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"

namespace {

template <class F>
double seconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The keys 0 .. count - 1 spread over u32 in a scrambled order, the same for
// every run.
std::vector<u32> scrambled_keys(u32 count)
{
    std::vector<u32> keys(count);
    u32 state = 1;
    for (u32 i = 0; i < count; ++i)
        keys[i] = i * 2654435761u;
    for (u32 i = count; i > 1; --i) {
        state = state * 214013 + 2531011;
        std::swap(keys[i - 1], keys[(state >> 8) % i]);
    }
    return keys;
}

// Freed blocks of any size go back to the heap, not to the system, and the
// heap is never trimmed: memory touched once stays mapped.
void keep_freed_memory_mapped()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)done;
}

template <class Vector>
void fill(u32 count)
{
    Vector v;
    for (u32 i = 0; i < count; ++i)
        (void)v.push_back(int(i));  // the counts run stay within both limits
    benchmark::DoNotOptimize(v.data());
}

template <class Vector>
void push_ints(benchmark::State& state)
{
    keep_freed_memory_mapped();
    const u32 count = u32(state.range(0));
    fill<Vector>(count);
    fill<std::vector<int>>(count);
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double elapsed = seconds([&] { fill<Vector>(count); });
        theirs += seconds([&] { fill<std::vector<int>>(count); });
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_std"] = ours / theirs;
    state.SetItemsProcessed(state.iterations() * count);
}

void map_lookup(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    const std::vector<u32> keys = scrambled_keys(count);

    u_map<u32, u32> ours_map;
    u_batch_inserter<pair_less_eq<less<u32>>, u_vector<pair<u32, u32>>> batch;
    std::map<u32, u32> std_map;
    for (u32 key : keys) {
        if (!batch.push_back({key, key ^ 1}))
            return state.SkipWithError("the batch refused a key");
        std_map[key] = key ^ 1;
    }
    if (!batch.commit<1>(ours_map))
        return state.SkipWithError("the map refused the batch");

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        u32 sum = 0;
        const double elapsed = seconds([&] {
            for (u32 key : keys)
                sum += ours_map.find(key)->second;
        });
        theirs += seconds([&] {
            for (u32 key : keys)
                sum += std_map.find(key)->second;
        });
        benchmark::DoNotOptimize(sum);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_std"] = ours / theirs;
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK_TEMPLATE(push_ints, u_vector<int>)->Arg(1000)->Arg(32000)->UseManualTime();
BENCHMARK_TEMPLATE(push_ints, u_vector32<int>)->Arg(1000)->Arg(32000)->Arg(1000000)->UseManualTime();
BENCHMARK(map_lookup)->Arg(1000)->Arg(32000)->UseManualTime();

BENCHMARK_MAIN();
