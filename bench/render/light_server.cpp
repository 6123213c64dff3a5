// The light server's commit against a plain peer, as the ratio of the least
// processor times over the iterations (counter "ratio", work / reference;
// "share" its inverse): 2,000 dirty proxies of enabled lights whose colour
// changed, committed into their rlights, against a loop copying the same
// records into an array (aim 2). The lights live in a spatial database, as
// in a level: without one an enabled light is never filed, so every commit
// would register it again, which no level does.
//
// The array is a peer that writes less than the commit must: 288 KB of
// contiguous records, where the commit writes each record into its rlight
// (688 bytes apart, 1.4 MB for 2,000 lights), the copy the renderer reads.
// Each change is marked as a colour's (light_changes::other), so the commit
// compares no field with the committed copy.
// "ratio_in_place" is the commit over a plain loop copying each record
// into its rlight's (the flags word left as committed: the records differ
// in colour only), the same records into the same places.

#include <benchmark/benchmark.h>

#include <vector>

#include "spatial/spatial_db.h"
#include "thread_clock.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"

namespace {

constexpr int light_count = 2000;

void commit_vs_record_copy(benchmark::State& state)
{
    uSpatialDB database;
    uSpatialDB* previous_database = g_spatial_space;
    g_spatial_space = &database;
    urender::light_server lights;
    std::vector<gtl::intrusive_ptr<urender::light_proxy>> proxies;
    for (int i = 0; i < light_count; ++i) {
        proxies.push_back(lights.create());
        urender::light_data& d = proxies.back()->data;
        d.flags |= urender::light_flags::enabled;
        d.position = {float(i % 50), 1, float(i / 50)};
        proxies.back()->dirty();
    }
    lights.commit();
    std::vector<urender::light_data> copies(light_count);
    bench::paired_times times, in_place;
    float shade = 0;
    for (auto _ : state) {
        shade += 0.001f;
        for (auto& proxy : proxies) {
            proxy->notify_change(false, urender::light_changes::other);
            proxy->data.color.x = shade;
        }
        const double work = bench::thread_time([&] { lights.commit(); });
        const double reference = bench::thread_time([&] {
            for (int i = 0; i < light_count; ++i)
                copies[size_t(i)] = proxies[size_t(i)]->data;
            benchmark::DoNotOptimize(copies.data());
        });
        const double into_rlights = bench::thread_time([&] {
            for (const auto& proxy : proxies) {
                urender::light_data& committed = proxy->render_light->data;
                const u32 flags = committed.flags;
                committed = proxy->data;
                committed.flags = flags;
            }
        });
        times.add(work, reference);
        in_place.add(work, into_rlights);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["ratio_in_place"] = in_place.ratio();
    proxies.clear();
    lights.commit();
    g_spatial_space = previous_database;
}

} // namespace

BENCHMARK(commit_vs_record_copy)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
