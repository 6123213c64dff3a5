#pragma once
// A graph over a mesh built here (one shape slot of 0.3 m), the kit started
// with the test's allocator, for the query and change tests.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"

namespace ground_tests {

inline float slot_radius(u32)
{
    return 0.3f;
}

class graph_fixture : public ::testing::Test {
public:
    void SetUp() override { kit = nav::getIPathEngine(&errors, &allocator); }
    void TearDown() override
    {
        graph.reset();
        pool.clear();
        nav::shutDownPathEngine();
    }

    // The graph of `floor` (no mesh for an empty input).
    ground::holder& load(const nav::build_input& floor)
    {
        mesh = floor.triangles.empty() ? std::vector<u8>() : nav_map::mesh_file(floor, 1);
        ground::graph_inputs in;
        in.mesh = {mesh.data(), mesh.size(), "nav_map.bin"};
        in.kit = kit;
        in.pool = &pool;
        in.shape_radius = slot_radius;
        graph = std::make_unique<ground::holder>(in);
        return *graph;
    }
    nav::iShape* shape() const { return graph->shapes()[0].shape; }
    // The mesh position under a world point, with the graph's resolve.
    ground::pos at(float x, float z, float y = 0.0f) const
    {
        ground::pos p;
        graph->position(p, {x, y, z, 1}, 0.5f, nullptr, shape(), 1, {}, -1.0f);
        return p;
    }

    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    nav::iPathEngine* kit = nullptr;
    uai::shape_pool pool;
    std::vector<u8> mesh;
    std::unique_ptr<ground::holder> graph;
};

} // namespace ground_tests
