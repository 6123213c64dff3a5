// The run-time records of one skeleton's animation graph: 10,000 mixed
// records (leaves, static motions and holders of sources) made by the
// graph's start, packed into one arena by the next step's pre-update and
// deleted by its stop, against a memcpy of the same bytes into one block.
// The ratio of the least processor times of the two is the counter "ratio";
// the aim is 2 or less.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../tests/support/anim_standins.h"
#include "animation/graph/as_state.h"
#include "animation/graph_runner.h"
#include "core/fs/reader.h"
#include "thread_clock.h"

namespace {

constexpr u8 groups = 100;
constexpr u8 per_group = 99;

// A holder of 100 holders of 99 sources each: leaves and static motions in
// turn, 10,101 records in all.
std::unique_ptr<as::state> mixed_graph()
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    const s16 top = script.graph.add(anim_standins::holder_block(groups));
    for (u8 g = 0; g < groups; ++g) {
        const s16 group = script.graph.add(anim_standins::holder_block(per_group));
        script.graph.link(top, g, group, 0);
        for (u8 i = 0; i < per_group; ++i) {
            const s16 source = script.graph.add(i % 2 ? vfx::static_motion_block({"idle", 0, -1, 0, 0, 1, 0x04})
                                                      : anim_standins::leaf_block());
            script.graph.link(group, i, source, 0);
        }
    }
    script.parent_link = u32(top);
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    return std::unique_ptr<as::state>(as::load_script_chunk(reader, {}, "bench"));
}

void anim_records(benchmark::State& state)
{
    const std::unique_ptr<as::state> graph = mixed_graph();
    if (!graph) {
        state.SkipWithError("the graph did not load");
        return;
    }
    graph_runner runner(graph->start_block(), nullptr, nullptr);
    runner.start();
    const u32 total = runner.arena().runtime_total;
    runner.stop();
    std::vector<u8> source(total, 0x5A), target(total);
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            runner.start();
            benchmark::DoNotOptimize(runner.step(runner.time() + 16));
            runner.stop();
        });
        const double reference = bench::thread_time([&] {
            std::memcpy(target.data(), source.data(), total);
            benchmark::ClobberMemory();
        });
        times.add(work, reference);
    }
    state.counters["records"] = 1.0 + groups + groups * per_group;
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_records)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
