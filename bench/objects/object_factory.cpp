// Object creation through the class registry against a plain allocation of
// the same class, and the snapshot interpolator's query against a bare lerp.
//
// factory_create of a kind whose record is cached costs two binary searches
// (the registry's 139 entries, the manager's cache) over new, _construct and
// attaching the record; it should stay within 1.5x of new plus _construct.
// The interpolator is asked at a new time every iteration, so its cache
// never answers.
//
// Each pair also runs alternately in one benchmark, 1,000 calls a side:
// "ratio" is the least processor time of ours over the least of the peer's.

#include <benchmark/benchmark.h>

#include "game/world/world_kinds.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/engine_kinds.h"
#include "objects/spawning/object_managers.h"
#include "thread_clock.h"

namespace {

using entity_manager = object_manager<centity_kind, 1, 25>;

void registry_ready()
{
    if (obj_factory().count() == 0)
        object_factory_construct();
    auto* manager = static_cast<entity_manager*>(obj_factory().find(CLSID_ENTITY));
    manager->load_static_data({CLSID_ENTITY, 1}, nullptr);
}

constexpr int pair_calls = 1000;

void create_cached(u32 class_id, u32 static_id)
{
    iconstructable* object = factory_create(&class_id, &static_id);
    benchmark::DoNotOptimize(object);
    factory_destroy(object);
}

void new_and_construct()
{
    auto* object = new uobject_t<centity_kind, 1, 25>;
    benchmark::DoNotOptimize(object->_construct());
    factory_destroy(object);
}

void BM_factory_create_cached(benchmark::State& state)
{
    registry_ready();
    for (auto _ : state)
        create_cached(CLSID_ENTITY, 1);
}

void BM_new_and_construct(benchmark::State& state)
{
    for (auto _ : state)
        new_and_construct();
}

void BM_factory_vs_new(benchmark::State& state)
{
    registry_ready();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([] {
            for (int i = 0; i < pair_calls; ++i)
                create_cached(CLSID_ENTITY, 1);
        });
        const double peer = bench::thread_time([] {
            for (int i = 0; i < pair_calls; ++i)
                new_and_construct();
        });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

using snapshot = uobject::network_params;

snapshot at(float x)
{
    snapshot s;
    s.position = {x, x, x, 0};
    return s;
}

void BM_interpolate_fresh_time(benchmark::State& state)
{
    network_interp_t<snapshot, 25> interp;
    for (u32 i = 0; i < 8; ++i)
        interp.add(at(float(i)), 1000 + 100 * i, 1000);
    snapshot base, result;
    int extrapolated = 0;
    u32 t = 1001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(interp.interpolate(base, result, extrapolated, t));
        t = t < 1699 ? t + 1 : 1001;
    }
}

void BM_lerp_two_samples(benchmark::State& state)
{
    const snapshot a = at(0), b = at(1);
    snapshot result;
    float f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(result.interpolate(a, b, f, 0, 0, 0));
        f = f < 1 ? f + 0.001f : 0;
    }
}

void BM_interpolate_vs_lerp(benchmark::State& state)
{
    network_interp_t<snapshot, 25> interp;
    for (u32 i = 0; i < 8; ++i)
        interp.add(at(float(i)), 1000 + 100 * i, 1000);
    const snapshot a = at(0), b = at(1);
    snapshot base, result;
    int extrapolated = 0;
    u32 t = 1001;
    float f = 0;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (int i = 0; i < pair_calls; ++i) {
                benchmark::DoNotOptimize(interp.interpolate(base, result, extrapolated, t));
                t = t < 1699 ? t + 1 : 1001;
            }
        });
        const double peer = bench::thread_time([&] {
            for (int i = 0; i < pair_calls; ++i) {
                benchmark::DoNotOptimize(result.interpolate(a, b, f, 0, 0, 0));
                f = f < 1 ? f + 0.001f : 0;
            }
        });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(BM_factory_vs_new);
BENCHMARK(BM_interpolate_vs_lerp);
BENCHMARK(BM_factory_create_cached);
BENCHMARK(BM_new_and_construct);
BENCHMARK(BM_interpolate_fresh_time);
BENCHMARK(BM_lerp_two_samples);

BENCHMARK_MAIN();
