// Entity scheduler: one frame's pass over 10,000 registered objects spread
// from the camera to 1,000 m, with empty updates, inline or in parallel
// groups (drained by the calling thread, no workers). Each iteration is one
// 16 ms frame: the pass, its jobs, and the serial half's commit.
// "frame_pct" is the time of one such frame in per cent of 1/60 s, by the
// wall clock; "frame_pct_cpu" by the processor time this process used,
// which other work on a shared machine does not inflate.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 object_count = 10000;

class idle_object final : public uobject {
public:
    void scheduler_update(u32 elapsed) override { benchmark::DoNotOptimize(elapsed); }
};

struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 1;
};

void scheduled_pass(benchmark::State& state)
{
    const bool parallel = state.range(0) != 0;
    frame_clock clock;
    entities_core registry;
    g_entities = &registry;
    engine.timing().set_host(&clock);
    engine.timing().initialize();
    centityscheduler& scheduler = g_entity_scheduler;

    std::vector<gtl::intrusive_ptr<idle_object>> objects;
    objects.reserve(object_count);
    urandom::simple placement;
    for (u32 i = 0; i < object_count; ++i) {
        objects.emplace_back(new idle_object);
        objects.back()->xform.c = {placement.range(-1000.0f, 1000.0f), 0, placement.range(-1000.0f, 1000.0f), 1};
        objects.back()->sched_parallel_update = parallel;
        scheduler.register_(objects.back().get());
    }

    u64 updates = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::process_seconds();
    for (auto _ : state) {
        clock.now += 16;
        engine.timing().update();
        scheduler.update();
        while (!engine.pool().idle() || registry.ser_jobs.load() != 0)
            engine.pool().help();
        scheduler.commit();
        scheduler.commit_sync();
        updates += scheduler.stats().scheduled;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["updates_per_frame"] = double(updates) / double(state.iterations());
    const double cpu_seconds = bench::process_seconds() - cpu_start;
    state.counters["frame_pct"] = seconds / double(state.iterations()) * 60.0 * 100.0;
    state.counters["frame_pct_cpu"] = cpu_seconds / double(state.iterations()) * 60.0 * 100.0;

    scheduler.destroy();
    engine.timing().set_host(nullptr);
    g_entities = nullptr;
}

} // namespace

BENCHMARK(scheduled_pass)->Arg(0)->Arg(1)->ArgNames({"parallel"})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
