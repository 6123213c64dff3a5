// The light level at the demo player's place: calculate_luminosity over 32
// lights (8 of them shadowed, each by one ray; the rest unshadowed point
// lights) found by one box query of the spatial database, and the sun's
// ray, against a plain loop doing the same box query into a vector of
// copied records, the same point falloffs and the same rays through the
// same database. It runs every frame on the task pool for the player.
// Aim: within 1.3x.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/world/stealth_base.h"
#include "physics/world/ray_front.h"
#include "spatial/spatial_db.h"
#include "spatial/spatial_entity.h"
#include "thread_clock.h"
#include "uRender/lights/light.h"

namespace {

constexpr int light_count = 32;
constexpr int shadowed_every = 4;

class bench_light : public spatial_entity {
public:
    explicit bench_light(const urender::light_data& data)
    {
        record.data = data;
        center = data.position;
        radius = data.range;
        type_flags.store(query_flag::light);
        spatial_register();
        sector = 1;
    }
    ~bench_light() override { spatial_unregister(0); }
    void* dcast_light() override { return static_cast<urender::light*>(&record); }

    urender::light record;
};

struct scene {
    scene()
    {
        g_spatial_space = database_create();
        for (int i = 0; i < light_count; ++i) {
            urender::light_data d;
            const bool shadowed = i % shadowed_every == 0;
            d.flags = (d.flags & ~urender::light_flags::type_mask) |
                      (shadowed ? urender::light_omni_shadowed : urender::light_omni_normal);
            const float a = float(i) * 0.7f;
            d.position = {std::cos(a) * 3.0f, 2.0f + float(i % 3), std::sin(a) * 3.0f};
            d.range = 8;
            lights.push_back(std::make_unique<bench_light>(d));
        }
        g_spatial_space->commit();
        query.sector = 1;
        query.centre = {0, 0.9f, 0};
        query.radius = 0.9f;
        query.rate = 3;
        query.dt = 1.0f / 30;
        env.sun_travel = {0, -1, 0};
        env.sun_colour = {0.5f, 0.5f, 0.5f};
        env.hemi_colour = {0.1f, 0.1f, 0.1f};
    }

    std::vector<std::unique_ptr<bench_light>> lights;
    luminosity_env env;
    luminosity_query query;
};

float ours(const scene& s, urandom::simple& random)
{
    _vec3<float> colour = {0, 0, 0}, direction = {0, 0, 0};
    return calculate_luminosity(s.env, s.query, random, colour, direction);
}

struct peer_light {
    urender::light_data data;
};

struct peer_collector {
    std::vector<const urender::light_data*>* list;
    bool take(uspatial::entity* e)
    {
        if (void* light = e->dcast_light())
            list->push_back(&static_cast<urender::light*>(light)->data);
        return false;
    }
};

bool peer_blocked(const _vec3<float>& from, const _vec3<float>& dir, float length, uspatial::ray_cache& cache)
{
    uspatial::ray_defs ray;
    ray.origin = from;
    ray.dir = dir;
    ray.range = length;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    ray.query_flags = 2;
    return uspatial::ray_test(ray, &cache, gtl::weak_ptr<uobject>());
}

float peer(const scene& s, std::vector<const urender::light_data*>& list)
{
    list.clear();
    peer_collector collector{&list};
    const float r = s.query.radius;
    (void)g_spatial_space->q_box(fastdelegate::MakeDelegate<&peer_collector::take>(&collector), 0, query_flag::light,
                                 s.query.centre, {r, r, r});
    const _vec3<float> p = {s.query.centre.x, s.query.centre.y + 0.3f * r, s.query.centre.z};
    uspatial::ray_cache cache;
    float sum = 0;
    for (const urender::light_data* d : list) {
        const _vec3<float> v = {p.x - d->position.x, p.y - d->position.y, p.z - d->position.z};
        const float t = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float k = 1.0f - t / d->range;
        if (k < 0.001f)
            continue;
        if (urender::light_type_shadowed(d->type()) &&
            peer_blocked(d->position, {v.x / t, v.y / t, v.z / t}, t - d->near_plane, cache))
            continue;
        sum += k * d->color.x;
    }
    if (!peer_blocked(p, {0, 1, 0}, 1000, cache))
        sum += s.env.sun_colour.x;
    return sum + s.env.hemi_colour.x;
}

void BM_calculate_luminosity_vs_loop(benchmark::State& state)
{
    static const scene s;
    urandom::simple random;
    std::vector<const urender::light_data*> list;
    list.reserve(64);
    bench::paired_times times;
    for (auto _ : state) {
        times.add(bench::thread_time([&] { benchmark::DoNotOptimize(ours(s, random)); }),
                  bench::thread_time([&] { benchmark::DoNotOptimize(peer(s, list)); }));
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_calculate_luminosity_vs_loop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
