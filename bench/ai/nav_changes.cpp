// One frame's navigation changes on the demo hall's mesh. nav_changes: 200
// agents of the human radius moved and the graph's apply_changes (the
// queues, the moves, the agent array and the refresh packs on the task
// pool), against DetourTileCache on the same floor: 200 cylinders of the
// same radius removed and added at their new places and the cache's update
// until the mesh is up to date, in the same iteration. The counter "ratio"
// is ours over the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/demo_nav_map.h"
#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_build.h"
#include "thread_clock.h"

namespace {

// Sizes the place lists, the cylinders and the peer's obstacle pool, so both sides carry the same
// load.
constexpr int agent_count = 200;
// A tile is 128 cells of 0.1 m, 12.8 m a side. add_layer stores a layer's width and height in
// single bytes, so this must stay at 255 or below.
constexpr int tile_cells = 128;
constexpr float cell_size = 0.1f, cell_height = 0.05f;

// Layers kept as they are: the peer pays for nothing the kit does not do.
struct plain_compressor final : dtTileCacheCompressor {
    // A plain copy never grows, so the input's size is already the worst case.
    int maxCompressedSize(const int size) override { return size; }
    dtStatus compress(const unsigned char* in, const int size, unsigned char* out, const int capacity,
                      int* written) override
    {
        // The bound guards both directions, since decompress runs through here too. On failure
        // written is left untouched.
        if (size > capacity)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(out, in, size_t(size));
        *written = size;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* in, const int size, unsigned char* out, const int capacity,
                        int* written) override
    {
        return compress(in, size, out, capacity, written);
    }
};

struct walkable_flags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override
    {
        // Detour's query filter passes a polygon only when its flags share a bit with the
        // filter's, so a polygon left at 0 could not be walked.
        for (int i = 0; i < params->polyCount; ++i) {
            areas[i] = 0;
            flags[i] = 1;
        }
    }
};

// The demo floor's tile cache: layers of 128 cells square rasterised by
// Recast, the navigation mesh they build.
struct tile_cache_peer {
    plain_compressor compressor;
    walkable_flags flags;
    dtTileCacheAlloc allocator;
    // The cache keeps pointers to the allocator, compressor and flags above, so this struct must
    // stay where it was built. The destructor's body frees the cache before those members go.
    dtTileCache* cache = dtAllocTileCache();
    dtNavMesh* mesh = dtAllocNavMesh();
    // Stays false when either init in the constructor fails; the benchmark then skips its run.
    bool ready = false;

    explicit tile_cache_peer(const nav::build_input& floor)
    {
        float bmin[3], bmax[3];
        rcCalcBounds(floor.vertices.data(), int(floor.vertices.size() / 3), bmin, bmax);
        int width = 0, height = 0;
        rcCalcGridSize(bmin, bmax, cell_size, &width, &height);
        // Rounds up so that a partly filled tile at the far edge is kept: 300 cells give (300 +
        // 127) / 128 = 3 tiles.
        const int tiles_x = (width + tile_cells - 1) / tile_cells, tiles_z = (height + tile_cells - 1) / tile_cells;
        dtTileCacheParams tcp{};
        std::memcpy(tcp.orig, bmin, sizeof tcp.orig);
        tcp.cs = cell_size;
        tcp.ch = cell_height;
        tcp.width = tile_cells;
        tcp.height = tile_cells;
        tcp.walkableHeight = 1.8f;
        tcp.walkableRadius = 0.0f;
        tcp.walkableClimb = 0.4f;
        tcp.maxSimplificationError = 1.3f;
        // Room for four layers, one above another, in each tile column.
        tcp.maxTiles = tiles_x * tiles_z * 4;
        // A removed obstacle gives its slot back only once an update has rebuilt the tiles it
        // touched. In one round 200 old cylinders may still be leaving while 200 new ones come in,
        // hence 400.
        tcp.maxObstacles = agent_count * 2;
        dtNavMeshParams mp{};
        std::memcpy(mp.orig, bmin, sizeof mp.orig);
        mp.tileWidth = tile_cells * cell_size;
        mp.tileHeight = tile_cells * cell_size;
        mp.maxTiles = tcp.maxTiles;
        // Polygon indices take 14 bits. With Detour's default 32-bit references 18 bits remain for
        // tile and salt, and init refuses fewer than 10 for the salt, so maxTiles can go up to
        // 256.
        mp.maxPolys = 1 << 14;
        if (dtStatusFailed(cache->init(&tcp, &allocator, &compressor, &flags)) || dtStatusFailed(mesh->init(&mp)))
            return;
        for (int tz = 0; tz < tiles_z; ++tz)
            for (int tx = 0; tx < tiles_x; ++tx)
                add_layers(floor, tcp, tx, tz);
        // Builds from the layers stored at the same tx and tz, so they have to be in the cache
        // first.
        for (int tz = 0; tz < tiles_z; ++tz)
            for (int tx = 0; tx < tiles_x; ++tx)
                cache->buildNavMeshTilesAt(tx, tz, mesh);
        ready = true;
    }
    ~tile_cache_peer()
    {
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
    }

    void add_layers(const nav::build_input& floor, const dtTileCacheParams& tcp, int tx, int tz)
    {
        rcConfig cfg{};
        cfg.cs = cell_size;
        cfg.ch = cell_height;
        cfg.walkableSlopeAngle = 45.0f;
        // Recast wants heights in cells: 1.8 m is 36 cells of 0.05 m, rounded up to keep headroom,
        // and the 0.4 m climb is 8, rounded down so that no higher step passes.
        cfg.walkableHeight = int(std::ceil(1.8f / cell_height));
        cfg.walkableClimb = int(std::floor(0.4f / cell_height));
        cfg.tileSize = tile_cells;
        // The extra cells let Recast see the floor beyond the tile's edge and mark the portals to
        // its neighbours. The layers come out without them, back at 128 cells.
        cfg.borderSize = 3;
        cfg.width = cfg.height = tile_cells + cfg.borderSize * 2;
        const float side = tile_cells * cell_size;
        // Tile 1 starts at 12.8 - 0.3 = 12.5 m from the origin and, being 134 cells wide, ends at
        // 25.9 m.
        cfg.bmin[0] = tcp.orig[0] + float(tx) * side - float(cfg.borderSize) * cell_size;
        // The band runs from 1 m below the floor's lowest vertex to 2 m above it; geometry outside
        // is clipped away.
        cfg.bmin[1] = tcp.orig[1] - 1.0f;
        cfg.bmin[2] = tcp.orig[2] + float(tz) * side - float(cfg.borderSize) * cell_size;
        cfg.bmax[0] = cfg.bmin[0] + float(cfg.width) * cell_size;
        cfg.bmax[1] = tcp.orig[1] + 2.0f;
        cfg.bmax[2] = cfg.bmin[2] + float(cfg.height) * cell_size;
        rcContext context(false);
        rcHeightfield* solid = rcAllocHeightfield();
        rcCompactHeightfield* compact = rcAllocCompactHeightfield();
        rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
        const int triangles = int(floor.triangles.size() / 3), vertices = int(floor.vertices.size() / 3);
        // Zero is Recast's unwalkable area. The marking below only sets triangles within the slope
        // limit, so steeper ones keep it.
        std::vector<unsigned char> areas(size_t(triangles), 0);
        // Should a stage fail, the tile simply gets no layers, and the three frees below still
        // run.
        if (rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
            rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, floor.vertices.data(), vertices,
                                    floor.triangles.data(), triangles, areas.data());
            rcRasterizeTriangles(&context, floor.vertices.data(), vertices, floor.triangles.data(), areas.data(),
                                 triangles, *solid, cfg.walkableClimb);
            if (rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact) &&
                rcBuildHeightfieldLayers(&context, *compact, cfg.borderSize, cfg.walkableHeight, *layers))
                for (int i = 0; i < layers->nlayers; ++i)
                    add_layer(layers->layers[i], tcp, tx, tz, i);
        }
        rcFreeHeightfieldLayerSet(layers);
        rcFreeCompactHeightfield(compact);
        rcFreeHeightField(solid);
    }

    void add_layer(const rcHeightfieldLayer& layer, const dtTileCacheParams& tcp, int tx, int tz, int index)
    {
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // Detour calls the tile's second axis y; on the ground it is z.
        header.ty = tz;
        header.tlayer = index;
        std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
        std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
        header.width = (unsigned char)layer.width;
        header.height = (unsigned char)layer.height;
        header.minx = (unsigned char)layer.minx;
        header.maxx = (unsigned char)layer.maxx;
        header.miny = (unsigned char)layer.miny;
        header.maxy = (unsigned char)layer.maxy;
        header.hmin = (unsigned short)layer.hmin;
        header.hmax = (unsigned short)layer.hmax;
        (void)tcp;
        unsigned char* data = nullptr;
        int size = 0;
        // Allocates data, header included. The flag hands it to the cache, which frees it with the
        // tile.
        if (dtStatusSucceed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                                  &size)))
            cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr);
    }

    void update()
    {
        bool done = false;
        // One update rebuilds at most one tile, so a round that touches several needs several
        // calls.
        while (!done)
            cache->update(0.0f, mesh, &done);
    }
};

// 200 places in the hall from a fixed generator, and the same moved by a
// step: the two rounds of an agent's moves.
std::vector<ground::pos> fixed_places(const ground::graph& g, nav::iShape* shape, float step)
{
    std::vector<ground::pos> places;
    // The fixed seed gives both calls the same draws, differing only by step in x.
    u32 random = 5;
    while (places.size() < agent_count) {
        random = random * 214013u + 2531011u;
        // The low 8 bits are dropped because they repeat quickly in this kind of generator. The
        // first draw is 3601076, shifted to 14066, so x = 14.066 - 17 = -2.934 m, or -2.634 with a
        // step of 0.3.
        const float x = float((random >> 8) % 34000) * 0.001f - 17.0f + step;
        random = random * 214013u + 2531011u;
        const float z = float((random >> 8) % 34000) * 0.001f - 17.0f;
        ground::pos p;
        if (g.position(p, {x, 0, z, 1}, 1.0f, nullptr, shape, 1, {}, -1.0f))
            places.push_back(p);
    }
    return places;
}

void nav_changes(benchmark::State& state)
{
    bench::demo_map map;
    ground::graph g(map.inputs());
    nav::iShape* shape = g.shapes()[0].shape;
    // Both lists are drawn before any agent is placed, so no agent can influence the choice.
    const std::vector<ground::pos> places[2] = {fixed_places(g, shape, 0.0f), fixed_places(g, shape, 0.3f)};
    std::vector<nav::iAgent*> agents;
    for (const ground::pos& p : places[0]) {
        agents.push_back(g.mesh->placeAgent(shape, {p.x, p.y, p.cell}));
        g.register_agent_add(agents.back(), g.npc_os);
    }
    // Settles the additions outside the timing, leaving only moves for the measured frames.
    g.apply_changes(0);

    tile_cache_peer peer(nav_map::demo_hall());
    if (!peer.ready) {
        state.SkipWithError("the tile cache was not built");
        return;
    }
    std::vector<dtObstacleRef> cylinders(agent_count, 0);
    const float radius = float(shape->radius()) * 0.001f;
    const auto add_cylinder = [&](int i, const ground::pos& p) {
        // The kit's positions are in thousandths of a metre with the ground plane in x and y;
        // Detour wants metres with y up.
        const float at[3] = {float(p.x) * 0.001f, 0.0f, float(p.y) * 0.001f};
        // Detour takes 64 requests at a time: the update makes room.
        while (peer.cache->addObstacle(at, radius, 1.8f, &cylinders[size_t(i)]) & DT_BUFFER_TOO_SMALL)
            peer.cache->update(0.0f, peer.mesh);
    };
    for (int i = 0; i < agent_count; ++i)
        add_cylinder(i, places[0][size_t(i)]);
    // Leaves no request pending, so the first timed round pays only for its own changes.
    peer.update();

    bench::paired_times times;
    // Agents and cylinders stand at places[0], so the first move goes to places[1].
    int round = 1;
    for (auto _ : state) {
        const std::vector<ground::pos>& to = places[round];
        const double ours = bench::wall_time([&] {
            for (int i = 0; i < agent_count; ++i)
                g.register_agent_move(agents[size_t(i)], to[size_t(i)]);
            g.apply_changes(0);
        });
        const double theirs = bench::wall_time([&] {
            for (int i = 0; i < agent_count; ++i) {
                // The removal must come before add_cylinder, which overwrites this reference with
                // the new one. A round makes 400 requests, so updates forced by a full queue fall
                // within the peer's time.
                while (peer.cache->removeObstacle(cylinders[size_t(i)]) & DT_BUFFER_TOO_SMALL)
                    peer.cache->update(0.0f, peer.mesh);
                add_cylinder(i, to[size_t(i)]);
            }
            peer.update();
        });
        times.add(ours, theirs);
        // Swaps the two lists, so every iteration really moves the agents instead of registering
        // the places they already hold.
        round = 1 - round;
    }
    state.counters["ratio"] = times.ratio();
    // The destroys are only registered here; the last apply_changes works them off while the graph
    // is still alive.
    for (nav::iAgent* a : agents)
        g.register_destroy(a, nullptr, nullptr);
    g.apply_changes(0);
}
BENCHMARK(nav_changes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
