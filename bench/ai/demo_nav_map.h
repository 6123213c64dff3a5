#pragma once
// The demo hall's navigation map for the navigation benchmarks: the kit
// started over the C heap, the mesh file and the graph's inputs with one
// human radius for every slot; the fixed places the benchmarks walk between.

#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"

namespace bench {

inline float human_radius(u32)
{
    return 0.4f;
}

struct demo_map {
    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    nav::iPathEngine* kit = nav::getIPathEngine(&errors, &allocator);
    uai::shape_pool pool;
    std::vector<u8> mesh = nav_map::mesh_file(nav_map::demo_hall(), nav_map::demo_shape_slots, 0);
    std::vector<u8> tile = nav_map::mesh_block(nav_map::demo_hall());

    ~demo_map()
    {
        pool.clear();
        nav::shutDownPathEngine();
    }

    ground::graph_inputs inputs()
    {
        ground::graph_inputs in;
        in.mesh = {mesh.data(), mesh.size(), "nav_map.bin"};
        in.kit = kit;
        in.pool = &pool;
        in.shape_radius = human_radius;
        return in;
    }
};

// `count` mesh positions from a fixed generator (seed `seed`), x from
// x_min over x_span millimetres and y (world z) from y_min over y_span;
// places off the mesh, or that the mesh moves, are drawn again.
inline std::vector<nav::cPosition> fixed_points(const nav::iMesh& mesh, size_t count, u32 seed, s32 x_min,
                                                u32 x_span, s32 y_min, u32 y_span)
{
    std::vector<nav::cPosition> points;
    u32 random = seed;
    while (points.size() < count) {
        random = random * 214013u + 2531011u;
        const s32 x = s32((random >> 8) % x_span) + x_min;
        random = random * 214013u + 2531011u;
        const s32 y = s32((random >> 8) % y_span) + y_min;
        const nav::cPosition p = mesh.positionNear3DPoint(x, y, 0, 100, 1000);
        if (p.cell >= 0 && p.x == x && p.y == y)
            points.push_back(p);
    }
    return points;
}

} // namespace bench
