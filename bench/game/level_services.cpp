// Level services on their per-frame paths: one use-flag pass over a registry
// of 10,000 entities (about a hundred refreshed, under the table lock)
// against a bare loop of a hundred virtual calls (the pass takes a weak
// reference to each object and walks its children: expected a few
// microseconds a frame, some twenty times the bare loop); and 100 overlays
// refreshed and drawn each frame (each refresh a frustum test and a search
// of the live list, expected well under a microsecond an overlay). The use
// pass and its bare loop run alternately in one benchmark: "ratio" is the
// least processor time of the pass over the least of the loop's.

#include <benchmark/benchmark.h>

#include <vector>

#include "game/level/level_overlays.h"
#include "vEdiroz/level/igame_level.h"
#include "bench_level.h"
#include "graphics/naming_render.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "uRender/front/server.h"

namespace {

constexpr u32 object_count = 10000;

class refreshing final : public uobject {
public:
    void try_update_use_flags(u32 threshold) override { seen += threshold & 1; }
    u32 seen = 0;
};

using bench::bench_level;

struct filled_registry {
    filled_registry()
    {
        g_entities = &registry;
        for (u32 i = 0; i < object_count; ++i) {
            gtl::intrusive_ptr<refreshing> object(new refreshing);
            (void)registry.e_register(object.get(), u16(256 + i));
            objects.push_back(object);
        }
    }
    ~filled_registry() { g_entities = nullptr; }

    entities_server registry;
    std::vector<gtl::intrusive_ptr<refreshing>> objects;
};

void hundred_virtual_calls(filled_registry& world, u32& at)
{
    for (u32 i = 0; i < 100; ++i)
        world.objects[(at + i) % object_count]->try_update_use_flags(7);
    at = (at + 100) % object_count;
}

void use_pass(benchmark::State& state)
{
    filled_registry world;
    bench_level level;
    bench::paired_times times;
    u32 at = 0;
    for (auto _ : state) {
        const double pass = bench::thread_time([&] { level.mt_update_use(); });
        state.PauseTiming();
        times.add(pass, bench::thread_time([&] { hundred_virtual_calls(world, at); }));
        state.ResumeTiming();
    }
    state.counters["ratio"] = times.ratio();
    benchmark::DoNotOptimize(level.use_refresh_cursor);
}
BENCHMARK(use_pass);

void hundred_virtual_calls_baseline(benchmark::State& state)
{
    filled_registry world;
    u32 at = 0;
    for (auto _ : state)
        hundred_virtual_calls(world, at);
}
BENCHMARK(hundred_virtual_calls_baseline);

void hundred_overlays_a_frame(benchmark::State& state)
{
    level_overlays overlays;
    gtl::intrusive_ptr<vfx::named_model> model(new vfx::named_model(str_shared("ray")));
    std::vector<gtl::intrusive_ptr<refreshing>> owners;
    for (u32 i = 0; i < 100; ++i)
        owners.emplace_back(new refreshing);
    alignas(16) static char context[16];
    for (auto _ : state) {
        for (u32 i = 0; i < 100; ++i)
            overlays.add_cheat_render(gtl::weak_ptr<uobject>(owners[i].get()), model, _vector{float(i), 0, 0, 1},
                                      _matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1.0f,
                                      100000, 0, true);
        overlays.render(*reinterpret_cast<gather_context*>(context));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(hundred_overlays_a_frame);

} // namespace

BENCHMARK_MAIN();
