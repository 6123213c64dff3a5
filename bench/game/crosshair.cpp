// The crosshair's five rays against a plain loop, in the same run:
//   crosshair  crosshair_cast: the main ray on this thread, the four offset
//              rays as urgent task-pool jobs on the workers
//   loop       the same five ray_pick calls one after another on one thread
// over a static scene of 2,000 boxes filed in the spatial database, 1,000
// casts from spread eyes per iteration. Wall-clock times (the point is
// the spread over threads); the counter "vs_loop" is the loop's least time
// over the crosshair's (aim: 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "game/player/sight/cplayer_crosshair.h"
#include "models/physics_writers.h"
#include "physics/forms/cnx_mesh.h"
#include "static_world.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 box_count = 2000;
constexpr u32 casts = 1000;
constexpr float deg = 3.14159265f / 180.0f;
constexpr u32 options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;

struct scene : bench::world_first {
    scene()
    {
        const vfx::bytes blob = vfx::cooked_box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        data = new cnx_mesh_data(str_shared("bench_box"));
        (void)data->add_mesh(nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "box", 0, 1));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-60, 60);
        for (u32 i = 0; i < box_count; ++i)
            boxes.push_back(bench::static_prop(data, {spread(random), spread(random) * 0.1f, spread(random)}, 0.87f));
        g_spatial_space->commit();
        for (u32 i = 0; i < casts; ++i)
            eyes.push_back({{spread(random), 0, spread(random)}, spread(random) * deg * 3});
    }
    ~scene()
    {
        for (auto& box : boxes)
            bench::remove_static_prop(*box);
        g_spatial_space->commit();
    }
    struct eye {
        _vec3<float> at;
        float yaw;
    };
    gtl::intrusive_ptr<cnx_mesh_data> data;
    std::vector<gtl::intrusive_ptr<uobject>> boxes;
    std::vector<eye> eyes;
};

u32 crosshair_pass(const scene& s, uspatial::ray_cache& cache)
{
    u32 hits = 0;
    crp_task_io rays[5];
    for (const scene::eye& e : s.eyes) {
        crosshair_cast(engine.pool(), e.at, 0, e.yaw, crosshair_max_range, options, true, 0.8f, cache, {}, rays);
        for (const crp_task_io& r : rays)
            hits += r.hit;
    }
    return hits;
}

u32 loop_pass(const scene& s, uspatial::ray_cache& cache)
{
    u32 hits = 0;
    const float a = 0.8f * deg;
    const float turns[5][2] = {{0, 0}, {a, 0}, {-a, 0}, {0, a}, {0, -a}};
    for (const scene::eye& e : s.eyes)
        for (const auto& turn : turns) {
            uspatial::ray_defs ray;
            ray.origin = e.at;
            ray.dir = crosshair_direction(turn[0], e.yaw + turn[1]);
            ray.range = crosshair_max_range;
            ray.options = options;
            ray.query_flags = uspatial::ray_defs::flag_entry_only;
            uspatial::ray_cache copy = cache;
            uspatial::rq_result result;
            hits += uspatial::ray_pick(ray, &copy, result, gtl::weak_ptr<uobject>());
        }
    return hits;
}

double seconds_of(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void crosshair_vs_loop(benchmark::State& state)
{
    scene s;
    // The machine's processors (the platform's count is read at start-up,
    // which a benchmark does not run).
    engine.pool().spawnworkers(std::max(1u, std::thread::hardware_concurrency()));
    uspatial::ray_cache cache;
    double least_crosshair = 1e9, least_loop = 1e9;
    u32 hits[2] = {};
    for (auto _ : state) {
        const double crosshair = seconds_of([&] { hits[0] = crosshair_pass(s, cache); });
        least_crosshair = std::min(least_crosshair, crosshair);
        least_loop = std::min(least_loop, seconds_of([&] { hits[1] = loop_pass(s, cache); }));
        state.SetIterationTime(crosshair);
    }
    const u32 workers = engine.pool().workers();
    engine.pool().exitworkers();
    if (hits[0] != hits[1])
        state.SkipWithError("the two passes hit differently");
    state.counters["vs_loop"] = least_loop / least_crosshair;
    state.counters["workers"] = workers;
}

} // namespace

BENCHMARK(crosshair_vs_loop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
