#pragma once
// The route and goal tests' fixture: a graph over a mesh built here with
// the navigation service's shapes, the process's cover manager emptied,
// the engine's clock a second on, and bodies standing on the mesh with
// brains whose drivers have test motors.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_fixture.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/nav_map_writer.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/ai/test_motor.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace route_fixture {

class route_body_kind : public base_npc {
public:
    int pathfind_shape_type() const override { return 0; }
    int move_shape_type() const override { return 0; }
    float offmesh_penalty() const override { return penalty; }
    // A box 0.8 m deep.
    void physics_box(_aabb3& box) const override { box = {{-0.3f, 0, -0.4f, 1}, {0.3f, 1.8f, 0.4f, 1}}; }
    // The fixture's brains are not owned by their bodies: a test that has
    // another brain read this body's brain names it here.
    base_brain_unit* base_brains() override { return named_brain ? named_brain : base_npc::base_brains(); }
    const base_brain_unit* base_brains() const override
    {
        return named_brain ? named_brain : base_npc::base_brains();
    }
    float penalty = 0;
    base_brain_unit* named_brain = nullptr;
};
using route_body = uobject_t<route_body_kind, 0, 25>;

class routes : public ground_tests::graph_fixture {
protected:
    void SetUp() override
    {
        graph_fixture::SetUp();
        clock.advance(1000);
        g_level = &level;
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
    }
    void TearDown() override
    {
        for (auto& b : brains)
            b->destroy();
        brains.clear();
        bodies.clear();
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
        if (graph)
            graph->apply_changes(0);
        g_uai_server = nullptr;
        g_level = nullptr;
        graph_fixture::TearDown();
    }
    // The mesh, and a body standing at (x, z) with its brain on it.
    void on(const nav::build_input& floor)
    {
        server.graph = &load(floor);
        g_uai_server = &server;
    }
    route_body& stand(float x, float z, float y = 0)
    {
        bodies.emplace_back(new route_body);
        route_body& b = *bodies.back();
        b.health = 100;
        b.xform.c = {x, y, z, 1};
        brains.emplace_back(new movement_test::motor_brain);
        brains.back()->construct(&b, graph.get());
        return b;
    }
    ai_path_manager& path(u32 i = 0) { return brains[i]->animation.path_manager; }
    movement_test::motor_brain& brain(u32 i = 0) { return *brains[i]; }
    ai_animation& driver(u32 i = 0) { return brains[i]->animation; }
    // Two covers at the ends of the two rooms' connection, joined by pe
    // link 0 (cover 0 -> cover 1), of a type with the bodies' shape.
    void covers_at_the_connection()
    {
        ucover::cover_type type;
        type.shape = 0;
        ASSERT_TRUE(ucover_manager->cover_types.push_back(type));
        cover_files::level_spec level;
        level.covers.resize(2);
        const float ends[2][3] = {{-0.5f, 0, 0}, {2.5f, 0, 0}};
        for (u32 i = 0; i < 2; ++i) {
            std::copy(ends[i], ends[i] + 3, level.covers[i].position);
            level.covers[i].ground_cell = at(ends[i][0], ends[i][2]).cell;
            level.covers[i].pe_index = u16(i);
        }
        level.pe_links.push_back({0, 1, "", 0, 1});
        const std::vector<u8> file = cover_files::level_file(level);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    }

    level_test::manual_clock clock;
    support::frame_level level;
    nav_map::graph_server server;
    support::log_capture log;
    std::vector<gtl::intrusive_ptr<route_body>> bodies;
    std::vector<std::unique_ptr<movement_test::motor_brain>> brains;
};

inline nav::cPosition kit_pos(const ground::pos& p)
{
    return {p.x, p.y, p.cell};
}

} // namespace route_fixture
