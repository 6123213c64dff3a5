// The light server's commit against a plain peer, as the ratio of the least
// processor times over the iterations (counter "ratio", work / reference;
// "share" its inverse): 2,000 dirty proxies of enabled lights whose colour
// changed, committed into their rlights, against a loop copying the same
// records into an array (aim 2).

#include <benchmark/benchmark.h>

#include <vector>

#include "thread_clock.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"

namespace {

constexpr int light_count = 2000;

void commit_vs_record_copy(benchmark::State& state)
{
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
    bench::paired_times times;
    float shade = 0;
    for (auto _ : state) {
        shade += 0.001f;
        for (auto& proxy : proxies) {
            proxy->notify_change();
            proxy->data.color.x = shade;
        }
        const double work = bench::thread_time([&] { lights.commit(); });
        const double reference = bench::thread_time([&] {
            for (int i = 0; i < light_count; ++i)
                copies[size_t(i)] = proxies[size_t(i)]->data;
            benchmark::DoNotOptimize(copies.data());
        });
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

} // namespace

BENCHMARK(commit_vs_record_copy)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
