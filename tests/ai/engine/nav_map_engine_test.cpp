// The demo level's navigation map through the real engine: the level's
// static load makes the graph from the level folder's three files, with a
// mesh, a pooled shape per inner shape type of the demo's type tables, the
// crate in static_os and the door's connection; a body bound to it gets its
// move agent and place from the frame's application, a scripted box between
// it and the door turns its path from the next frame, and the body's end
// leaves no agent after the frame.

#include <gtest/gtest.h>

#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_body.h"
#include "ai/nav_map_writer.h"
#include "ai/nav_service.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"

namespace {

class nav_map_engine : public support::demo_engine<&support::write_packed_demo_content> {};

TEST_F(nav_map_engine, the_demo_level_loads_its_navigation_map)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uai::navigation_service& service = uai::navigation_service::instance();
    ground::holder* graph = service.get_ground_holder();
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->mesh, nullptr) << service.open_ground_holder().c_str();
    ASSERT_EQ(graph->shapes().size(), nav_map::demo_shape_slots);
    EXPECT_NE(graph->shapes()[0].shape, graph->shapes()[1].shape) << "the demo's two radii";
    for (const ground::graph::internal_shape& s : graph->shapes())
        EXPECT_EQ(service.shapes().count_of(s.shape), 1u);
    ASSERT_NE(graph->static_os, nullptr);
    EXPECT_EQ(graph->static_os->getNumberOfAgents(), 1u);
    EXPECT_EQ(graph->connections().size(), 1u);
    EXPECT_EQ(service.get_shape(0), graph->shapes()[0].shape);
    EXPECT_TRUE(service.kit_running());
}

// The corners of the body's path to the door; 0 without one.
u32 corners_to_door(const ground::holder& graph, const nav_map::walker& body, const nav_map::nav_brain& brain)
{
    ground::pos door;
    const float* d = nav_map::demo_door_point;
    if (!graph.position(door, {d[0], d[1], d[2], 1}, 1.0f, nullptr, body.move_shape(), 1, {}, -1.0f))
        return 0;
    nav::iPath* path = graph.find_shortest_path(body.move_shape(), brain.slow_move_cc(), brain.ground_position(), door,
                                                {}, {}, brain.slow_avoid_cb());
    const u32 corners = path ? path->size() : 0;
    if (path)
        path->destroy();
    return corners;
}

TEST_F(nav_map_engine, a_body_stands_on_the_mesh_and_a_scripted_box_turns_its_path)
{
    ASSERT_TRUE(support::start_demo_level(2));
    ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    ASSERT_TRUE(graph && graph->mesh);
    gtl::intrusive_ptr<nav_map::walker> body(new nav_map::walker);
    const float* g = nav_map::demo_guard_position;
    body->xform.c = {g[0], g[1], g[2], 1};
    auto brain = std::make_unique<nav_map::nav_brain>();
    brain->reset(body.get(), graph);
    ASSERT_NE(body->agent, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return graph->npc_os->includes(body->agent); }, 20))
        << "the frame applies the agent's addition";
    brain->update_trackers();
    EXPECT_TRUE(graph->valid(brain->ground_position()));
    EXPECT_EQ(brain->region(), 0);
    EXPECT_EQ(corners_to_door(*graph, *body, *brain), 2u) << "straight to the door";

    gtl::intrusive_ptr<nav_map::walker> crate(new nav_map::walker);
    const float* c = nav_map::demo_scripted_crate;
    const float* h = nav_map::demo_scripted_crate_half;
    crate->xform.c = {c[0], c[1], c[2], 1};
    ASSERT_TRUE(graph->static_obstacle_box(gtl::weak_ptr<uobject>(crate.get()), {0, 0, 0}, {h[0], h[1], h[2]}, 0, -1));
    ASSERT_TRUE(support::frames_until(
        [&] { return graph->thing(0).block_agent && graph->thing_move_os->includes(graph->thing(0).block_agent); }, 20));
    EXPECT_GT(corners_to_door(*graph, *body, *brain), 2u) << "round the crate";

    brain.reset();
    crate.reset();
    EXPECT_TRUE(support::frames_until(
        [&] { return graph->npc_os->getNumberOfAgents() == 0 && graph->static_thing_count() == 0; }, 20))
        << "no agent of the body or the crate left";
}

} // namespace
