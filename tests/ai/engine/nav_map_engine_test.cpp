// The demo level's navigation map through the real engine: the level's
// static load makes the graph from the level folder's three files, with a
// mesh, a pooled shape per inner shape type of the demo's type tables, the
// crate in static_os and the door's connection; a body bound to it gets its
// move agent and place from the frame's application, a scripted box between
// it and the door turns its path from the next frame, and the body's end
// leaves no agent after the frame. The level's load also reads the cover
// type table, the hall's four covers with their names, group and links and
// its two human combat covers; a locker holds cover 2 for the demo's simple
// NPC body, and the covers' active data keeps the owner, the lock count and
// the time left through a save and a load. (One suite: the engine starts
// once per binary.)

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_body.h"
#include "ai/nav_map_writer.h"
#include "ai/nav_service.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/engine/cengine.h"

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

TEST_F(nav_map_engine, the_demo_level_loads_its_covers_and_a_save_keeps_their_locks)
{
    ASSERT_TRUE(support::start_demo_level(2));
    ucover::manager& covers = *ucover_manager;
    ASSERT_EQ(covers.covers.size(), 4u);
    EXPECT_EQ(covers.names.size(), 4u);
    EXPECT_EQ(covers.groups.size(), 1u);
    EXPECT_EQ(covers.links.size(), 2u);
    EXPECT_EQ(covers.hccs.size(), 2u);
    EXPECT_EQ(covers.cover_types.size(), 2u);
    EXPECT_TRUE(covers.covers[0].human_stand());
    EXPECT_FALSE(covers.covers[1].human_stand());

    const gtl::weak_ptr<uobject> body = g_entities->e_find(vfx::demo_simple_id);
    ASSERT_NE(body.get(), nullptr);
    ucover::cover_locker locker;
    ASSERT_TRUE(locker.lock(covers.find(2), body, 700, true));
    ASSERT_TRUE(covers.covers[2].try_lock(body));
    covers.covers[1].next_lock = engine.timing().engine_time() + 2500;
    covers.covers[2].next_lock = engine.timing().engine_time() + 2500;

    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) {
        covers.save_active(out);
        locker.save_active(out);
    });
    locker.unlock(0);
    covers.covers[2].owner.reset();
    covers.covers[2].lock_count = 0;
    covers.covers[1].next_lock = 0;
    covers.covers[2].next_lock = 0;
    support::frames(3);

    const u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    ASSERT_TRUE(in);
    const u32 now = engine.timing().engine_time();
    covers.load_active(*in, 0);
    ucover::cover_locker loaded;
    loaded.load_active(*in, 0);
    EXPECT_EQ(covers.covers[2].owner.get(), body.get());
    EXPECT_EQ(covers.covers[2].lock_count, 2);
    EXPECT_EQ(loaded.cover.get(), &covers.covers[2]);
    EXPECT_EQ(loaded.owner.get(), body.get());
    EXPECT_TRUE(loaded.realloc);
    EXPECT_EQ(loaded.reuse_delay, 700);
    // The time left when saved, from the time of the load.
    EXPECT_GE(covers.covers[2].next_lock, now + 2400);
    EXPECT_LE(covers.covers[2].next_lock, now + 2500);
    EXPECT_EQ(covers.covers[1].next_lock, 0u) << "a deadline without an owner is cleared on loading";
}

} // namespace
