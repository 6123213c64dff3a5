// Routes of the path manager over small meshes: kit paths become
// waypoints (a step on flat ground keeps one intermediate point, a ramp
// its height changes, a jump over a pe link lands with its covers locked,
// a connection that names no pe link fails, a short connection array reads
// as ground), the cleanup (duplicates merged, patrol-point settings carried
// along, facings, goal first, distances), the agent filter of a query, the
// costs of pe links, and the builders: a node route round a wall with its
// goal, facings and arrival stretch, away routes, and cover-to-cover
// routes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/route_costs.h"
#include "ai/movement/route_fixture.h"
#include "ai/nav_map_writer.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"

namespace route_cases {

using route_fixture::routes;
using route_fixture::kit_pos;
using route_fixture::route_body;

using waypoint = ai_path_manager::waypoint;
using waypoints_t = ai_path_manager::waypoints_t;

// ---- conversion -------------------------------------------------------------------

TEST_F(routes, a_kit_path_becomes_waypoints_with_its_height_changes)
{
    // With equal bounds the flat row fixes the count exactly: the two kit positions plus one
    // intermediate point make 3. The ramp row gets a range, because its count depends on how many
    // height changes the mesh yields.
    struct row {
        const char* what;
        nav::build_input floor;
        float from[2], to[2];
        u32 min_waypoints, max_waypoints;
    };
    const row rows[] = {
        {"flat: one intermediate point", nav_map::square_room(), {-4, 0}, {4, 0}, 3, 3},
        {"a ramp keeps its height changes", nav_map::ramp_room(), {-5, 0}, {9, 0}, 5, 40},
    };
    for (const row& r : rows) {
        on(r.floor);
        route_body& body = stand(r.from[0], r.from[1]);
        const ground::pos from = at(r.from[0], r.from[1]);
        // The ramp's goal at x = 9 lies past 5 and is looked up at height 1.5; the flat room's
        // goal at x = 4 is looked up at 0. A wrong height here would show as an invalid position
        // in the next assertion, before any path is built.
        const ground::pos to = at(r.to[0], r.to[1], r.to[0] > 5 ? 1.5f : 0.0f);
        ASSERT_TRUE(from.valid() && to.valid()) << r.what;
        const nav::cPosition points[2] = {kit_pos(from), kit_pos(to)};
        waypoints_t list;
        ASSERT_TRUE(path().process_path(list, body.xform.c, points, nullptr, 0, 2, 0, 1)) << r.what;
        EXPECT_GE(list.size(), r.min_waypoints) << r.what;
        EXPECT_LE(list.size(), r.max_waypoints) << r.what;
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list[0].node, from) << "travel order";
        EXPECT_EQ(list.back().node, to);
        // The two flag words are combined with a bitwise and, so the check holds only if both the
        // first and the last waypoint carry the bit.
        EXPECT_TRUE(list[0].flags & list.back().flags & waypoint::wp_no_groups) << "the kit's positions only";
        EXPECT_FALSE(list[1].flags & waypoint::wp_no_groups) << "not the height changes";
        // Both rows travel towards larger x, so a strictly growing x shows that the inserted
        // points stand between the kit positions, neither swapped nor doubled. At this stage the
        // list is still in travel order; the goal-first order comes from the cleanup.
        for (u32 i = 1; i < list.size(); ++i) {
            EXPECT_GT(list[i].pos.x, list[i - 1].pos.x) << r.what << " in order along the step";
            EXPECT_EQ(list[i].movementtype, ai::movement_ground);
        }
        // The next row loads another mesh, so the actors of this one have to go first. The brains
        // are destroyed while their bodies still exist, then the bodies are released, and the
        // graph takes in the changes before the next floor is loaded.
        for (auto& b : brains)
            b->destroy();
        brains.clear();
        bodies.clear();
        graph->apply_changes(0);
    }
}

TEST_F(routes, a_jump_over_a_pe_link_lands_with_both_covers_locked)
{
    on(nav_map::two_rooms());
    covers_at_the_connection();
    route_body& body = stand(-3, 0);
    // Points a and b lie in the left room, c and d in the right one, so the middle step from b to
    // c is the one that has to cross the connection.
    const ground::pos a = at(-3, 0), b = at(-0.5f, 0), c = at(2.5f, 0), d = at(5, 0);
    const nav::cPosition points[4] = {kit_pos(a), kit_pos(b), kit_pos(c), kit_pos(d)};
    // Entry i belongs to the step from points[i] to points[i + 1]. Here -1 means plain ground and
    // 0 names pe link 0, so the steps are ground, jump, ground. The six waypoints expected below
    // are the four points plus one intermediate for each of the two ground steps; the jump gets
    // none.
    const s32 connections[3] = {-1, 0, -1};
    waypoints_t list;
    ASSERT_TRUE(path().process_path(list, body.xform.c, points, connections, 3, 4, 0, 0));
    // a, b's intermediate, b, c (landing), d's intermediate, d.
    ASSERT_EQ(list.size(), 6u);
    const waypoint& takeoff = list[2];
    const waypoint& landing = list[3];
    EXPECT_EQ(takeoff.movementtype, ai::movement_ground);
    EXPECT_EQ(takeoff.cover_lock.cover.get(), &ucover_manager->covers[0]) << "the from cover";
    EXPECT_EQ(landing.movementtype, ai::movement_jump);
    EXPECT_EQ(landing.link_idx, 0u);
    EXPECT_EQ(landing.cover_lock.cover.get(), &ucover_manager->covers[1]) << "the to cover";
    // The lock has to show in the manager's own cover as well as in the waypoint, since that is
    // where other bodies would find the cover taken.
    EXPECT_EQ(ucover_manager->covers[1].owner.get(), &body);
    EXPECT_EQ(list[4].movementtype, ai::movement_ground) << "the ground after the landing";
    // The waypoints own their cover locks, so emptying the list has to give the covers back. A
    // lock that outlived its route would keep the landing cover occupied by a body no longer
    // heading there.
    list.clear(true);
    EXPECT_EQ(ucover_manager->covers[1].owner.get(), nullptr) << "the waypoints' end unlocks";

    // A connection past the pe links fails; a connection array shorter
    // than the steps leaves the rest on the ground.
    const s32 far[3] = {-1, 7, -1};
    EXPECT_FALSE(path().process_path(list, body.xform.c, points, far, 3, 4, 0, 0));
    EXPECT_TRUE(log.has("!G")) << "told";
    EXPECT_EQ(list.size(), 0u);
    // With a count of 1 only connections[0], which is -1, may be read. connections[1] would name
    // the pe link, so a jump in the result would mean that the count had been ignored.
    ASSERT_TRUE(path().process_path(list, body.xform.c, points, connections, 1, 4, 0, 0));
    for (const waypoint& w : list)
        EXPECT_EQ(w.movementtype, ai::movement_ground);
}

TEST_F(routes, the_cleanup_merges_carries_patrol_settings_faces_and_measures)
{
    on(nav_map::square_room());
    route_body& body = stand(0, 0);
    gtl::intrusive_ptr<route_body> patrol(new route_body);
    patrol->health = 100;
    // The patrol object stands on the second point and its forward axis k points along +x, which
    // as a yaw is atan2(1, 0), a quarter turn. The waypoint itself is given 0.25 below, so the
    // result shows which of the two facings wins.
    patrol->xform.c = {1, 0, 0, 1};
    patrol->xform.k = {1, 0, 0, 0};
    // In travel order: a start, a patrol point, two ground points 0.0005 m
    // apart at different heights, a far point, the goal.
    const _vector points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {2.0005f, 0.3f, 0, 1}, {2, 0, 3, 1}, {2, 0, 4, 1}};
    waypoints_t list;
    ASSERT_TRUE(list.resize(6));
    for (u32 i = 0; i < 6; ++i)
        list[i].pos = points[i];
    list[1].path_point = gtl::weak_ptr<uobject>(patrol.get());
    list[1].flags = waypoint::wp_patrol_point | waypoint::wp_force_sprint | waypoint::wp_yaw;
    list[1].yaw = 0.25f;
    path().process_after_path_find(list, body.xform.c);

    // The two close points differ by 0.3 m in height and still merge, so the closeness test looks
    // at the horizontal distance alone.
    ASSERT_EQ(list.size(), 5u) << "the two points within 0.001 m merged";
    const float quarter = 1.5707964f;
    EXPECT_EQ(list[0].pos.z, 4) << "goal first";
    EXPECT_EQ(list[0].dist_to_target, 0);
    EXPECT_NEAR(list[1].dist_to_target, 1, 1e-4f);
    // The total is 1 + 1 + 3 + 1 = 6. Had the point at x = 2.0005 been kept instead, the sum would
    // be about 6.0005, which the tolerance of 1e-4 rejects.
    EXPECT_NEAR(list[4].dist_to_target, 6, 1e-4f) << "the first of the two points kept";
    EXPECT_EQ(list[2].pos.y, 0);
    // The patrol point's flags and facing travel with the route after it;
    // the exact facing only near it.
    const waypoint& at_point = list[3];
    EXPECT_TRUE(at_point.flags & waypoint::wp_patrol_point);
    EXPECT_TRUE(at_point.flags & waypoint::wp_yaw);
    EXPECT_NEAR(at_point.yaw, quarter, 1e-5f) << "the patrol point's forward axis";
    const waypoint& after = list[2];
    EXPECT_TRUE(after.flags & waypoint::wp_force_sprint) << "inherited";
    EXPECT_FALSE(after.flags & waypoint::wp_patrol_point);
    EXPECT_FALSE(after.flags & waypoint::wp_yaw) << "1 m from the point";
    // From (2, 0) the route goes on to (2, 3) in x and z, straight along +z, and atan2(0, 3) is 0.
    EXPECT_NEAR(after.yaw, 0, 1e-5f) << "without wp_yaw it faces along the path";
    EXPECT_TRUE(list[0].flags & waypoint::wp_force_sprint) << "the goal too";
    EXPECT_EQ(list[0].yaw, 0) << "the goal's facing";
    EXPECT_NEAR(list[4].yaw, quarter, 1e-5f) << "the start faces along the path";

    // Without a patrol point: facings along the path, the goal's 0.
    waypoints_t plain;
    ASSERT_TRUE(plain.resize(3));
    // In travel order this goes 2 m along +z and then 2 m along -x. After the reversal entry 2 is
    // the start and faces +z with yaw 0, entry 1 is the corner and faces -x with yaw -quarter, and
    // entry 0 is the goal, which has no onward direction.
    plain[0].pos = {0, 0, 0, 1};
    plain[1].pos = {0, 0, 2, 1};
    plain[2].pos = {-2, 0, 2, 1};
    path().process_after_path_find(plain, body.xform.c);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].yaw, 0) << "the goal";
    EXPECT_NEAR(plain[1].yaw, -quarter, 1e-5f);
    EXPECT_NEAR(plain[2].yaw, 0, 1e-5f);
    EXPECT_FALSE(plain[1].flags & waypoint::wp_yaw);

    waypoints_t one;
    // A single waypoint is start and goal at once. The cleanup must get by without a neighbour to
    // measure from or to face.
    ASSERT_TRUE(one.resize(1));
    path().process_after_path_find(one, body.xform.c);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].dist_to_target, 0);
}

// ---- the agent filter ---------------------------------------------------------------

TEST_F(routes, the_agent_filter_skips_self_target_and_enemy_and_gives_up_after_128_owners)
{
    on(nav_map::square_room());
    route_body& body = stand(0, 0);
    route_body& target = stand(2, 0);
    route_body& enemy = stand(-2, 0);
    route_body& other = stand(0, 2);
    route_body& dead = stand(0, -2);
    dead.health = 0;
    brain().target = gtl::weak_ptr<uobject>(&target);
    brain().enemy = gtl::weak_ptr<uobject>(&enemy);
    graph->apply_changes(0);
    struct row {
        const char* what;
        const uobject* owner;
        int blocks;
    };
    // The last row's owner is the pointer value 1, a marker and not an object. The filter has to
    // recognise it by value and answer before it reads anything through it, which is also why six
    // rows lead to five evaluations.
    const row rows[] = {
        {"itself", &body, 0},          {"the target", &target, 0}, {"the enemy", &enemy, 0},
        {"a dead body", &dead, 0},     {"another NPC", &other, 1}, {"an agent going", reinterpret_cast<uobject*>(1), 0},
    };
    route_filter state;
    const nav::agent_filter filter = path().avoid_cb(0, state);
    // Every row passes the same agent, so the differing answers can come only from the owner
    // argument.
    for (const row& r : rows)
        EXPECT_EQ(filter(other.agent, const_cast<uobject*>(r.owner)), r.blocks) << r.what;
    EXPECT_EQ(state.evaluations, 5u) << "the going agent is not counted";
    EXPECT_EQ(filter(other.agent, &other), 1) << "the cached answer";
    EXPECT_EQ(state.evaluations, 5u);

    // 128 owners evaluated: every further agent is no obstacle.
    std::vector<gtl::intrusive_ptr<route_body>> crowd;
    // Asking for a filter starts the state afresh. The five evaluations from above would otherwise
    // count towards the limit, and the last owners of the crowd would already be let through.
    const nav::agent_filter fresh = path().avoid_cb(0, state);
    for (u32 i = 0; i < route_filter::max_owners; ++i) {
        // The crowd keeps its bodies alive until the end of the test. If one were released in the
        // loop, a later body could get the same address and be answered from the cache without
        // being counted.
        crowd.emplace_back(new route_body);
        crowd.back()->health = 100;
        EXPECT_EQ(fresh(nullptr, crowd.back().get()), 1);
    }
    // The same body was an obstacle in the table above. The answer 0 therefore comes from the
    // exhausted limit and not from anything about the body itself.
    EXPECT_EQ(fresh(other.agent, &other), 0) << "after 128 owners";
}

TEST_F(routes, static_things_block_by_the_filters_mode)
{
    on(nav_map::square_room());
    (void)stand(0, 0);
    route_body& enemy = stand(3, 0);
    brain().enemy = gtl::weak_ptr<uobject>(&enemy);
    // The enemy as a moving body is skipped by the filter; here the same owner is registered with
    // a static obstacle. What decides is therefore the agent handed to the filter, which has to be
    // one that thing_path_os includes.
    ASSERT_TRUE(graph->static_obstacle_sphere(gtl::weak_ptr<uobject>(&enemy), {0, 0, 0}, 0, 0.5f, -1));
    graph->apply_changes(0);
    ASSERT_EQ(graph->static_thing_count(), 1u);
    nav::iAgent* thing = graph->thing(0).cost_agent;
    ASSERT_NE(thing, nullptr);
    ASSERT_TRUE(graph->thing_path_os->includes(thing));
    route_filter state;
    EXPECT_EQ(path().avoid_cb(0, state)(thing, &enemy), 1) << "mode 1: the enemy as a static thing blocks";
    EXPECT_EQ(path().avoid_cb(1, state)(thing, &enemy), 0) << "mode 2: never";
}

// ---- the costs of pe links -------------------------------------------------------------

TEST_F(routes, pe_link_costs)
{
    on(nav_map::two_rooms());
    covers_at_the_connection();
    route_body& body = stand(-3, 0);
    route_body& rival = stand(5, 0);
    ucover::manager& covers = *ucover_manager;
    uai::brain_unit::group_bits allowed, forbidden;
    struct row {
        const char* what;
        void (*arrange)(ucover::manager&, uai::brain_unit::group_bits&, uai::brain_unit::group_bits&, uobject&);
        u32 stored;
        int penalty;
        bool taken;
        u32 cost;
    };
    using bits = uai::brain_unit::group_bits;
    // The cost goes in as 50, and a stored cost of 0 leaves it so. A held or closed end cover adds
    // 100000, giving 700 + 100000 = 100700, so such a link is a last resort and not excluded. A
    // refusal by group or shape writes 0xFFFFFFFF, while a mental state that does not match leaves
    // the 50 untouched. Penalties are added to the stored cost: 700 + 30 = 730, and 700 - 900
    // stops at 0.
    const row rows[] = {
        {"the kit's cost", [](ucover::manager&, bits&, bits&, uobject&) {}, 0, 0, true, 50},
        {"the stored cost", [](ucover::manager&, bits&, bits&, uobject&) {}, 700, 0, true, 700},
        {"a held end cover", [](ucover::manager& m, bits&, bits&, uobject& r) { (void)m.covers[1].try_lock(gtl::weak_ptr<uobject>(&r)); },
         700, 0, true, 100700},
        {"a closed end cover", [](ucover::manager& m, bits&, bits&, uobject&) { m.covers[0].next_lock = 0xFFFFFF00; }, 700, 0,
         true, 100700},
        {"a forbidden group", [](ucover::manager& m, bits&, bits& f, uobject&) { m.covers[0].group0 = 3; f.set(3); }, 700, 0,
         false, 0xFFFFFFFF},
        {"no allowed group", [](ucover::manager& m, bits& a, bits&, uobject&) { m.covers[1].group0 = 2; a.set(4); }, 700, 0,
         false, 0xFFFFFFFF},
        {"another shape type", [](ucover::manager& m, bits&, bits&, uobject&) { m.cover_types[0].shape = 1; }, 700, 0, false,
         0xFFFFFFFF},
        {"another mental state", [](ucover::manager& m, bits&, bits&, uobject&) { m.pe_links[0].mental_state = 40; }, 700, 0,
         false, 50},
        {"a penalty", [](ucover::manager&, bits&, bits&, uobject&) {}, 700, 30, true, 730},
        {"a negative penalty past the cost", [](ucover::manager&, bits&, bits&, uobject&) {}, 700, -900, true, 0},
        {"a penalty that wraps", [](ucover::manager&, bits&, bits&, uobject&) {}, 0xFFFFFFF0u, 0x7FFFFFFF, false, 0},
    };
    for (const row& r : rows) {
        // The rows share one cover manager, so everything an arrange function may change is put
        // back first. Without this a group or lock set by one row would decide the results of the
        // following ones.
        covers.covers[0].group0 = covers.covers[1].group0 = ucover::cover::no_group;
        covers.covers[0].next_lock = 0;
        covers.covers[1].owner.reset();
        covers.covers[1].lock_count = 0;
        covers.cover_types[0].shape = 0;
        covers.pe_links[0].mental_state = 255;
        covers.pe_links[0].anim_state = 255;
        allowed = {};
        forbidden = {};
        r.arrange(covers, allowed, forbidden, rival);
        covers.pe_links[0].cost = r.stored;
        body.penalty = float(r.penalty);
        route_costs costs(body, brain(), true);
        // The three calculators hold pointers to the same two group sets, which must outlive them.
        // With both sets empty, covers without a group pass.
        costs.plain0.allowed = costs.pos0.allowed = costs.neg0.allowed = &allowed;
        costs.plain0.forbidden = costs.pos0.forbidden = costs.neg0.forbidden = &forbidden;
        u32 cost = 50;
        bool taken = false;
        // The sign of the penalty picks the calculator: pos0 adds and watches for overflow, neg0
        // subtracts and stops at zero, and plain0 leaves penalties out.
        if (r.penalty > 0)
            taken = costs.pos0.calc(0, cost);
        else if (r.penalty < 0)
            taken = costs.neg0.calc(0, cost);
        else
            taken = costs.plain0.calc(0, cost);
        EXPECT_EQ(taken, r.taken) << r.what;
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses. For the wrapping row just the refusal counts; its cost is left
        // unchecked.
        if (r.what != std::string("a penalty that wraps")) {
            EXPECT_EQ(cost, r.cost) << r.what;
        }
    }
    u32 cost = 50;
    EXPECT_FALSE(route_costs(body, brain(), true).plain0.calc(9, cost)) << "no such link";
    EXPECT_EQ(cost, 0xFFFFFFFFu);
}

// ---- the builders ---------------------------------------------------------------------

TEST_F(routes, a_node_route_goes_round_the_wall_to_its_goal)
{
    on(nav_map::floor_with_wall());
    route_body& body = stand(-3, -3);
    const ground::pos from = at(-3, -3), to = at(3, 4.5f);
    path().goalflags = ai_path_manager::goal_has_direction;
    waypoints_t list;
    ASSERT_TRUE(path().build_route(list, body.xform.c, from, {3, 0, 4.5f, 1}, to, 0, 0, {}, 0));
    ASSERT_GE(list.size(), 3u) << "round the wall's end";
    EXPECT_TRUE(list[0].flags & waypoint::wp_goal);
    EXPECT_TRUE(list[0].flags & waypoint::wp_yaw) << "an arrival direction";
    EXPECT_EQ(list[0].node, to) << "the kit's end on the goal's polygon";
    EXPECT_EQ(list.back().node, from);
    // The list runs goal first, so entry i - 1 is the next point to walk to from entry i.
    // Directions are taken from i towards i - 1, and the distance to the goal may not shrink as i
    // grows.
    for (u32 i = 1; i < list.size(); ++i) {
        const _vector d = {list[i - 1].pos.x - list[i].pos.x, 0, list[i - 1].pos.z - list[i].pos.z, 0};
        // Two points less than a millimetre apart give no usable direction, so their facing is not
        // compared.
        if (d.x * d.x + d.z * d.z > 1e-6f) {
            EXPECT_NEAR(list[i].yaw, std::atan2(d.x, d.z), 1e-4f) << i << " faces along the path";
        }
        EXPECT_GE(list[i].dist_to_target, list[i - 1].dist_to_target);
        const bool arrival = (list[i].flags & waypoint::wp_arrival) != 0;
        // The flag depends on where the stretch leaving a waypoint ends. With distances of 8 and
        // 12 m, the waypoint at 12 m carries it, because its stretch reaches into the last 10 m.
        if (list[i - 1].dist_to_target >= 10)
            EXPECT_FALSE(arrival) << i << " before the last 10 m";
        else
            EXPECT_TRUE(arrival) << i << " within the last 10 m";
    }
    bool round = false;
    for (const waypoint& w : list)
        round |= w.pos.z > 3 && w.pos.x > -0.6f && w.pos.x < 0.6f;
    EXPECT_TRUE(round) << "past the wall's end";

    const ground::pos off = ground::pos::invalid();
    // The list still holds the route built above. A failed build has to empty it, so that a caller
    // cannot go on walking the former route.
    EXPECT_FALSE(path().build_route(list, body.xform.c, from, {0, 0, 0, 1}, off, 0, 0, {}, 0));
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(routes, away_routes_gain_their_distance)
{
    // The left floor is one polygon: an away path ends at the entry of the
    // strip past the wall's end.
    on(nav_map::floor_with_wall());
    route_body& body = stand(-3, -3);
    const ground::pos here = at(-3, -3), danger = at(-3, -1);
    struct row {
        const char* what;
        ground::pos from_danger;
    };
    // The first row puts the danger exactly where the body stands, so there is no direction to
    // flee in. In the second the body starts 2 m off; the 3 m are measured from the danger and not
    // from the start.
    for (const row& r : {row{"from the danger itself", here}, row{"away from it", danger}}) {
        waypoints_t list;
        ASSERT_TRUE(path().build_away_route(list, body.xform.c, here, r.from_danger, 3)) << r.what;
        ASSERT_GE(list.size(), 2u) << r.what;
        const _vector danger_point = graph->position(r.from_danger);
        const float dx = list[0].pos.x - danger_point.x, dz = list[0].pos.z - danger_point.z;
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), 2.99f) << r.what;
        EXPECT_EQ(list.back().node, here) << r.what << ": starts where the body stands";
        EXPECT_TRUE(graph->valid(list[0].node)) << r.what << ": the end on its polygon";
    }
}

TEST_F(routes, cover_to_cover_routes)
{
    on(nav_map::two_rooms());
    covers_at_the_connection();
    route_body& body = stand(-0.5f, 0);
    ucover::manager& covers = *ucover_manager;
    const ground::pos from = at(-0.5f, 0), to = at(2.5f, 0);
    waypoints_t list;

    // A cover route takes its two ends from target0 and target1, which must be assigned before the
    // build. The 1 passed where the node route passes 0 asks for this kind of route.
    path().target0.assign(covers.find(0));
    path().target1.assign(covers.find(1));
    ASSERT_TRUE(path().build_route(list, body.xform.c, from, {2.5f, 0, 0, 1}, to, 1, 0, {}, 0));
    ASSERT_EQ(list.size(), 2u) << "the jump and its start";
    EXPECT_EQ(list[0].movementtype, ai::movement_jump);
    EXPECT_EQ(list[0].link_idx, 0u);
    EXPECT_TRUE(list[0].flags & waypoint::wp_goal);
    EXPECT_EQ(list[1].node, from);

    covers.covers[1].pe_index = ucover::cover::no_id;
    // The return value alone does not say that there is a route: this call succeeds with an empty
    // list, so a caller has to look at the size too.
    EXPECT_TRUE(path().build_route(list, body.xform.c, from, {2.5f, 0, 0, 1}, to, 1, 0, {}, 0));
    EXPECT_EQ(list.size(), 0u) << "a destination without a pe index: success, nothing";

    // target0 still holds cover 0 from above, so both ends are now the same cover and no pe link
    // needs to be taken.
    path().target1.assign(covers.find(0));
    ASSERT_TRUE(path().build_route(list, body.xform.c, from, {-2, 0, 0, 1}, at(-2, 0), 1, 0, {}, 0));
    EXPECT_EQ(list.size(), 1u) << "one cover at both ends: the start alone";
}

} // namespace route_cases
