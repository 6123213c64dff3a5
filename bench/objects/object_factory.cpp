// Object creation through the class registry against a plain allocation of
// the same class, and the snapshot interpolator's query against a bare lerp.
//
// factory_create of a kind whose record is cached costs two binary searches
// (the registry's 139 entries, the manager's cache) over new, _construct and
// attaching the record; it should stay within 1.5x of new plus _construct.
// The interpolator is asked at a new time every iteration, so its cache
// never answers.

#include <benchmark/benchmark.h>

#include "game/world/world_kinds.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/engine_kinds.h"
#include "objects/spawning/object_managers.h"

namespace {

using entity_manager = object_manager<centity_kind, 1, 25>;

void registry_ready()
{
    if (obj_factory().count() == 0)
        object_factory_construct();
    auto* manager = static_cast<entity_manager*>(obj_factory().find(CLSID_ENTITY));
    manager->load_static_data({CLSID_ENTITY, 1}, nullptr);
}

void BM_factory_create_cached(benchmark::State& state)
{
    registry_ready();
    const u32 class_id = CLSID_ENTITY, static_id = 1;
    for (auto _ : state) {
        iconstructable* object = factory_create(&class_id, &static_id);
        benchmark::DoNotOptimize(object);
        factory_destroy(object);
    }
}

void BM_new_and_construct(benchmark::State& state)
{
    for (auto _ : state) {
        auto* object = new uobject_t<centity_kind, 1, 25>;
        benchmark::DoNotOptimize(object->_construct());
        factory_destroy(object);
    }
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
        benchmark::DoNotOptimize(interp.interpolate(&base, &result, sizeof(result), extrapolated, t));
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

} // namespace

BENCHMARK(BM_factory_create_cached);
BENCHMARK(BM_new_and_construct);
BENCHMARK(BM_interpolate_fresh_time);
BENCHMARK(BM_lerp_two_samples);

BENCHMARK_MAIN();
