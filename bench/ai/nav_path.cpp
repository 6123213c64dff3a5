// The pathfinding kit on the demo hall's mesh. nav_path: the kit's
// findShortestPathEx between 200 fixed pairs of points for the demo's human
// shape, no agents, against Detour's own dtNavMeshQuery::findPath and
// findStraightPath on the same mesh and pairs, in the same iteration.
// graph_load: the navigation graph's load of the demo's three files against
// dtNavMesh::init over the same tile data. The counter "ratio" is ours over
// the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_detour.h"
#include "ai/nav_map_writer.h"
#include "ai/demo_nav_map.h"
#include "thread_clock.h"

namespace {

constexpr int pair_count = 200;

// 200 pairs of mesh positions from a fixed generator over the hall and the
// side room.
std::vector<nav::cPosition> fixed_points(const nav::iMesh& mesh)
{
    std::vector<nav::cPosition> points;
    u32 random = 7;
    while (points.size() < pair_count * 2) {
        random = random * 214013u + 2531011u;
        const s32 x = s32((random >> 8) % 50000) - 19000;
        random = random * 214013u + 2531011u;
        const s32 y = s32((random >> 8) % 38000) - 19000;
        const nav::cPosition p = mesh.positionNear3DPoint(x, y, 0, 100, 1000);
        if (p.cell >= 0 && p.x == x && p.y == y)
            points.push_back(p);
    }
    return points;
}

void nav_path(benchmark::State& state)
{
    bench::demo_map map;
    ground::graph g(map.inputs());
    const nav::iMesh& mesh = *g.mesh;
    const nav::iShape* shape = g.shapes()[0].shape;
    const std::vector<nav::cPosition> points = fixed_points(mesh);
    const nav::iMesh::detour& d = mesh.detour_side();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(d.mesh, 4096);
    dtQueryFilter filter;
    bench::paired_times times;
    u32 ours_found = 0, theirs_found = 0;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] {
            for (int i = 0; i < pair_count; ++i) {
                nav::iPath* path = mesh.findShortestPathEx(shape, nullptr, points[size_t(i) * 2],
                                                           points[size_t(i) * 2 + 1]);
                if (path) {
                    ++ours_found;
                    path->destroy();
                }
            }
        });
        const double theirs = bench::wall_time([&] {
            for (int i = 0; i < pair_count; ++i) {
                const nav::cPosition& a = points[size_t(i) * 2];
                const nav::cPosition& b = points[size_t(i) * 2 + 1];
                float from[3], to[3];
                nav::to_detour(a.x, a.y, 0.0f, from);
                nav::to_detour(b.x, b.y, 0.0f, to);
                dtPolyRef corridor[512];
                int count = 0;
                query->findPath(d.ref(u32(a.cell)), d.ref(u32(b.cell)), from, to, &filter, corridor, &count, 512);
                float straight[512 * 3];
                unsigned char flags[512];
                dtPolyRef refs[512];
                int points_out = 0;
                if (count > 0 &&
                    dtStatusSucceed(query->findStraightPath(from, to, corridor, count, straight, flags, refs,
                                                            &points_out, 512)))
                    ++theirs_found;
            }
        });
        times.add(ours, theirs);
    }
    dtFreeNavMeshQuery(query);
    state.counters["ratio"] = times.ratio();
    state.counters["found"] = double(ours_found) / double(state.iterations());
    state.counters["detour_found"] = double(theirs_found) / double(state.iterations());
}
BENCHMARK(nav_path)->Unit(benchmark::kMillisecond);

void graph_load(benchmark::State& state)
{
    bench::demo_map map;
    const ground::graph_inputs in = map.inputs();
    const u8* tile = map.tile.data() + 8;
    const size_t tile_size = map.tile.size() - 8;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] {
            ground::graph g(in);
            benchmark::DoNotOptimize(g.mesh);
        });
        const double theirs = bench::wall_time([&] {
            u8* data = static_cast<u8*>(dtAlloc(tile_size, DT_ALLOC_PERM));
            std::memcpy(data, tile, tile_size);
            dtNavMesh* mesh = dtAllocNavMesh();
            mesh->init(data, int(tile_size), DT_TILE_FREE_DATA);
            benchmark::DoNotOptimize(mesh);
            dtFreeNavMesh(mesh);
        });
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(graph_load)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
