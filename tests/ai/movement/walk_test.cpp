// The movement step, the stopping path, the path kinds and the jump
// script's answers on a built mesh: arrival within 0.0625 m, the turn at
// the goal, the stopping path's life, a patrol chain that loops, the
// walk-around value, the search kinds without a search task, the cover
// locker's delay clamp, a jump script whose cover is gone and the locks of
// a chain of jumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "ai/movement/movement_math.h"
#include "ai/movement/route_fixture.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/kinds/uobject_aipoint.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace walk_cases {

using route_fixture::route_body;
using route_fixture::routes;
using waypoint = ai_path_manager::waypoint;

// Stands bodies on a mesh built from a nav_map room, gives the path manager a route or a goal, and
// calls single driver or motor steps directly instead of running a game loop. The checks read the
// returned code together with what is left in the shared state: the waypoint list, the stopping
// path in clipped_waypoints, the jump script and the cover locks. Brains are numbered in the order
// their bodies are stood, so a test with two bodies has the lead as 0 and the follower as 1. The
// jump tests add three linked covers and step the motor from one landing to the next.
class walking : public routes {
protected:
    // A route of ground waypoints at the given (x, z) in walking order.
    void give_route(std::initializer_list<std::pair<float, float>> points)
    {
        ai_path_manager::waypoints_t list;
        for (const auto& [x, z] : points) {
            // ASSERT macros return from the enclosing function, so this helper has to be void, and
            // a failure here ends the helper but not the test that called it.
            ASSERT_TRUE(list.resize(list.size() + 1));
            list.back().pos = {x, 0, z, 1};
            list.back().node = at(x, z);
        }
        path().goaltype(ai::goal_point);
        path().set_waypoints(list, 1, 0);
        driver().movementtype = ai::movement_ground;
    }
};

// The radius is 0.0625 m, so 0.06 is inside and 0.07 outside; an extra of 0.1 moves the limit to
// 0.1625, between 0.16 and 0.17.
TEST_F(walking, a_waypoint_is_reached_within_its_radius_plus_the_extra)
{
    on(nav_map::square_room());
    route_body& body = stand(0, 0);
    struct {
        const char* name;
        float off, extra;
        bool reached;
    } cases[] = {
        {"6 cm is reached", 0.06f, 0, true},
        {"7 cm is not", 0.07f, 0, false},
        {"16 cm with extra 0.1 is", 0.16f, 0.1f, true},
        {"17 cm with extra 0.1 is not", 0.17f, 0.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The route is given afresh for each case because a reached waypoint is taken off the
        // list, which is what the size of 1 or 2 below measures.
        give_route({{c.off, 0}, {2, 0}});
        s32 r = move_ok;
        EXPECT_EQ(driver().move_update_waypoint(r, body.xform.c, c.extra, 1, 0), c.reached ? 1 : 0);
        EXPECT_EQ(path().waypoints.size(), c.reached ? 1u : 2u);
    }
}

// The one waypoint lies under the body, so the step is an arrival at the goal. A goal direction 20
// degrees off sets a yaw to turn to (about 0.349 rad), while 5 degrees is let pass; both end with
// the goal type cleared.
TEST_F(walking, arriving_off_the_arrival_direction_turns_the_body)
{
    on(nav_map::square_room());
    route_body& body = stand(0, 0);
    for (float degrees : {20.0f, 5.0f}) {
        SCOPED_TRACE(degrees);
        give_route({{0, 0}});
        const float a = degrees * 3.14159265f / 180.0f;
        // The angle is measured from +z toward +x, hence the sine in x and the cosine in z;
        // target_yaw is expected to come back as the same angle.
        path().goaldir_value = {std::sin(a), 0, std::cos(a), 0};
        // A non-null target_yaw_who is the sign that a turn was asked for, so it is cleared or the
        // 5 degree pass would see the request of the 20 degree one.
        driver().target_yaw_who = nullptr;
        // The result starts as a failure code so that move_ok afterwards must have been written by
        // the call.
        s32 r = move_cannot_go_on;
        driver().do_move_update_waypoint(r, 0);
        EXPECT_EQ(r, move_ok);
        EXPECT_EQ(driver().target_yaw_who != nullptr, degrees > 10.0f);
        if (degrees > 10.0f) {
            EXPECT_NEAR(driver().target_yaw, a, 1e-4f);
        }
        EXPECT_EQ(path().goaltype_value, u32(ai::goal_none));
    }
    (void)body;
}

TEST_F(walking, the_stopping_path_serves_for_110_ms_and_is_dropped_at_111)
{
    on(nav_map::square_room());
    stand(0, 0);
    for (u32 age : {110u, 111u}) {
        SCOPED_TRACE(age);
        ai_path_manager::waypoints_t list;
        ASSERT_TRUE(list.resize(1));
        list[0].pos = {1, 0, 0, 1};
        list[0].node = at(1, 0);
        // The swap puts the prepared list into the driver and leaves the driver's former list in
        // the local one, which dies at the end of the pass.
        std::swap(driver().clipped_waypoints, list);
        // The stamp has to be taken before the clock is advanced: the age the driver sees is then
        // exactly 110 or 111 ms.
        driver().time_clipped = movement_math::engine_now();
        clock.advance(age);
        _vector start;
        ground::pos node;
        int from_cover = 0;
        ASSERT_TRUE(driver().prepare_to_find_path(start, node, from_cover));
        EXPECT_EQ(driver().clipped_waypoints.size(), age < 111 ? 1u : 0u);
        // While the stopping path is alive the search starts from its end at x = 1; once it is
        // dropped the search starts from the body at x = 0.
        EXPECT_EQ(start.x, age < 111 ? 1.0f : 0.0f);
    }
}

TEST_F(walking, no_stopping_path_below_the_least_step_unless_complete)
{
    on(nav_map::square_room());
    stand(0, 0);
    give_route({{0.5f, 0}, {2, 0}});
    // The test motor's stopping distance is the base motor's 0.001 m.
    EXPECT_EQ(driver().save_stopping_path(0), 0u);
    EXPECT_EQ(driver().clipped_waypoints.size(), 0u);
}

TEST(stopping_points, a_full_list_takes_no_stopping_point_and_keeps_its_last_one)
{
    ai_path_manager::waypoints_t list;
    ASSERT_TRUE(list.resize(ai_path_manager::max_waypoints));
    // The flag marks the last element, so an add that wrote over it instead of refusing would show
    // in the check below.
    list.back().flags = waypoint::wp_goal;
    waypoint from;
    from.pos = {1, 0, 2, 1};
    EXPECT_EQ(add_waypoint(list, from), nullptr);
    EXPECT_EQ(list.size(), ai_path_manager::max_waypoints);
    EXPECT_EQ(list.back().flags, waypoint::wp_goal) << "the last point is not overwritten";
    list.clear(true);
    const waypoint* added = add_waypoint(list, from);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->pos.z, 2.0f);
    // The flags of the source waypoint are not set here; the added copy must carry exactly these
    // two.
    EXPECT_EQ(added->flags, waypoint::wp_arrival | waypoint::wp_stop);
}

TEST_F(walking, a_stopping_path_without_a_movement_activity_is_dropped_with_its_line)
{
    on(nav_map::square_room());
    stand(0, 0);
    ai_path_manager::waypoints_t list;
    ASSERT_TRUE(list.resize(1));
    list[0].pos = {1, 0, 0, 1};
    std::swap(driver().clipped_waypoints, list);
    // The previous action and the path's own action are both set so that neither supplies a
    // movement activity for the stopping path.
    driver().prev_movement_action = str_shared("reset");
    path().action = str_shared();
    EXPECT_EQ(driver().set_goal_from_stopping_path(), 0);
    EXPECT_EQ(driver().clipped_waypoints.size(), 0u);
    EXPECT_TRUE(log.has("has a stopping path and no valid. Movement activity:"));
}

// The value packs two numbers: the hundreds are the radius and the remainder the steps. 1510 gives
// 15 and 10, 250 gives 2 and 50, and 99 gives radius 0 with 99 steps.
TEST_F(walking, the_walk_around_value_gives_radius_and_steps)
{
    struct {
        float value, radius;
        u32 steps;
    } cases[] = {{1510, 15, 10}, {99, 0, 99}, {250, 2, 50}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ai_animation::walk_around w = ai_animation::walk_around_of(c.value);
        EXPECT_EQ(w.radius, c.radius);
        EXPECT_EQ(w.steps, c.steps);
    }
}

// The links run a to b and back to a. The walk must end when a comes up again, or the chain would
// have no end; b is then the last point and, as the list is goal first, element 0 at z = 3.
TEST_F(walking, a_patrol_chain_that_loops_stops_at_the_repeated_point)
{
    on(nav_map::square_room());
    stand(-3, -3);
    gtl::intrusive_ptr<uobject_aipoint> a(new uobject_aipoint), b(new uobject_aipoint);
    a->xform.c = {3, 0, -3, 1};
    b->xform.c = {3, 0, 3, 1};
    ASSERT_TRUE(a->add_link(gtl::weak_ptr<uobject>(b.get()), 0));
    ASSERT_TRUE(b->add_link(gtl::weak_ptr<uobject>(a.get()), 0));
    path().goaltype(ai::goal_patrol);
    path().target0.assign(gtl::weak_ptr<uobject>(a.get()));
    EXPECT_EQ(driver().do_find_path(), 2);
    ASSERT_NE(path().waypoints.size(), 0u);
    EXPECT_TRUE(path().waypoints[0].flags & waypoint::wp_patrol_point);
    EXPECT_NEAR(path().waypoints[0].pos.z, 3, 0.1f);
}

TEST_F(walking, the_follow_search_without_a_search_task_finds_nothing)
{
    on(nav_map::square_room());
    route_body& lead = stand(2, 0);
    stand(0, 0);
    brain(1).animation.path_manager.goaltype(ai::goal_search_follow);
    brain(1).animation.path_manager.target0.assign(gtl::weak_ptr<uobject>(&lead));
    EXPECT_EQ(brain(1).animation.do_find_path(), 0);
    EXPECT_EQ(brain(1).animation.path_manager.waypoints.size(), 0u);
}

// A search task that places the members on the lead's own line.
class no_offset_search final : public alert_search {
public:
    u32 get_timeout() const override { return 2000; }
    // With a zero offset the follower's goal falls on the lead's own path, so the test can compare
    // its z with the lead's waypoint.
    _vector squad_get_role_offset(const _vector&, int, int) const override { return {0, 0, 0, 0}; }
};

TEST_F(walking, the_follow_search_reads_the_leads_path_under_its_owner_lock)
{
    on(nav_map::square_room());
    route_body& lead = stand(2, 0);
    stand(0, 0);
    no_offset_search task;
    // The brain is given the address of a local task, so the pointer must be set back to null
    // before the test returns.
    brain(1).search = &task;
    // This ties the lead's body to brain 0, whose path manager holds the route to be followed.
    lead.named_brain = &brain(0);
    brain(0).animation.path_manager.goaltype(ai::goal_point);
    ai_path_manager::waypoints_t lead_route;
    // Goal first: (2, 3), then the next waypoint (2, 1.5).
    ASSERT_TRUE(lead_route.resize(2));
    lead_route[0].pos = {2, 0, 3, 1};
    lead_route[0].node = at(2, 3);
    lead_route[1].pos = {2, 0, 1.5f, 1};
    lead_route[1].node = at(2, 1.5f);
    brain(0).animation.path_manager.set_waypoints(lead_route, 1, 0);
    brain(1).animation.path_manager.goaltype(ai::goal_search_follow);
    brain(1).animation.path_manager.target0.assign(gtl::weak_ptr<uobject>(&lead));

    // Another thread holds the lead while its path changes: the follow
    // waits for it and reads the path as it is left.
    std::atomic<bool> held{false};
    std::thread other([&] {
        const gtl::intrusive_base::owner_lock hold(lead);
        // The flag is raised after the lock is taken, so the main thread cannot begin the follow
        // while the lead is still free.
        held = true;
        // The pause gives the main thread time to reach the lock; the goal is moved from z = 3 to
        // z = 4 only afterwards, still under the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        path(0).waypoints[0].pos = {2, 0, 4, 1};
        path(0).waypoints[0].node = at(2, 4);
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(brain(1).animation.do_find_path(), 1);
    // The join comes before the first ASSERT: returning from the test with a joinable std::thread
    // would end the whole process.
    other.join();
    ASSERT_NE(path(1).waypoints.size(), 0u);
    EXPECT_NEAR(path(1).waypoints[0].pos.z, 4, 0.1f) << "the lead's path as the other thread left it";

    // Held by this thread already: the follow goes on and leaves it held.
    {
        // Taking the lock on the calling thread checks that it can be entered again by its holder;
        // a plain lock would hang here.
        const gtl::intrusive_base::owner_lock hold(lead);
        EXPECT_EQ(brain(1).animation.do_find_path(), 1);
    }
    brain(1).search = nullptr;
    lead.named_brain = nullptr;
}

// A bare cast to 16 bits would turn 65536 into 0 and 70000 into 4464, a far shorter delay than
// asked for; the clamp keeps both at 65535.
TEST_F(walking, a_reuse_delay_past_16_bits_is_clamped_not_wrapped)
{
    struct {
        u32 delay;
        u16 kept;
    } cases[] = {{0, 0}, {65535, 65535}, {65536, 65535}, {70000, 65535}, {1234, 1234}};
    for (const auto& c : cases)
        EXPECT_EQ(ucover::cover_locker::clamp_delay(c.delay), c.kept) << c.delay;
}

TEST_F(walking, refinding_a_ground_path_at_a_stopping_point_searches_nothing)
{
    on(nav_map::square_room());
    stand(0, 0);
    give_route({{1, 0}, {2, 0}});
    path().waypoints.back().flags |= waypoint::wp_stop;
    EXPECT_EQ(driver().refind_ground_path(1), 0);
    EXPECT_EQ(path().waypoints.size(), 2u);
}

TEST_F(walking, the_jump_script_answers_on_an_empty_script)
{
    on(nav_map::square_room());
    stand(0, 0);
    // The 7 here and the 9s below are marks: they must still be there after the calls, which shows
    // that a refusal leaves its output argument alone.
    int current = 7;
    EXPECT_EQ(driver().cvr_grp_in_jump_script(0, current), 0);
    EXPECT_EQ(current, 7);
    _vector out = {9, 9, 9, 1};
    EXPECT_EQ(driver().jump_position(out), 0);
    EXPECT_EQ(out.x, 9);
    EXPECT_FALSE(driver().jump_script_resolves());
}

TEST_F(walking, a_jump_script_whose_cover_is_gone_is_cleared_and_found_on_the_ground)
{
    on(nav_map::two_rooms());
    covers_at_the_connection();
    stand(-0.5f, 0);
    ucover::link orphan;
    // The script stores the address of a local link that joins no covers; the call below has to
    // empty the script, as the size check confirms.
    ASSERT_TRUE(driver().jump_script.push_back(&orphan));
    give_route({{2.5f, 0}});
    path().waypoints.back().movementtype = ai::movement_jump;
    driver().movementtype = ai::movement_jump;
    driver().move_time_left = 0.05f;
    EXPECT_EQ(driver().motor->move_jump_execute(), move_refind_path);
    EXPECT_EQ(driver().jump_script.size(), 0u);
}

// Three covers in a row of the square room joined by links 0 -> 1 -> 2;
// the script holds both jumps, the first current (the last element).
class chain_jumping : public walking {
protected:
    void chain_of_three()
    {
        on(nav_map::square_room());
        ucover::cover_type type;
        type.shape = 0;
        ASSERT_TRUE(ucover_manager->cover_types.push_back(type));
        cover_files::level_spec level;
        level.covers.resize(3);
        for (u32 i = 0; i < 3; ++i) {
            const float p[3] = {float(i), 0, 0};
            std::copy(p, p + 3, level.covers[i].position);
            level.covers[i].ground_cell = at(p[0], p[2]).cell;
            level.covers[i].pe_index = u16(i);
        }
        level.links = {{0, 1, "", 10, 1}, {1, 2, "", 10, 1}};
        const std::vector<u8> file = cover_files::level_file(level);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        ASSERT_EQ(ucover_manager->links.size(), 2u);
        route_body& body = stand(0, 0);
        // The reuse delay is set to a known 1500 so that the closing times of the covers can be
        // checked.
        body.offmesh_inter_reuse_delay_value = 1500;
        // The current jump is the last element, so the links go in backwards: 1 to 2 first, then 0
        // to 1.
        ASSERT_TRUE(driver().jump_script.push_back(&ucover_manager->links[1]));
        ASSERT_TRUE(driver().jump_script.push_back(&ucover_manager->links[0]));
    }
    ucover::cover& cover(u16 id) { return *ucover_manager->find(id).get(); }
    bool held(u16 id) { return cover(id).owner.get() == brain().owner(); }
};

TEST_F(chain_jumping, each_jump_holds_both_its_covers_and_the_covers_left_stay_closed)
{
    chain_of_three();
    ASSERT_EQ(driver().motor->move_jump_step(1, 0), 0) << "the first jump starts";
    EXPECT_TRUE(held(0) && held(1));
    // The time is read before the landing step, which makes landed_at + 1500 a lower bound for
    // covers closed at this landing or a later one.
    const u32 landed_at = engine.timing().engine_time();
    ASSERT_EQ(driver().motor->move_jump_step(0, 0.1f), 0) << "landed on cover 1; the second jump starts";
    EXPECT_TRUE(held(1)) << "the cover it stands on is the second jump's take-off, still its own";
    EXPECT_TRUE(held(2));
    // Cover 1 is the first jump's target and the second jump's start; the handover between the two
    // must leave a count of 1, neither 2 nor 0.
    EXPECT_EQ(cover(1).lock_count, 1) << "held once";
    EXPECT_FALSE(held(0));
    EXPECT_GE(cover(0).next_lock, landed_at + 1500) << "the cover left closed for the reuse delay";
    // The step answers 0 while a jump is under way and 1 when the script has run out, and by then
    // all three covers are released.
    ASSERT_EQ(driver().motor->move_jump_step(0, 0.1f), 1) << "landed on cover 2; no jump left";
    for (u16 id = 0; id < 3; ++id)
        EXPECT_FALSE(held(id)) << "cover " << id;
    EXPECT_GE(cover(1).next_lock, landed_at + 1500);
    EXPECT_FALSE(driver().lock_from.locked());
    EXPECT_FALSE(driver().lock_to.locked());
}

} // namespace walk_cases
