// The demo level's navigation map through the real engine: the level's
// static load makes the graph from the level folder's three files, with a
// mesh, a pooled shape per inner shape type of the demo's type tables, the
// crate in static_os and the door's connection; a body bound to it gets its
// move agent and place from the frame's application, a scripted box between
// it and the door turns its path from the next frame, and the body's end
// leaves none of its agents after the frame (the level's NPCs keep theirs).
// The level's load also reads the cover type table, the hall's four covers
// with their names, group and links and its two human combat covers; a
// locker holds cover 2 for the demo's simple NPC body, and the covers'
// active data keeps the owner, the lock count and the time left through a
// save and a load. A viewer with the memory that
// owns its lists, 10 m before the demo player in the lit hall, sees it
// within the count of updates its visibility value needs, and once the
// player stands behind the course's wall its line of sight clears and the
// value falls by 20 a second. Two guards of one squad: the first hears
// the player's shot at the alert grade, and within 200 ms of engine time
// the registry's frame step has the second know the player's record; the
// alert moves the first one's vision toward the alert set. An NPC hostile
// to the player, the memory choosing by the game's rules, climbs the threat
// states 10, 20 and 30 as the player's value passes the threat, light-alert
// and visible levels, makes the player its enemy (told once) and reaches
// 40; with the player behind the wall it keeps the enemy for the post-enemy
// wait, then drops it; it cannot lock a friend. Two NPCs due for a frustum
// pass in one frame are served in two. The demo's simple NPC has its locomotion
// driver: its body turns toward the player until it faces it, the base
// motor's ground walk, frame by frame, brings it to a waypoint 5 m away,
// and the driver's route, with its waypoints, a cover lock and its times,
// survives a save and a load. Its point goal to the door builds a route
// round a scripted crate, goal last with the path's facings; an away goal
// from the player gains its distance; a goal off the mesh fails; a route
// into the side room jumps the door's connection (pe link 0) with the
// link's covers held until its waypoints go. Given cover 2 as its goal it
// walks round a scripted crate and stands in the cover, the path completed
// once; a new goal mid-walk keeps the old route's next 0.6 m (a motor's
// stopping distance) in front of the new route; a save and a load mid-walk
// go on through the same waypoints. The player standing in its way, on the
// mesh with his own agent, blocks a step of its checked walk: the brain's
// task finds the ground route again, round him. Sent to the player's own
// spot (with no agent of his, as in the game) it stops where its capsule
// touches his, and reaches the spot once he steps aside; braking toward
// him, its stop is done on his capsule's rim. From cover 0 it jumps
// along the row's cover links to cover 3, both covers of each jump held
// for it, each cover left closed for its reuse delay. (One suite: the
// engine starts once per binary.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/body_graph.h"
#include "ai/cover_writer.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/lead_task.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/visibility.h"
#include "ai/memory/vision_schedule.h"
#include "ai/memory/visual_memory.h"
#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_body.h"
#include "ai/nav_map_writer.h"
#include "ai/motors/ai_motor.h"
#include "ai/nav_service.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/npc/body_room.h"
#include "level/demo/demo_patrol.h"
#include "level/level_writer.h"
#include "models/physics_writers.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/ai/owning_memory.h"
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

// The agents of `set` that `owner` placed (an agent keeps its owner as its
// user data until its destruction is registered).
u32 agents_of(const nav::iObstacleSet& set, const uobject* owner)
{
    const std::vector<nav::iObstacleSet::member>& members = set.members();
    return u32(std::count_if(members.begin(), members.end(),
                             [&](const nav::iObstacleSet::member& m) { return m.agent->user_data == owner; }));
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

    // The level's NPCs stand on the graph too: only the body's agents must go.
    EXPECT_EQ(agents_of(*graph->npc_os, body.get()), 1u);
    brain.reset();
    crate.reset();
    EXPECT_TRUE(support::frames_until(
        [&] { return agents_of(*graph->npc_os, body.get()) == 0 && graph->static_thing_count() == 0; }, 20))
        << "no agent of the body or the crate left";
}

TEST_F(nav_map_engine, the_demo_level_loads_its_covers_and_a_save_keeps_their_locks)
{
    ASSERT_TRUE(support::start_demo_level(2));
    ucover::manager& covers = *ucover_manager;
    ASSERT_EQ(covers.covers.size(), 7u) << "the row's four, soldier A's far cover and the side room's two";
    EXPECT_EQ(covers.names.size(), 5u);
    EXPECT_GE(covers.covers[4].ground_cell, 0) << "the far cover stands on its cell";
    EXPECT_EQ(covers.covers[3].ground_cell, -1);
    for (u32 side : {5u, 6u}) {
        EXPECT_GE(covers.covers[side].ground_cell, 0) << "side room cover " << side << " stands on its cell";
        EXPECT_EQ(covers.covers[side].conn_reg, cover_files::demo_side_room_region) << side;
    }
    EXPECT_EQ(covers.groups.size(), 1u);
    EXPECT_EQ(covers.links.size(), 4u) << "the row's three and the side room's search link";
    EXPECT_EQ(covers.hccs.size(), 4u);
    EXPECT_EQ(covers.cover_types.size(), 6u) << "the crates', the harpy's and the ziruver female's";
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

// The demo's simple NPC and its driver.
base_npc* demo_npc()
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    return found ? found->dcast_base_npc() : nullptr;
}

TEST_F(nav_map_engine, the_demo_npc_turns_to_face_the_player_and_walks_to_a_waypoint)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    base_brain_unit* brain = npc->base_brains();
    ASSERT_NE(brain, nullptr);
    ai_animation& driver = brain->animation;
    ASSERT_NE(driver.motor, nullptr);
    EXPECT_EQ(driver.motor, driver.pri_motor);
    EXPECT_NE(driver.param_slot(ai_animation::p_move_speed), ai_animation::no_index) << "the demo body's graph";
    EXPECT_NE(driver.param_slot(ai_animation::p_move_yaw), ai_animation::no_index);
    uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);

    // The yaw driven toward the player each frame, as a task would: the
    // driver's frame step turns the body at the brain's turning speed.
    driver.motor->target_yaw_target(player->xform.c, "test", 0);
    EXPECT_GT(std::fabs(driver.motor->delta_yaw()), 0.5f) << "the body starts facing away";
    const bool faced = support::frames_until(
        [&] {
            driver.motor->target_yaw_target_update(player->xform.c, "test", 0, -1);
            return driver.facing_target(0.05f) != 0;
        },
        2000);
    EXPECT_TRUE(faced);

    // The base motor's walk, frame by frame, at 1.5 m/s.
    const _vector start = npc->xform.c;
    const _vector waypoint = {start.x, start.y, start.z - 5, 1};
    float left = 5;
    const bool arrived = support::frames_until(
        [&] {
            ai_local_movement_goal goal;
            const _vector d = {waypoint.x - npc->xform.c.x, 0, waypoint.z - npc->xform.c.z, 0};
            left = std::sqrt(d.x * d.x + d.z * d.z);
            if (left < 0.01f)
                return true;
            goal.target = waypoint;
            goal.direction = {d.x / left, 0, d.z / left, 0};
            goal.distance = left;
            driver.move_time_left = engine.timing().delta() > 0 ? engine.timing().delta() : 0.02f;
            (void)driver.motor->move_ground_execute_walk(goal, 1.5f, 1.5f * driver.move_time_left, 0);
            return false;
        },
        2000);
    EXPECT_TRUE(arrived) << left << " m left";
}

TEST_F(nav_map_engine, the_demo_npcs_route_survives_a_save_and_a_load)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    ai_animation& driver = npc->base_brains()->animation;
    ucover::manager& covers = *ucover_manager;
    ai_path_manager::waypoints_t list;
    ASSERT_TRUE(list.resize(3));
    for (u32 i = 0; i < 3; ++i)
        list[i].pos = {npc->xform.c.x + float(i), 0, npc->xform.c.z, 1};
    ASSERT_TRUE(list[2].cover_lock.lock(covers.find(1), gtl::weak_ptr<uobject>(npc), 900, true));
    driver.path_manager.goaltype(ai::goal_point);
    driver.path_manager.set_waypoints(list, 1, 1);
    driver.path_manager.goal_neighborhood = 0.5f;
    driver.time_clipped = engine.timing().engine_time() - 300;
    // Paused in an animation-driven mode so the frames do not walk it.
    driver.animmove_mode = 1;
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) {
        covers.save_active(out);
        driver.save_active(out);
    });
    const u32 start = driver.path_manager.start_time, clipped = driver.time_clipped;
    driver.path_manager.invalidate();
    covers.covers[1].owner.reset();
    covers.covers[1].lock_count = 0;
    support::frames(3);

    const u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    ASSERT_TRUE(in);
    const u32 before = engine.timing().engine_time();
    covers.load_active(*in, 0);
    driver.load_active(*in, 0);
    const u32 moved_on = engine.timing().engine_time() - before;
    ASSERT_EQ(driver.path_manager.waypoints.size(), 3u);
    EXPECT_EQ(driver.path_manager.waypoints[0].pos.x, npc->xform.c.x);
    EXPECT_TRUE(driver.path_manager.waypoints[0].flags & ai_path_manager::waypoint::wp_goal);
    EXPECT_EQ(driver.path_manager.waypoints[2].cover_lock.cover.get(), &covers.covers[1]);
    EXPECT_EQ(covers.covers[1].owner.get(), npc) << "the cover's own record keeps the lock";
    EXPECT_EQ(driver.path_manager.goal_neighborhood, 0.5f);
    EXPECT_EQ(driver.path_manager.start_time - start, driver.time_clipped - clipped) << "both times moved on alike";
    EXPECT_GE(driver.path_manager.start_time - start, 0u + moved_on);
    driver.path_manager.invalidate();
    driver.animmove_mode = 0;
    EXPECT_EQ(covers.covers[1].owner.get(), nullptr) << "released with its waypoint";
}

// A scripted crate (a static thing) halfway between the demo NPC and the
// door, applied by the next frames.
gtl::intrusive_ptr<nav_map::walker> crate_between(ground::holder& graph, const _vector& a, const _vector& b)
{
    gtl::intrusive_ptr<nav_map::walker> crate(new nav_map::walker);
    crate->xform.c = {(a.x + b.x) * 0.5f, 0, (a.z + b.z) * 0.5f, 1};
    const float* h = nav_map::demo_scripted_crate_half;
    EXPECT_TRUE(graph.static_obstacle_box(gtl::weak_ptr<uobject>(crate.get()), {0, 0, 0}, {h[0], h[1], h[2]}, 0, -1));
    EXPECT_TRUE(support::frames_until(
        [&] { return graph.thing(0).cost_agent && graph.thing_path_os->includes(graph.thing(0).cost_agent); }, 20));
    return crate;
}

// The demo NPC's brain bound to the level's graph (the game does not bind
// its NPCs yet), its agents applied by the next frames.
ai_animation& bound_driver(base_npc& npc)
{
    ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    base_brain_unit& brain = *npc.base_brains();
    brain.reset(&npc, graph);
    EXPECT_TRUE(support::frames_until([&] { return npc.agent && graph->npc_os->includes(npc.agent); }, 20));
    brain.update_trackers();
    EXPECT_TRUE(graph->valid(brain.ground_position()));
    return brain.animation;
}

ai_movement_goal point_goal(const float p[3])
{
    ai_movement_goal g;
    g.type = ai::goal_point;
    g.pos = {p[0], p[1], p[2], 1};
    return g;
}

TEST_F(nav_map_engine, the_demo_npcs_point_goal_to_the_door_goes_round_the_crate)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    ASSERT_TRUE(graph && graph->mesh);
    ai_animation& driver = bound_driver(*npc);
    const _vector door = {nav_map::demo_door_point[0], 0, nav_map::demo_door_point[2], 1};
    const _vector start = npc->xform.c;
    gtl::intrusive_ptr<nav_map::walker> crate = crate_between(*graph, start, door);
    driver.animmove_mode = 1;

    ASSERT_EQ(driver.goal(point_goal(nav_map::demo_door_point), 0), 1);
    const ai_path_manager::waypoints_t& route = driver.path_manager.waypoints;
    ASSERT_GE(route.size(), 3u);
    const ai_path_manager::waypoint& goal = route[0];
    EXPECT_TRUE(goal.flags & ai_path_manager::waypoint::wp_goal);
    EXPECT_NEAR(goal.pos.x, door.x, 0.05f);
    EXPECT_NEAR(goal.pos.z, door.z, 0.05f);
    // Round the crate: some waypoint stands off the straight line by more
    // than the crate's half depth.
    const float lx = door.x - start.x, lz = door.z - start.z, length = std::sqrt(lx * lx + lz * lz);
    float widest = 0;
    for (u32 i = 1; i < route.size(); ++i) {
        const ai_path_manager::waypoint& w = route[i];
        widest = std::max(widest, std::fabs((w.pos.x - start.x) * lz - (w.pos.z - start.z) * lx) / length);
        const float dx = route[i - 1].pos.x - w.pos.x, dz = route[i - 1].pos.z - w.pos.z;
        if (dx * dx + dz * dz > 1e-4f && !(w.flags & ai_path_manager::waypoint::wp_yaw)) {
            EXPECT_NEAR(w.yaw, std::atan2(dx, dz), 1e-3f) << i << " faces along the path";
        }
    }
    EXPECT_GT(widest, nav_map::demo_scripted_crate_half[2]) << "round the crate";

    // An away goal from the player gains at least its distance.
    const uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);
    ground::pos from_player;
    ASSERT_TRUE(graph->position(from_player, player->xform.c, 1.0f, nullptr, npc->pathfind_shape(), 1, {}, -1.0f));
    const _vector danger = graph->position(from_player);
    ASSERT_EQ(driver.away_goal(npc->xform.c, ground::pos::invalid(), 6, from_player, nullptr), 1);
    const _vector end = route[0].pos;
    EXPECT_GE(std::sqrt((end.x - danger.x) * (end.x - danger.x) + (end.z - danger.z) * (end.z - danger.z)), 5.99f);

    // Off the mesh: no route, the goal dropped.
    const float nowhere[3] = {500, 0, 500};
    EXPECT_EQ(driver.goal(point_goal(nowhere), 0), 0);
    EXPECT_EQ(driver.path_manager.goaltype_value, ai::goal_none);
    EXPECT_EQ(route.size(), 0u);
    driver.animmove_mode = 0;
}

TEST_F(nav_map_engine, a_route_into_the_side_room_jumps_the_doors_connection_and_locks_its_covers)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    ai_animation& driver = bound_driver(*npc);
    driver.animmove_mode = 1;
    // Free covers, whatever the suite's earlier cases held.
    for (ucover::cover& c : ucover_manager->covers) {
        c.owner.reset();
        c.lock_count = 0;
        c.next_lock = 0;
    }
    const float side_room[3] = {25, 0, 0};
    ASSERT_EQ(driver.goal(point_goal(side_room), 0), 1);
    const ai_path_manager::waypoints_t& route = driver.path_manager.waypoints;
    const ucover::pe_link& link = ucover_manager->pe_links[0];
    const ucover::cover* from = const_cast<ucover::pe_link&>(link).from.object().get();
    const ucover::cover* to = const_cast<ucover::pe_link&>(link).to.object().get();
    u32 jumps = 0;
    for (const ai_path_manager::waypoint& w : route)
        if (w.movementtype == ai::movement_jump) {
            ++jumps;
            EXPECT_EQ(w.link_idx, 0u) << "the door's connection is pe link 0";
            EXPECT_EQ(w.cover_lock.cover.get(), to);
        }
    EXPECT_EQ(jumps, 1u);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->owner.get(), npc) << "the take-off's cover is held";
    EXPECT_EQ(to->owner.get(), npc) << "the landing's cover is held";
    driver.clear_goal(0, 0);
    EXPECT_EQ(from->owner.get(), nullptr) << "released with the waypoints";
    EXPECT_EQ(to->owner.get(), nullptr);
    driver.animmove_mode = 0;
}

// ---- the demo NPC walks its routes ---------------------------------------------------

// The base motor, counting the paths it completes and needing `stopping`
// metres to stop (as a motor with momentum does; the base motor stops at
// once, so it cuts no stopping path of its own).
class counting_motor final : public ai_motor {
public:
    using ai_motor::ai_motor;
    float min_stopping_dist(float speed, float accel) const override
    {
        return (void)speed, (void)accel, stopping;
    }
    void on_path_completed() override { ++completions; }
    float stopping = 0.001f;
    int completions = 0;
};

_vector point_at(const float (&p)[3])
{
    return {p[0], p[1], p[2], 1};
}

float planar(const _vector& a, const _vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// A demo NPC back where the level stands it (the simple guard's place by
// default), whatever the cases before walked; its brain bound again once
// the frames have moved its agent.
ai_animation& from_its_start(base_npc& npc, const float (&place)[3] = vfx::demo_simple_position)
{
    _matrix at = npc.xform;
    at.c = point_at(place);
    npc.force_transform(at, 0);
    EXPECT_TRUE(support::frames_until([&] { return planar(npc.xform.c, at.c) < 0.01f; }, 20));
    return bound_driver(npc);
}

// For one case the driver's primary motor is a counting one; the level's
// own comes back at the end, the driver's route dropped.
class counted_walk {
public:
    explicit counted_walk(base_npc& npc)
        : m_driver(from_its_start(npc)), m_own(m_driver.pri_motor), motor(*npc.base_brains(), m_driver)
    {
        motor.construct(&npc);
        m_driver.pri_motor = m_driver.motor = &motor;
        m_driver.animmove_mode = 0;
    }
    ~counted_walk()
    {
        m_driver.clear_goal(1, 1);
        m_driver.pri_motor = m_driver.motor = m_own;
    }
    counted_walk(const counted_walk&) = delete;
    counted_walk& operator=(const counted_walk&) = delete;

    ai_animation& driver() { return m_driver; }
    // Frames until the driver's goal is done (at most `limit`).
    bool until_completed(int limit)
    {
        return support::frames_until(
            [&] { return m_driver.path_manager.goaltype_value == ai::goal_none && m_driver.path_manager.is_path_completed(); },
            limit);
    }

private:
    ai_animation& m_driver;
    ai_motor* m_own;

public:
    // Declared after the two above, which its construction reads.
    counting_motor motor;
};

// Frames until the body has walked `metres` from where it stood.
bool walked(const uobject& body, float metres)
{
    const _vector from = body.xform.c;
    return support::frames_until([&] { return planar(body.xform.c, from) >= metres; }, 600);
}

// The level's graph, when it has a mesh.
ground::holder* demo_graph()
{
    ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    return graph && graph->mesh ? graph : nullptr;
}

ai_movement_goal cover_goal(const gtl::weak_ptr<ucover::cover>& cover)
{
    ai_movement_goal g;
    g.type = ai::goal_cover;
    g.pos = cover.get()->position;
    g.target0.assign(cover);
    g.target1.assign(cover);
    return g;
}

TEST_F(nav_map_engine, the_demo_npc_walks_round_the_crate_to_its_cover_and_completes_the_path_once)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ground::holder* graph = demo_graph();
    ASSERT_TRUE(npc && graph);
    counted_walk walk(*npc);
    const gtl::weak_ptr<ucover::cover> cover = ucover_manager->find(2);
    ASSERT_NE(cover.get(), nullptr);
    const _vector start = npc->xform.c, at = cover.get()->position;
    gtl::intrusive_ptr<nav_map::walker> crate = crate_between(*graph, start, at);

    ASSERT_EQ(walk.driver().goal(cover_goal(cover), 0), 1);
    // The widest the body strays off the straight line on its way.
    const float lx = at.x - start.x, lz = at.z - start.z, length = std::sqrt(lx * lx + lz * lz);
    float widest = 0;
    const bool done = support::frames_until(
        [&] {
            const _vector p = npc->xform.c;
            widest = std::max(widest, std::fabs((p.x - start.x) * lz - (p.z - start.z) * lx) / length);
            return walk.driver().path_manager.goaltype_value == ai::goal_none &&
                   walk.driver().path_manager.is_path_completed();
        },
        3000);
    ASSERT_TRUE(done) << planar(npc->xform.c, at) << " m from the cover";
    EXPECT_LE(planar(npc->xform.c, at), std::max(0.25f, cover.get()->radius_metres())) << "stands in the cover";
    EXPECT_GT(widest, nav_map::demo_scripted_crate_half[2] * 0.5f) << "walked round the crate";
    support::frames(10);
    EXPECT_EQ(walk.motor.completions, 1) << "the path completed once";
}

TEST_F(nav_map_engine, a_new_goal_mid_walk_keeps_the_stopping_path_in_front_of_the_new_route)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    counted_walk walk(*npc);
    walk.motor.stopping = 0.6f;
    ai_animation& driver = walk.driver();
    const _vector start = npc->xform.c;
    const float ahead[3] = {start.x + 6, 0, start.z};
    ASSERT_EQ(driver.goal(point_goal(ahead), 0), 1);
    ASSERT_TRUE(walked(*npc, 1.5f));

    // Back where it came from: the new route starts where the old route's
    // next 0.6 m end (the stopping path's end takes the new route's first
    // waypoint's place and settings), walked before it turns.
    const _vector turned_at = npc->xform.c;
    const float back[3] = {start.x, 0, start.z + 2};
    ASSERT_EQ(driver.goal(point_goal(back), 0), 1);
    const ai_path_manager::waypoints_t& route = driver.path_manager.waypoints;
    ASSERT_GE(route.size(), 2u);
    const ai_path_manager::waypoint& next = route.back();
    EXPECT_NEAR(planar(next.pos, turned_at), 0.6f, 0.1f) << "cut at the motor's stopping distance";
    EXPECT_GT(next.pos.x, turned_at.x + 0.4f) << "along the old way";
    EXPECT_NEAR(route[0].pos.x, back[0], 0.05f);
    EXPECT_NEAR(route[0].pos.z, back[2], 0.05f);
    EXPECT_TRUE(route[0].flags & ai_path_manager::waypoint::wp_goal);

    float farthest = 0;
    const bool done = support::frames_until(
        [&] {
            farthest = std::max(farthest, npc->xform.c.x - turned_at.x);
            return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        3000);
    ASSERT_TRUE(done);
    EXPECT_GT(farthest, 0.45f) << "walked the stopping path before turning";
    EXPECT_LT(planar(npc->xform.c, point_at(back)), 0.6f);
    EXPECT_EQ(walk.motor.completions, 1) << "only the new goal completed";
}

TEST_F(nav_map_engine, a_save_and_a_load_mid_walk_go_on_along_the_same_waypoints)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ground::holder* graph = demo_graph();
    ASSERT_TRUE(npc && graph);
    counted_walk walk(*npc);
    ai_animation& driver = walk.driver();
    const gtl::weak_ptr<ucover::cover> cover = ucover_manager->find(2);
    ASSERT_NE(cover.get(), nullptr);
    gtl::intrusive_ptr<nav_map::walker> crate = crate_between(*graph, npc->xform.c, cover.get()->position);
    ASSERT_EQ(driver.goal(cover_goal(cover), 0), 1);
    ASSERT_TRUE(walked(*npc, 1.0f));
    const ai_path_manager::waypoints_t& route = driver.path_manager.waypoints;
    ASSERT_GE(route.size(), 2u) << "still under way";
    std::vector<_vector> before;
    for (const ai_path_manager::waypoint& w : route)
        before.push_back(w.pos);
    const u32 goal_type = driver.path_manager.goaltype_value;

    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { driver.save_active(out); });
    driver.clear_goal(1, 1);
    ASSERT_EQ(route.size(), 0u);
    const u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    ASSERT_TRUE(in);
    driver.load_active(*in, 0);
    ASSERT_EQ(route.size(), before.size());
    for (u32 i = 0; i < route.size(); ++i) {
        EXPECT_EQ(route[i].pos.x, before[i].x) << i;
        EXPECT_EQ(route[i].pos.z, before[i].z) << i;
    }
    EXPECT_EQ(driver.path_manager.goaltype_value, goal_type);

    // The walk goes on through the loaded waypoints, each passed within
    // half a metre, to the cover.
    std::vector<float> nearest(before.size(), 1e9f);
    const bool done = support::frames_until(
        [&] {
            for (size_t i = 0; i < before.size(); ++i)
                nearest[i] = std::min(nearest[i], planar(npc->xform.c, before[i]));
            return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        3000);
    ASSERT_TRUE(done);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LT(nearest[i], 0.5f) << "waypoint " << i << " passed";
    EXPECT_EQ(walk.motor.completions, 1);
}

// The brain's side of a blocked step as a task of the game answers it: a
// step blocked by a live body finds its ground route again (result 3);
// the bodies it was blocked by are kept.
class refinding_task final : public base_task {
public:
    int can_be_active(int controlled, int dead) const override { return (void)controlled, (void)dead, 1; }
    void update(u32 delta) override { (void)delta; }
    const char* debug_info() const override { return "refinding"; }
    int on_move_calc(ai_local_movement_goal& goal) override
    {
        const uobject* by = ai_path_manager::live(goal.blocker);
        if (!by)
            return 0;
        blockers.push_back(by);
        goal.trace_result = move_refind_path;
        return 1;
    }
    std::vector<const uobject*> blockers;
};

// For one case the brain's only task is a refinding one; its own come
// back in their order at the end.
class only_task {
public:
    only_task(base_task_manager& tasks, base_task& task) : m_tasks(tasks)
    {
        for (u32 i = 0; i < tasks.size(); ++i)
            m_own.push_back(tasks.task(i));
        m_was = tasks.cur_task();
        tasks.clear_tasks();
        EXPECT_TRUE(tasks.add_task(&task));
        EXPECT_EQ(tasks.cur_task(&task, 0), 1);
    }
    ~only_task()
    {
        m_tasks.clear_tasks();
        for (base_task* t : m_own)
            (void)m_tasks.add_task(t);
        if (m_was)
            (void)m_tasks.cur_task(m_was, 0);
    }
    only_task(const only_task&) = delete;
    only_task& operator=(const only_task&) = delete;

private:
    base_task_manager& m_tasks;
    std::vector<base_task*> m_own;
    base_task* m_was = nullptr;
};

TEST_F(nav_map_engine, the_player_standing_in_the_npcs_way_blocks_its_steps_until_he_steps_aside)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ground::holder* graph = demo_graph();
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_TRUE(npc && graph && player && player->base_brains());
    const _matrix player_was = player->xform;
    const ground::holder* player_graph = player->base_brains()->ground_holder();
    counted_walk walk(*npc);
    ai_animation& driver = walk.driver();
    base_brain_unit& brain = *npc->base_brains();
    refinding_task task;
    only_task hold(brain.tasks, task);
    // Neutral for the case: a body's route filter lets its enemy through
    // (it closes in on him), a neutral's stops at him.
    const auto kept_friend_type = npc->friend_type;
    npc->friend_type = 0;
    brain.enemy.reset();
    // Unhurt: a monster of the hall that bites it on the way takes its calm
    // (the damage bits), which ends the lead, as it should; not what this
    // case looks at.
    const u16 kept_flags = npc->npc_flags;
    npc->npc_flags |= base_npc_flag::vs_invulnerable;

    const _vector start = npc->xform.c;
    const float ahead[3] = {start.x + 6, 0, start.z};
    ASSERT_EQ(driver.goal(point_goal(ahead), 0), 1);
    // The player 3 m ahead on the NPC's line, on the mesh with his own move
    // agent (his brain bound to the level's graph, as the NPC's).
    _matrix in_the_way = player->xform;
    in_the_way.c = {start.x + 3, start.y, start.z, 1};
    player->force_transform(in_the_way, 0);
    player->base_brains()->reset(player, graph);
    ASSERT_TRUE(support::frames_until([&] { return player->agent && graph->npc_os->includes(player->agent); }, 20));

    // The NPC seen in the last frame (what the renderer marks): its moves
    // are checked on the mesh. It walks until a step would meet the
    // player, then each blocked step finds its ground route again and it
    // stands; a second later the player steps 3 m aside and it walks on.
    const auto seen = [&] { npc->cur_vis_frame = engine.frame(); };
    u32 unblocked_at = 0;
    const auto blocked_for_a_second = [&] {
        const u32 now = engine.timing().engine_time();
        if (task.blockers.empty())
            unblocked_at = now;
        return now >= unblocked_at + 1000;
    };
    float nearest = 1e9f;
    ASSERT_TRUE(support::frames_until(
        [&] {
            seen();
            nearest = std::min(nearest, planar(npc->xform.c, player->xform.c));
            return blocked_for_a_second();
        },
        600))
        << "no step was blocked";
    const size_t blocked_steps = task.blockers.size();
    const _vector stood = npc->xform.c;
    EXPECT_GT(nearest, 0.5f) << "never walked into the player";
    EXPECT_LT(planar(stood, player->xform.c), 2.5f) << "stopped short of him, within its second's look-ahead";
    EXPECT_EQ(driver.path_manager.goaltype_value, ai::goal_point) << "still under way";
    EXPECT_EQ(walk.motor.completions, 0);

    _matrix aside = in_the_way;
    aside.c.z += 3;
    player->force_transform(aside, 0);
    player->base_brains()->reset(player, graph);
    const bool done = support::frames_until(
        [&] {
            seen();
            return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        3000);
    player->base_brains()->reset(player, player_graph);
    npc->friend_type = kept_friend_type;
    npc->npc_flags = kept_flags;
    player->force_transform(player_was, 0);
    for (const uobject* by : task.blockers)
        EXPECT_EQ(by, player) << "blocked by the player only";
    EXPECT_GT(blocked_steps, 1u) << "the route found again at each blocked step";
    ASSERT_TRUE(done) << planar(npc->xform.c, point_at(ahead)) << " m from the goal";
    EXPECT_LT(planar(npc->xform.c, point_at(ahead)), 0.6f);
    EXPECT_EQ(walk.motor.completions, 1);
}

// The two bodies' footprint radii together: what keeps their capsules
// apart.
float contact_reach(const base_npc& a, const base_npc& b)
{
    const auto radius = [](const base_npc& body) {
        _aabb3 box;
        body.physics_box_stand(box);
        return std::max(box.max.x - box.min.x, box.max.z - box.min.z) / 2;
    };
    return radius(a) + radius(b);
}

// Stands the player `metres` ahead of where the NPC stands (`start`), as
// in the game: no move agent of his on the NPC's mesh, so its routes do
// not see him; `spot` gets where he stands once the frames placed him,
// and the answer is the transform he was given.
_matrix stand_player_ahead(cplayer& player, const _vector& start, float metres, float (&spot)[3])
{
    spot[0] = start.x + metres, spot[1] = start.y, spot[2] = start.z;
    _matrix there = player.xform;
    there.c = point_at(spot);
    player.force_transform(there, 0);
    support::frames(5);
    return there;
}

TEST_F(nav_map_engine, an_npc_sent_to_the_players_spot_stops_at_his_body_and_goes_on_once_he_steps_aside)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_TRUE(npc && player);
    const _matrix player_was = player->xform;
    counted_walk walk(*npc);
    ai_animation& driver = walk.driver();
    const float reach = contact_reach(*npc, *player);
    ASSERT_GT(reach, 0.5f);

    // The player 3 m ahead, the NPC's goal his own spot: it walks until
    // its capsule touches his and stands there.
    const _vector start = npc->xform.c;
    float spot[3];
    const _matrix there = stand_player_ahead(*player, start, 3, spot);
    ASSERT_EQ(driver.goal(point_goal(spot), 0), 1);
    float nearest = 1e9f;
    _vector last = npc->xform.c;
    int still = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            nearest = std::min(nearest, planar(npc->xform.c, player->xform.c));
            still = planar(npc->xform.c, last) < 1e-3f ? still + 1 : 0;
            last = npc->xform.c;
            return still >= 30;
        },
        600))
        << "never stood still";
    EXPECT_GT(nearest, reach - 0.01f) << "walked into the player";
    EXPECT_LT(planar(npc->xform.c, player->xform.c), reach + 0.1f) << "stopped at his body";
    EXPECT_EQ(walk.motor.completions, 0);

    // The NPC stands; the player, facing it, walks into it by his command
    // word: his swept capsule stops at its capsule.
    driver.clear_goal(1, 1);
    _matrix facing = there;
    facing.i = {0, 0, 1, 0};
    facing.k = {-1, 0, 0, 0};
    player->force_transform(facing, 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    support::frames(5);
    const _vector walked_from = player->xform.c;
    nearest = 1e9f;
    {
        support::slowed_time slow(0.5f);
        const support::fixed_frame_time steps(33);
        player->state_target = player_state::forward | player_state::walk;
        support::frames_until(
            [&] {
                g_entity_scheduler.run_once(centityscheduler::object_ref(player));
                nearest = std::min(nearest, planar(npc->xform.c, player->xform.c));
                return false;
            },
            60);
        player->state_target = 0;
    }
    EXPECT_GT(planar(player->xform.c, walked_from), 0.0f) << "the player walked";
    EXPECT_GT(nearest, reach - 0.05f) << "the player walked into the NPC";

    // He steps aside: the spot is free and the NPC, sent there again,
    // reaches it.
    _matrix aside = there;
    aside.c.z += 3;
    player->force_transform(aside, 0);
    support::frames(5);
    ASSERT_EQ(driver.goal(point_goal(spot), 0), 1);
    const bool done = walk.until_completed(1200);
    player->force_transform(player_was, 0);
    ASSERT_TRUE(done) << planar(npc->xform.c, point_at(spot)) << " m from the spot";
    EXPECT_LT(planar(npc->xform.c, point_at(spot)), 0.3f);
    EXPECT_EQ(walk.motor.completions, 1);
}

// Told to stop 0.6 m short of the player's body, a walker that needs a
// metre to stop brakes along a stopping path ending inside his capsule
// (the mesh, with no agent of his, does not see him). Its steps end on his
// capsule's rim, so the stopping point is never reached: held there, the
// walker has come to rest and its stop is done (an attack waiting for the
// stop waited for ever).
TEST_F(nav_map_engine, a_walker_braking_into_the_players_body_comes_to_rest_on_its_rim)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_TRUE(npc && player);
    const _matrix player_was = player->xform;
    counted_walk walk(*npc);
    walk.motor.stopping = 1.0f;
    ai_animation& driver = walk.driver();
    const float reach = contact_reach(*npc, *player);
    const _vector start = npc->xform.c;
    float spot[3];
    stand_player_ahead(*player, start, 3, spot);
    // A long frame of a loaded machine would carry the walker onto the
    // player's rim before it is told to stop, with no speed left to brake.
    const support::fixed_frame_time steps(33);
    const float beyond[3] = {start.x + 6, start.y, start.z};
    ASSERT_EQ(driver.goal(point_goal(beyond), 0), 1);
    ASSERT_TRUE(support::frames_until([&] { return planar(npc->xform.c, player->xform.c) < reach + 0.6f; }, 600));

    driver.stop(0);
    ASSERT_EQ(driver.path_manager.goaltype_value, u32(ai::goal_point)) << "brakes on its stopping path";
    ASSERT_FALSE(driver.path_manager.waypoints.empty());
    EXPECT_LT(planar(driver.path_manager.waypoints[0].pos, player->xform.c), reach) << "ends inside his body";
    float nearest = 1e9f;
    const bool done = support::frames_until(
        [&] {
            nearest = std::min(nearest, planar(npc->xform.c, player->xform.c));
            return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        300);
    const float stands = planar(npc->xform.c, player->xform.c);
    player->force_transform(player_was, 0);
    ASSERT_TRUE(done) << "never came to rest, " << stands << " m from the player";
    EXPECT_GT(nearest, reach - 0.01f) << "walked into the player";
    EXPECT_LT(stands, reach + 0.1f) << "stopped at his body";
    EXPECT_EQ(walk.motor.completions, 1);
}

// A step that would end 0.2 m short of the player's middle stops at his
// capsule's rim
// on a walk, and goes whole on a jump along cover links, whose landing was
// planned on the link (cut short beside a player standing at its start,
// the jump left the body where it took off). The step is asked of the body
// directly and taken back before a frame applies it.
TEST_F(nav_map_engine, a_step_into_the_players_capsule_is_cut_on_a_walk_and_whole_on_a_cover_jump)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_TRUE(npc && player && npc->base_brains());
    ai_animation& driver = npc->base_brains()->animation;
    ASSERT_TRUE(driver.jump_script.empty());
    const _matrix player_was = player->xform;
    const float reach = contact_reach(*npc, *player);
    const _vector start = npc->xform.c;
    float spot[3];
    (void)stand_player_ahead(*player, start, 1, spot);

    const float step_end[3] = {spot[0] - 0.2f, spot[1], spot[2]};
    ucover::link planned;
    const struct {
        const char* what;
        bool jumping;
        float expected_reach;
    } cases[] = {{"a walk", false, reach + body_room::contact_gap}, {"a jump along cover links", true, 0.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.jumping) {
            ASSERT_TRUE(driver.jump_script.push_back(&planned));
        }
        const u16 flags = npc->npc_flags;
        npc->move(point_at(step_end), 0);
        const _vector stepped_to = {npc->ai_pos.x, npc->ai_pos.y, npc->ai_pos.z, 1};
        npc->npc_flags = flags;
        driver.jump_script.clear();
        EXPECT_NEAR(planar(stepped_to, player->xform.c), c.expected_reach, 0.02f);
    }
    player->force_transform(player_was, 0);
}

// One jump of the chain as the frames saw it: the link's two covers and
// whether both were held for the body while it was the current one.
struct seen_jump {
    const ucover::cover* from = nullptr;
    const ucover::cover* to = nullptr;
    bool both_held = false;
};

TEST_F(nav_map_engine, the_demo_npc_jumps_along_the_cover_chain_holding_each_pair_until_it_lands)
{
    ASSERT_TRUE(support::start_demo_level(2));
    base_npc* npc = demo_npc();
    ASSERT_NE(npc, nullptr);
    for (ucover::cover& c : ucover_manager->covers) {
        c.owner.reset();
        c.lock_count = 0;
        c.next_lock = 0;
    }
    const gtl::weak_ptr<ucover::cover> first = ucover_manager->find(0), last = ucover_manager->find(3);
    ASSERT_TRUE(first.get() && last.get());
    counted_walk walk(*npc);
    ai_animation& driver = walk.driver();
    // Stood in the chain's first cover.
    _matrix at = npc->xform;
    at.c = first.get()->position;
    npc->force_transform(at, 0);
    ASSERT_TRUE(support::frames_until([&] { return planar(npc->xform.c, at.c) < 0.01f; }, 20));
    const u32 delay = vfx::demo_simple_jump_reuse_ms;
    ASSERT_EQ(npc->offmesh_inter_reuse_delay(), delay) << "the level's reuse delay";
    ASSERT_TRUE(vfx::run_skeleton_graph(*npc)) << "the jumps advance the body's skeleton";
    // The graph starts in the frames after it is bound.
    support::frames(2);

    ai_movement_goal g;
    g.type = ai::goal_cover_ex;
    g.pos = last.get()->position;
    g.target0.assign(first);
    g.target1.assign(last);
    ASSERT_EQ(driver.goal(g, 0), 1);
    ASSERT_EQ(driver.jump_script.size(), 3u) << "the row's links 0-1, 1-2, 2-3";

    std::vector<seen_jump> jumps;
    std::vector<u32> left_at;
    const auto held = [&](const ucover::cover* c) { return c && c->owner.get() == npc; };
    const bool done = support::frames_until(
        [&] {
            if (driver.jump_script.size() != 0) {
                ucover::link* current = driver.jump_script.back();
                const ucover::cover* from = current->from.object().get();
                const ucover::cover* to = current->to.object().get();
                if (jumps.empty() || jumps.back().to != to) {
                    jumps.push_back({from, to, held(from) && held(to)});
                    left_at.push_back(engine.timing().engine_time());
                }
            }
            return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        600);
    ASSERT_TRUE(done) << jumps.size() << " jumps seen";
    ASSERT_EQ(jumps.size(), 3u);
    for (u32 i = 0; i < jumps.size(); ++i) {
        EXPECT_EQ(jumps[i].from, ucover_manager->find(u16(i)).get()) << "jump " << i;
        EXPECT_EQ(jumps[i].to, ucover_manager->find(u16(i + 1)).get()) << "jump " << i;
        EXPECT_TRUE(jumps[i].both_held) << "jump " << i << "'s two covers held while it was jumped";
    }
    EXPECT_LE(planar(npc->xform.c, last.get()->position), std::max(0.25f, last.get()->radius_metres()))
        << "landed in the last cover";
    EXPECT_EQ(walk.motor.completions, 1);
    // The covers jumped from are closed to others for the body's reuse
    // delay from when it left them, and nobody holds them.
    for (u32 i = 0; i < 3; ++i) {
        const ucover::cover* c = ucover_manager->find(u16(i)).get();
        EXPECT_EQ(c->owner.get(), nullptr) << "cover " << i;
        EXPECT_GE(c->next_lock + 100, left_at[i] + delay) << "cover " << i;
    }
    EXPECT_FALSE(driver.lock_from.locked());
    EXPECT_FALSE(driver.lock_to.locked());
}

} // namespace

// ---- what a viewer sees of the demo player ---------------------------------------------

// A viewer body facing +z with its eye at 1.6 m, for the test memory.
class viewer_body : public uobject {
public:
    viewer_body(float x, float z)
    {
        xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, z, 1}};
        bounding_box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    }
    _vector view_position() const override { return {xform.c.x, 1.6f, xform.c.z, 1}; }
    _vector view_direction() const override { return {0, 0, 1, 0}; }
    bool is_threat(const uobject*) const override { return true; }
};

struct forced {
    const uobject* wanted;
    bool call(const uobject& object, u32&) { return &object == wanted; }
};

// One pass of the viewer's vision (the player forced among its rays) and
// one update of its memory over dt ms.
template <class Memory>
void see(Memory& memory, viewer_body& viewer, const uobject* player, u32 dt, bool whole_memory = false)
{
    visual_memory_manager& visual = memory.visual;
    const vision_parameters& p = visual.parameters;
    const _vec3<float> eye = {viewer.xform.c.x, 1.6f, viewer.xform.c.z}, dir = {0, 0, 1};
    forced force{player};
    (void)visual.vision.frustum(&viewer, eye, dir, p.range, p.bwd_range, p.fov);
    // The demo's class records mark no object visible for the AI, so the
    // view volume's query reports none: the player joins as the pick-up's
    // candidates do.
    (void)visual.vision.add_candidate(*const_cast<uobject*>(player));
    visual.vision.process_frustum(&viewer, eye, dir, 0.6f, std::cos(p.fov * 0.5f), p.extra_rays, 0,
                                  feel::vision::priority_query::bind<&forced::call>(&force));
    u_hvector<serializable_callback, 2> callbacks;
    if (whole_memory)
        memory.update(dt, callbacks, 0);
    else
        (void)visual.update(dt, callbacks, 0);
}

const memory_space::visible_object* record_of(const visual_memory_manager& visual, const uobject* object)
{
    for (const memory_space::visible_object& r : *visual.visibles)
        if (r.object.get() == object)
            return &r;
    return nullptr;
}

// The player a metre behind the course's wall (4 m high, x -14.2..-13.8,
// z 2..4), the viewer a metre before it (from farther, a probe of the
// body's edge passes the narrow wall); once the player stands there.
bool hide_behind_the_wall(uobject& player, uobject& viewer)
{
    const float(&wall)[2][3] = vfx::demo_course_wall;
    const float x = wall[0][0] + 0.2f, z = wall[1][2] + 1;
    _matrix at = player.xform;
    at.c = {x, 0, z, 1};
    player.force_transform(at, 0);
    viewer.xform.c = {x, 0, wall[0][2] - 1, 1};
    return support::frames_until([&] { return std::fabs(player.xform.c.z - z) < 0.01f; }, 20);
}

TEST_F(nav_map_engine, a_viewer_sees_the_demo_player_in_the_hall_and_loses_it_behind_a_wall)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);
    // Beside the crate prop, the player 10 m before the viewer.
    const float* crate = vfx::demo_prop_position;
    _matrix at = player->xform;
    at.c = {crate[0], 0, crate[2] - 2, 1};
    player->force_transform(at, 0);
    ASSERT_TRUE(support::frames_until([&] { return std::fabs(player->xform.c.z - (crate[2] - 2)) < 0.01f; }, 20));
    gtl::intrusive_ptr<viewer_body> viewer(new viewer_body(crate[0], crate[2] - 12));
    memory_test::owning_memory memory;
    memory.construct(viewer.get());
    memory.mask(2);
    memory.visual.vision.serial = true;
    // A watchful set: the light weighs four times the default (0.25), with
    // 0.45 added to it, so the hall's light where the player stands (0.2
    // alone, brighter after the cases before it) sees it across the hall.
    memory.visual.parameters.luminocity_fac = 1;
    memory.visual.parameters.luminocity_factor = 0.45f;

    // The value's rise per update of 250 ms at 10 m, as the Part's formula
    // gives it for the player's luminosity: the visible level within that
    // count.
    visibility_input in;
    in.owner_pos = {viewer->xform.c.x, 0, viewer->xform.c.z};
    in.point = {player->xform.c.x, 1.0f, player->xform.c.z};
    in.luminosity = player->luminocity(0);
    in.in_view = true;
    constexpr u32 step_ms = 250;
    const float rise = calc_visibility(memory.visual.parameters, in, step_ms).delta;
    ASSERT_GT(rise, 0) << "the hall is lit: luminosity " << in.luminosity;
    ASSERT_LT(rise, visible_level(memory.visual.parameters)) << "not at once: luminosity " << in.luminosity;
    const u32 updates = u32(std::ceil(visible_level(memory.visual.parameters) / rise)) + 2;
    u32 used = 0;
    float value = 0;
    for (; used < updates && value < visible_level(memory.visual.parameters); ++used) {
        see(memory, *viewer, player, step_ms);
        (void)memory.visual.value(player, 0, value);
    }
    EXPECT_GE(value, visible_level(memory.visual.parameters)) << used << " updates of " << updates;
    // Rays more: the anchor, then probes of the body, each at a random
    // point of its sphere (one may pass beside the body): one sees it.
    const memory_space::visible_object* seen = nullptr;
    for (int ray = 0; ray < 16 && !(seen && (seen->strictly_visible_mask & 2)); ++ray) {
        see(memory, *viewer, player, 5);
        seen = record_of(memory.visual, player);
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->los_mask & 2, 2u);
    EXPECT_EQ(seen->visible_mask & 2, 2u);
    EXPECT_EQ(seen->strictly_visible_mask & 2, 2u) << "a probe ray saw it too";

    // Behind the course's wall: the rays meet the wall, the line of sight
    // clears and the value falls by 20 a second.
    ASSERT_TRUE(hide_behind_the_wall(*player, *viewer));
    for (int i = 0; i < 2; ++i)
        see(memory, *viewer, player, 5);
    float before = 0, after = 0;
    (void)memory.visual.value(player, 0, before);
    see(memory, *viewer, player, 1000);
    (void)memory.visual.value(player, 0, after);
    EXPECT_NEAR(before - after, 20, 0.01f) << "20 a second";
    seen = record_of(memory.visual, player);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->los_mask & 2, 0u) << "behind the wall";
    // Visible until the value falls below the visible level.
    for (u32 i = 0; i < 10 && after >= visible_level(memory.visual.parameters); ++i) {
        see(memory, *viewer, player, 1000);
        (void)memory.visual.value(player, 0, after);
    }
    seen = record_of(memory.visual, player);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->visible_mask & 2, 0u);
    memory.destroy();
}

// ---- a squad hears the player's shot ----------------------------------------------

// A guard of the squad: alive, the player its enemy and threat.
class guard_body : public viewer_body {
public:
    guard_body(float x, float z, const uobject* enemy) : viewer_body(x, z), m_enemy(enemy) {}
    bool is_enemy(const uobject* other) const override { return other == m_enemy; }

private:
    const uobject* m_enemy;
};

const memory_space::sound_object* heard_record(const memory_space::objects<memory_space::sound_object>& list,
                                               const uobject* object)
{
    for (const memory_space::sound_object& r : list)
        if (r.level_time != 0 && r.object.get() == object)
            return &r;
    return nullptr;
}

TEST_F(nav_map_engine, a_squad_in_the_demo_hall_shares_the_players_shot_within_200_ms)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);
    // Two guards 0.8 m apart (no sound path asked), in one squad of their
    // own (the level's "demo_squad" is its guards'): bits 1 and 2.
    gtl::intrusive_ptr<guard_body> first(new guard_body(2, -6, player)), second(new guard_body(2.8f, -6, player));
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("hall_squad"));
    ASSERT_TRUE(group_storage().add(squad));
    ASSERT_TRUE(squad->members().add(first.get()) && squad->members().add(second.get()));
    base_memory_manager hears, shares;
    hears.pool(&squad->memory());
    shares.pool(&squad->memory());
    hears.construct(first.get());
    shares.construct(second.get());
    hears.group_mask(1);
    shares.group_mask(2);

    // The player's shot at the alert grade (type 3, power above 0.6).
    support::fixed_frame_time step(50);
    sound_memory_manager::sound_descr shot;
    shot.source.object = player;
    shot.source.position = {player->xform.c.x, player->xform.c.y, player->xform.c.z};
    shot.type = 3;
    shot.power = 0.7f;
    ASSERT_EQ(hears.sound()->on_sound(shot, 0, str_shared("shot_pistol"), 0), 1);
    const memory_space::sound_object* heard = heard_record(squad->memory().sound_objects, player);
    const memory_space::sound_object* threat = heard_record(squad->memory().sound_threats, player);
    ASSERT_NE(heard, nullptr);
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(heard->alert_mask, 1u) << "heard at the alert grade";
    EXPECT_EQ(threat->owner_mask, 1u);
    memory_space::object_data about;
    about.object = player;
    about.real_pos = threat->real_pos;
    EXPECT_FALSE(shares.memory_manager::memory_threat(about, 1, 1).sound) << "not known to the second yet";

    // The registry's frame step shares it within 200 ms of engine time.
    const u32 shot_time = memory_now();
    ASSERT_TRUE(support::frames_until([&] { return (threat->squad_mask & 2) != 0; }, 10));
    EXPECT_LE(memory_now() - shot_time, 250u);
    EXPECT_EQ(threat->owner_mask, 1u) << "perceived by the first alone";
    const memory_space::memory_info known = shares.memory_manager::memory_threat(about, 1, 1);
    EXPECT_TRUE(known.sound) << "the second guard knows the player's record";
    EXPECT_NEAR(known.feel_pos.x, player->xform.c.x, 0.01f);

    // The alert moves the first guard's vision toward the alert set over
    // its transition time.
    base_visual_memory_manager& vision = *hears.visual();
    vision.sets[base_visual_memory_manager::alert_set].range = 40;
    vision.parameters.range = vision.sets[base_visual_memory_manager::free_set].range = 20;
    vision.transition_times[base_visual_memory_manager::alert_set] = 2;
    hears.on_mental_state_change(20);
    vision.step_transition(1000);
    EXPECT_NEAR(vision.parameters.range, 30, 0.5f) << "half the time's step moves it half way";
    vision.step_transition(2000);
    EXPECT_NEAR(vision.parameters.range, 40, 0.01f) << "a step of the whole time reaches the set";
    EXPECT_FLOAT_EQ(hears.sound()->alert_threshold, 0.6f) << "the alert set's thresholds";

    hears.destroy();
    shares.destroy();
    (void)group_storage().remove(squad->name);
}

// ---- an NPC hostile to the player chooses it ---------------------------------------------

// The brain's answers for the memory: on the map, free to calm down; it
// counts the enemy changes and, as the brain does after its memory job,
// takes the told enemy as its own when take_enemy is called.
class watching_brain final : public memory_brain {
public:
    gtl::weak_ptr<uobject> current_enemy() const override { return m_enemy; }
    bool graph_valid() const override { return true; }
    bool on_ai_map() const override { return true; }
    bool can_turn_body() const override { return true; }
    float max_heading() const override { return 4; }
    float max_pitch() const override { return 4; }
    bool free_state_allowed() const override { return true; }
    bool ground_valid(const ground::pos&) const override { return true; }
    bool not_on_map(const uobject&) const override { return false; }
    bool region_reachable(u16) override { return true; }
    bool melee() const override { return false; }
    void on_enemy_changed(const uobject*, const uobject* now) override
    {
        ++enemy_changes;
        last_enemy = now;
    }
    void on_threat_changed(const memory_space::object_data*, const memory_space::object_data*) override {}
    void take_enemy(const gtl::weak_ptr<uobject>& chosen) { m_enemy = chosen; }

    u32 enemy_changes = 0;
    const uobject* last_enemy = nullptr;

private:
    gtl::weak_ptr<uobject> m_enemy;
};

using choosing_memory = memory_test::owning_memory_of<base_enemy_memory_manager, base_threat_memory_manager>;

// Threat parameters long enough that only the player's grade moves the
// state (the alert and vision timers would otherwise raise it at once).
void slow_threat_timers(base_threat_memory_manager& threat)
{
    threat.la_free_inertia_time = threat.a_free_inertia_time = 60000;
    threat.la_alert_time = threat.vision_time_ms = threat.vision_period_ms = threat.sound_period = 60000;
    threat.sound_count = threat.max_sounds_count = 1000;
}

TEST_F(nav_map_engine, an_npc_hostile_to_the_player_climbs_the_threat_ladder_chooses_it_once_and_waits_after_it_hides)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);
    support::fixed_frame_time step(20);
    const float* crate = vfx::demo_prop_position;
    _matrix at = player->xform;
    at.c = {crate[0], 0, crate[2] - 2, 1};
    player->force_transform(at, 0);
    ASSERT_TRUE(support::frames_until([&] { return std::fabs(player->xform.c.z - (crate[2] - 2)) < 0.01f; }, 20));
    gtl::intrusive_ptr<guard_body> npc(new guard_body(crate[0], crate[2] - 12, player));
    gtl::intrusive_ptr<viewer_body> mate(new viewer_body(crate[0] + 2, crate[2] - 12));
    watching_brain brain;
    choosing_memory memory;
    memory.enemy.brain = &brain;
    memory.threat.brain = &brain;
    memory.construct(npc.get());
    memory.mask(1);
    memory.visual.vision.serial = true;
    memory.visual.parameters.luminocity_fac = 1;
    slow_threat_timers(memory.threat);
    memory.enemy.post_enemy_wait_interval_static = 1000;
    memory.enemy.post_enemy_wait_interval_random = 0;

    // One update of 20 ms a frame; the brain takes the memory's enemy
    // between updates. The states above free the threat passes through, in
    // order, until the player is the enemy and ten updates more.
    std::vector<int> states;
    u32 after = 0;
    for (u32 i = 0; i < 600 && after < 10; ++i) {
        see(memory, *npc, player, 20, true);
        brain.take_enemy(memory.enemy.chosen);
        if (memory.threat.state != 0 && (states.empty() || states.back() != memory.threat.state))
            states.push_back(memory.threat.state);
        after += memory.enemy.enemy.get() == player;
        support::frame();
    }
    EXPECT_EQ(memory.enemy.enemy.get(), player);
    EXPECT_EQ(brain.enemy_changes, 1u) << "told once";
    EXPECT_EQ(brain.last_enemy, player);
    EXPECT_EQ(states, (std::vector<int>{10, 20, 30, 40}))
        << "threat, light-alert and visible levels, then the chosen enemy";

    // Behind the course's wall (the crate's shape does not stop the rays):
    // the enemy is kept for the post-enemy wait after its last selection,
    // then dropped.
    ASSERT_TRUE(hide_behind_the_wall(*player, *npc));
    u32 hidden_at = 0, dropped_at = 0;
    for (u32 i = 0; i < 300 && dropped_at == 0; ++i) {
        see(memory, *npc, player, 20, true);
        brain.take_enemy(memory.enemy.chosen);
        const memory_space::visible_object* seen = record_of(memory.visual, player);
        if (hidden_at == 0 && seen && (seen->visible_mask & 1) == 0)
            hidden_at = memory_now();
        if (hidden_at != 0 && memory.enemy.enemy.get() == nullptr)
            dropped_at = memory_now();
        support::frame();
    }
    ASSERT_NE(hidden_at, 0u) << "the wall hides the player";
    ASSERT_NE(dropped_at, 0u) << "dropped after the wait";
    EXPECT_GE(dropped_at - hidden_at, 1000u - 40u) << "kept for the wait";
    EXPECT_LE(dropped_at - hidden_at, 1000u + 100u);
    EXPECT_EQ(memory.threat.state, 40) << "nothing lowers the danger state";

    const char* reason = nullptr;
    EXPECT_FALSE(memory.enemy.lock_enemy(gtl::weak_ptr<uobject>(mate.get()), reason));
    EXPECT_STREQ(reason, "enemy is dead or not enemy or in safety");
    memory.destroy();
}

// Two NPCs' memories due for a frustum pass in one frame, their brains
// asking every frame: never both in one frame (the level's own NPCs share
// the frame's one frustum pass), each served within a few frames.
TEST_F(nav_map_engine, two_npcs_due_in_one_frame_are_served_in_two_frames)
{
    ASSERT_TRUE(support::start_demo_level(2));
    gtl::intrusive_ptr<viewer_body> bodies[2] = {new viewer_body(2, -6), new viewer_body(4, -6)};
    memory_test::owning_memory memories[2];
    for (u32 i = 0; i < 2; ++i) {
        memories[i].construct(bodies[i].get());
        memories[i].visual.vision.serial = true;
    }
    const u32 now = memory_now();
    for (memory_test::owning_memory& m : memories) {
        m.visual.next_frustum_time = now;
        m.visual.next_raycast_time = visual_memory_manager::unscheduled;
    }
    u32 served[2] = {0, 0};
    for (u32 i = 0; i < 20 && (served[0] == 0 || served[1] == 0); ++i) {
        const u32 frame = engine.frame();
        for (u32 n = 0; n < 2; ++n) {
            memories[n].visual.try_update();
            if (served[n] == 0 && memories[n].visual.last_frame == frame)
                served[n] = frame;
        }
        EXPECT_LE(vision_schedule::passes().frustum, 1u) << "one frustum pass a frame";
        support::frame();
    }
    ASSERT_NE(served[0], 0u);
    ASSERT_NE(served[1], 0u);
    EXPECT_NE(served[0], served[1]) << "two frames";
    for (memory_test::owning_memory& m : memories)
        m.destroy();
}

// A lead block as the soldier's lead task sees it: it notes the outputs it
// hears on the game thread.
class noting_lead_block final : public vs::iaction_lead {
public:
    const lead_goal& lead_order() const override { return order; }
    serializable_callback output_callback(output which) const override
    {
        auto* self = const_cast<noting_lead_block*>(this);
        if (which == out_succeed)
            return serializable_callback::bind<&noting_lead_block::on_succeed>(self, 0);
        return serializable_callback::bind<&noting_lead_block::on_other>(self, 0);
    }
    vs::block* dcast_block() override { return nullptr; }

    void on_succeed() { ++successes; }
    void on_other() {}

    lead_goal order;
    int successes = 0;
};

// The player as a scripted follower: each frame he keeps beside the
// leader, 1.5 m to the side and half a metre ahead on the way to `goal`,
// where the leader sees him and walks past nobody's body.
void keep_beside(cplayer& player, const base_npc& leader, const uobject& goal)
{
    const _vector at = leader.xform.c;
    const float d = planar(at, goal.xform.c);
    if (d < 0.01f)
        return;
    const float fx = (goal.xform.c.x - at.x) / d, fz = (goal.xform.c.z - at.z) / d;
    _matrix beside = player.xform;
    beside.c = {at.x + fx * 0.5f - fz * 1.5f, at.y, at.z + fz * 0.5f + fx * 1.5f, 1};
    player.force_transform(beside, 0);
}

// What a lead case's failure tells: the task's script and part, its
// failure, the route and the current task, and where the brain's view
// puts the player (a stale view would misplace him).
std::string lead_state(base_brain_unit& brain, lead_task& lead)
{
    std::ostringstream out;
    out << lead.debug_scr() << " part " << lead.part_index() << ", "
        << (lead.fail_reason() ? lead.fail_reason() : "no failure") << ", "
        << brain.animation.path_manager.waypoints.size() << " waypoints, task "
        << (brain.tasks.cur_task() ? brain.tasks.cur_task()->debug_info() : "none") << ", enemy "
        << (brain.enemy.get() ? brain.enemy.get()->name().c_str() : "none") << ", damage bits "
        << brain.preconds.test(ai::precond_light_damage) << brain.preconds.test(ai::precond_heavy_damage)
        << ", can be active " << lead.can_be_active(0, 0);
    if (const sighted_object* seen = brain.view().at(brain.view().player))
        out << ", the view (" << brain.view().time << " ms) has the player at " << seen->position.x << " "
            << seen->position.z << " against " << g_level->player()->xform.c.x << " "
            << g_level->player()->xform.c.z;
    else
        out << ", the player not in the brain's view";
    return out.str();
}

TEST_F(nav_map_engine, a_soldier_leads_the_player_to_the_marker_waits_while_he_lags_and_succeeds_there)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uobject* soldier = g_entities->e_find(vfx::demo_soldier_a_id).get();
    base_npc* npc = soldier ? soldier->dcast_base_npc() : nullptr;
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_TRUE(npc && player && npc->base_brains() && npc->base_brains()->lead_task());
    base_brain_unit& brain = *npc->base_brains();
    lead_task& lead = *brain.lead_task();
    (void)from_its_start(*npc, vfx::demo_soldier_a_position);
    const _matrix player_was = player->xform;
    const auto kept_friend_type = npc->friend_type;
    npc->friend_type = 0;
    brain.enemy.reset();
    // Unhurt: a monster of the hall that bites it on the way takes its calm
    // (the damage bits), which ends the lead, as it should; not what this
    // case looks at.
    const u16 kept_flags = npc->npc_flags;
    npc->npc_flags |= base_npc_flag::vs_invulnerable;
    // Walking, no fetching: beyond 4 m (4 times the lead distance) he
    // lags and the soldier waits; success within 4 m (the square of 2).
    // Combat ignored: a monster of the hall the soldier sees as an enemy
    // on the way would end the lead (as it should), not what this case
    // looks at.
    noting_lead_block block;
    uobject* goal = g_entities->e_find(vfx::demo_patrol_marker_id).get();
    ASSERT_NE(goal, nullptr);
    block.order.follower = u_link(player);
    block.order.goal_point = u_link(goal);
    block.order.flags = lead_goal::ignore_combat;
    block.order.lead_distance_min = block.order.lead_distance_max = 1;
    block.order.success_distance = 2;
    ASSERT_TRUE(npc->vs_lead(&block));
    only_task hold(brain.tasks, lead);
    const _vector start = npc->xform.c;
    // A long frame of a loaded machine would carry the soldier from beside
    // the player past the lag distance and on to the marker between two of
    // its lead task's looks back.
    const support::fixed_frame_time steps(33);

    // He keeps up for the first metre, then stands: the soldier is 4 m
    // past him (he lags) some metres before it comes within 4 m of the
    // marker, where he would stand near enough for success instead.
    ASSERT_TRUE(support::frames_until(
        [&] {
            keep_beside(*player, *npc, *goal);
            return planar(npc->xform.c, start) > 1;
        },
        1500))
        << "the soldier did not set off: " << lead_state(brain, lead);
    ASSERT_TRUE(support::frames_until([&] { return lead.current_scr() == ai::scr_lead_wait_for_follower_idle; }, 1500))
        << "the soldier did not wait for the lagging player: script " << int(lead.current_scr()) << ", "
        << planar(npc->xform.c, player->xform.c) << " m from him, " << planar(npc->xform.c, goal->xform.c)
        << " m from the marker, walked " << planar(npc->xform.c, start) << " m; " << lead_state(brain, lead);
    const _vector waited = npc->xform.c;
    support::frames(50);
    EXPECT_LT(planar(npc->xform.c, waited), 0.3f) << "the soldier walked on while he lagged";
    EXPECT_EQ(block.successes, 0);

    // He catches up and keeps up to the point.
    const bool arrived = support::frames_until(
        [&] {
            keep_beside(*player, *npc, *goal);
            return block.successes > 0;
        },
        3000);
    const float left = planar(npc->xform.c, goal->xform.c);
    npc->friend_type = kept_friend_type;
    npc->npc_flags = kept_flags;
    lead.clear_goal(nullptr);
    player->force_transform(player_was, 0);
    ASSERT_TRUE(arrived) << left << " m from the point, script " << int(lead.current_scr()) << "; "
                         << lead_state(brain, lead);
    EXPECT_LE(left, 4.0f);
    EXPECT_EQ(block.successes, 1);
}
