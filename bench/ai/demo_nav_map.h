#pragma once
// The demo hall's navigation map for the navigation benchmarks: the kit
// started over the C heap, the mesh file and the graph's inputs with one
// human radius for every slot.

#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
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

} // namespace bench
