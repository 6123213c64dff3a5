// The pathfinding kit on the demo hall's mesh. nav_path: the kit's
// findShortestPathEx between 200 fixed pairs of points for the demo's human
// shape, no agents, against Detour's own dtNavMeshQuery::findPath and
// findStraightPath on the same mesh and pairs, in the same iteration.
// nav_route: the path manager's build_route for a body of the demo's human
// shape between the same pairs (search, conversion to waypoints with the
// ground's heights, the cleanup), over the demo's covers and the door's
// pe link, against Detour's findPath, findStraightPath and getPolyHeight at
// each corner. graph_load: the navigation graph's load of the demo's three files against
// dtNavMesh::init over the same tile data. The counter "ratio" is ours over
// the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_detour.h"
#include "ai/nav_map_writer.h"
#include "ai/demo_nav_map.h"
#include "ai/movement/ai_path_manager.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

constexpr int pair_count = 200;

// 200 pairs of mesh positions from a fixed generator over the hall and the
// side room.
std::vector<nav::cPosition> fixed_points(const nav::iMesh& mesh)
{
    return bench::fixed_points(mesh, pair_count * 2, 7, -19000, 50000, -19000, 38000);
}

// Detour's query over the kit's mesh, with the default filter.
struct detour_query {
    explicit detour_query(const nav::iMesh::detour& d) { query->init(d.mesh, 4096); }
    ~detour_query() { dtFreeNavMeshQuery(query); }
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
};

// Detour's corridor between two positions and its corners.
struct detour_path {
    dtPolyRef corridor[512];
    int count = 0;
    float straight[512 * 3];
    unsigned char flags[512];
    dtPolyRef refs[512];

    // The corner count; 0 when there is no path.
    int find(dtNavMeshQuery& query, const nav::iMesh::detour& d, const dtQueryFilter& filter, const nav::cPosition& a,
             const nav::cPosition& b)
    {
        float from[3], to[3];
        nav::to_detour(a.x, a.y, 0.0f, from);
        nav::to_detour(b.x, b.y, 0.0f, to);
        query.findPath(d.ref(u32(a.cell)), d.ref(u32(b.cell)), from, to, &filter, corridor, &count, 512);
        int corners = 0;
        if (count == 0 ||
            dtStatusFailed(query.findStraightPath(from, to, corridor, count, straight, flags, refs, &corners, 512)))
            return 0;
        return corners;
    }
};

void nav_path(benchmark::State& state)
{
    bench::demo_map map;
    ground::graph g(map.inputs());
    const nav::iMesh& mesh = *g.mesh;
    const nav::iShape* shape = g.shapes()[0].shape;
    const std::vector<nav::cPosition> points = fixed_points(mesh);
    const nav::iMesh::detour& d = mesh.detour_side();
    detour_query peer(d);
    dtNavMeshQuery* query = peer.query;
    const dtQueryFilter& filter = peer.filter;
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
                detour_path path;
                theirs_found += path.find(*query, d, filter, points[size_t(i) * 2], points[size_t(i) * 2 + 1]) > 0;
            }
        });
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["found"] = double(ours_found) / double(state.iterations());
    state.counters["detour_found"] = double(theirs_found) / double(state.iterations());
}
BENCHMARK(nav_path)->Unit(benchmark::kMillisecond);

class route_body_kind : public base_npc {
public:
    int move_shape_type() const override { return 0; }
    int pathfind_shape_type() const override { return 0; }
};
using route_body = uobject_t<route_body_kind, 0, 25>;

// The demo's covers and cover types in the cover manager.
void load_demo_covers()
{
    ucover::manager& covers = *ucover_manager;
    covers.unload_dynamic();
    covers.cover_types.clear();
    for (u32 i = 0; i < 2; ++i)
        (void)covers.cover_types.emplace_back();
    const std::vector<u8> file = cover_files::level_file(cover_files::demo_level());
    (void)covers.load_level_file(file.data(), u32(file.size()));
}

// Detour's route between two positions, the corners' heights added.
int detour_route(dtNavMeshQuery& query, const nav::iMesh::detour& d, const dtQueryFilter& filter,
                 const nav::cPosition& a, const nav::cPosition& b)
{
    detour_path path;
    const int corners = path.find(query, d, filter, a, b);
    for (int i = 0; i < corners; ++i) {
        float height = 0;
        const dtPolyRef ref = path.refs[i] != 0 ? path.refs[i] : path.corridor[path.count - 1];
        (void)query.getPolyHeight(ref, &path.straight[i * 3], &height);
        benchmark::DoNotOptimize(height);
    }
    return corners;
}

void nav_route(benchmark::State& state)
{
    bench::demo_map map;
    ground::graph_inputs in = map.inputs();
    const std::vector<u8> connections = nav_map::connections_file({{0, 0, 0, 1, nav_map::demo_door_obstacle, -1}});
    in.connections = {connections.data(), connections.size(), "nav_map.connections.pc"};
    ground::holder g(in);
    nav_map::graph_server server;
    server.graph = &g;
    g_uai_server = &server;
    load_demo_covers();
    gtl::intrusive_ptr<route_body> body(new route_body);
    body->health = 100;
    auto brain = std::make_unique<base_brain_unit>();
    brain->construct(body.get(), &g);
    const ai_path_manager& path = brain->animation.path_manager;
    const nav::iMesh& mesh = *g.mesh;
    const std::vector<nav::cPosition> points = fixed_points(mesh);
    const nav::iMesh::detour& d = mesh.detour_side();
    detour_query peer(d);
    dtNavMeshQuery* query = peer.query;
    const dtQueryFilter& filter = peer.filter;
    bench::paired_times times;
    u32 ours_found = 0, theirs_found = 0;
    ai_path_manager::waypoints_t list;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] {
            for (int i = 0; i < pair_count; ++i) {
                const nav::cPosition& a = points[size_t(i) * 2];
                const nav::cPosition& b = points[size_t(i) * 2 + 1];
                const ground::pos from = {a.x, a.y, a.cell}, to = {b.x, b.y, b.cell};
                if (path.build_route(list, g.position(from), from, g.position(to), to, 0, 0, {}, 0))
                    ++ours_found;
            }
        });
        const double theirs = bench::wall_time([&] {
            for (int i = 0; i < pair_count; ++i)
                theirs_found += detour_route(*query, d, filter, points[size_t(i) * 2], points[size_t(i) * 2 + 1]) > 0;
        });
        times.add(ours, theirs);
    }
    list.clear(true);
    brain->destroy();
    brain.reset();
    g_uai_server = nullptr;
    ucover_manager->unload_dynamic();
    state.counters["ratio"] = times.ratio();
    state.counters["found"] = double(ours_found) / double(state.iterations());
    state.counters["detour_found"] = double(theirs_found) / double(state.iterations());
}
BENCHMARK(nav_route)->Unit(benchmark::kMillisecond);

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
