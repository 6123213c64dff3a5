// The built-in script library. Lookup by id, which a task runs at every
// script change of every NPC: scr_by_id over all 250 ids in a shuffled
// order against std::lower_bound on a sorted std::vector of (id, pointer)
// pairs. Building, which runs at level load: 250 scripts assembled with the
// builder (the library's own part counts and values) and their table
// committed in one batch, against a plain loop filling 250 std::vectors
// with the same parts and sorting the pairs. The counter "ratio" is ours
// over the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "thread_clock.h"

namespace {

using entry = std::pair<u32, const ai_script*>;

// Every id 1 to 250, many times over, in an order a branch predictor
// cannot learn.
std::vector<u32> shuffled_ids()
{
    std::vector<u32> ids;
    u32 x = 12345;
    for (u32 i = 0; i < 64 * 250; ++i) {
        x = x * 214013u + 2531011u;
        ids.push_back(1 + (x >> 16) % 250);
    }
    return ids;
}

void scr_by_id(benchmark::State& state)
{
    const ai_script_manager& library = ai_script_manager::instance();
    std::vector<entry> sorted;
    for (u32 id = 1; id < ai::script_count; ++id)
        sorted.push_back({id, library.scr_by_id(id)});
    const std::vector<u32> ids = shuffled_ids();
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 id : ids)
                benchmark::DoNotOptimize(library.scr_by_id(id));
        });
        const double theirs = bench::thread_time([&] {
            for (u32 id : ids) {
                const auto at = std::lower_bound(sorted.begin(), sorted.end(), id,
                                                 [](const entry& e, u32 key) { return e.first < key; });
                benchmark::DoNotOptimize(at != sorted.end() && at->first == id ? at->second : nullptr);
            }
        });
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(scr_by_id)->Unit(benchmark::kMicrosecond);

void build_ours(const ai_script_manager& library)
{
    std::unique_ptr<ai_script[]> scripts(new ai_script[ai::script_count]);
    using id_batch = u_batch_inserter<pair_less_eq<less<u32>>, u_vector<pair<u32, const ai_script*>>>;
    id_batch batch;
    for (u32 id = 1; id < ai::script_count; ++id) {
        ai_script& made = scripts[id];
        made._id = id;
        for (const ai_script_part& part : library.scr_by_id(id)->parts)
            (void)made.parts.add(part.code, part._data_0, part._data_1, part._data_2, part._data_3);
        (void)batch.push_back({id, &made});
    }
    u_map<u32, const ai_script*> table;
    (void)batch.commit<1>(table);
    benchmark::DoNotOptimize(table.begin());
}

void build_plain(const ai_script_manager& library)
{
    std::vector<std::vector<ai_script_part>> scripts(ai::script_count);
    std::vector<entry> table;
    for (u32 id = 1; id < ai::script_count; ++id) {
        for (const ai_script_part& part : library.scr_by_id(id)->parts)
            scripts[id].push_back(part);
        table.push_back({id, nullptr});
    }
    std::sort(table.begin(), table.end(), [](const entry& a, const entry& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(table.data());
}

void build_library(benchmark::State& state)
{
    const ai_script_manager& library = ai_script_manager::instance();
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] { build_ours(library); });
        const double theirs = bench::thread_time([&] { build_plain(library); });
        times.add(mine, theirs);
    }
    u32 parts = 0;
    for (u32 id = 1; id < ai::script_count; ++id)
        parts += library.scr_by_id(id)->parts.size();
    state.counters["parts"] = double(parts);
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(build_library)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
