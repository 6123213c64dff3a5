// The navigation graph's queries on the demo hall's mesh, for 64 bodies a
// frame. ground_queries: each body's position resolve (from its position a
// step before, as the brains' trackers ask it) and a 5 m direction check,
// against Detour's findNearestPoly and raycast on the same mesh and points,
// in the same iteration. The counter "ratio" is ours over the peer's (least
// times of the runs).

#include <benchmark/benchmark.h>

#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_detour.h"
#include "ai/nav_map_writer.h"
#include "ai/demo_nav_map.h"
#include "thread_clock.h"

namespace {

constexpr int body_count = 64;

struct body {
    ground::pos previous;
    _vector now;
    _vector ahead;
};

// 64 bodies in the hall from a fixed generator, each a step (0.1 m) on from
// its previous position and looking 5 m ahead.
std::vector<body> fixed_bodies(const ground::graph& g, nav::iShape* shape)
{
    std::vector<body> bodies;
    u32 random = 11;
    while (bodies.size() < body_count) {
        random = random * 214013u + 2531011u;
        const float x = float((random >> 8) % 30000) * 0.001f - 15.0f;
        random = random * 214013u + 2531011u;
        const float z = float((random >> 8) % 30000) * 0.001f - 15.0f;
        body b;
        if (!g.position(b.previous, {x, 0, z, 1}, 1.0f, nullptr, shape, 1, {}, -1.0f))
            continue;
        b.now = {x + 0.1f, 0, z, 1};
        b.ahead = {x + 0.1f + 3.0f, 0, z + 4.0f, 1};
        bodies.push_back(b);
    }
    return bodies;
}

void ground_queries(benchmark::State& state)
{
    bench::demo_map map;
    ground::graph g(map.inputs());
    nav::iShape* shape = g.shapes()[0].shape;
    const std::vector<body> bodies = fixed_bodies(g, shape);
    const nav::iMesh::detour& d = g.mesh->detour_side();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(d.mesh, 2048);
    dtQueryFilter filter;
    const float extents[3] = {0.4f, 1.0f, 0.4f};
    bench::paired_times times;
    u32 ours_clear = 0, theirs_clear = 0;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] {
            for (const body& b : bodies) {
                ground::pos at = b.previous, to;
                if (g.position(at, b.now, 1.0f, g.move_cc, shape, 1, {}, -1.0f) &&
                    g.check_direction(at, to, b.ahead, g.move_cc, shape, {}))
                    ++ours_clear;
            }
        });
        const double theirs = bench::wall_time([&] {
            for (const body& b : bodies) {
                const float here[3] = {b.now.x, b.now.y, b.now.z}, there[3] = {b.ahead.x, b.ahead.y, b.ahead.z};
                dtPolyRef start = 0;
                float nearest[3];
                query->findNearestPoly(here, extents, &filter, &start, nearest);
                float t = 0, normal[3];
                dtPolyRef path[64];
                int count = 0;
                if (start && dtStatusSucceed(query->raycast(start, nearest, there, &filter, &t, normal, path, &count, 64)) &&
                    t > 1.0f)
                    ++theirs_clear;
            }
        });
        times.add(ours, theirs);
    }
    dtFreeNavMeshQuery(query);
    state.counters["ratio"] = times.ratio();
    state.counters["clear"] = double(ours_clear) / double(state.iterations());
    state.counters["detour_clear"] = double(theirs_clear) / double(state.iterations());
}
BENCHMARK(ground_queries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
