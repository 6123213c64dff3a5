// The locomotion driver's goals over small meshes (the kit's away search
// ends at a polygon's entry, so away routes need a floor of several): the goal record's
// tolerances and missing point, a point goal's route and arrival
// direction, the failed-path rebuild window, goals off the mesh, the goal
// makers with their draws of the game generator (the empty sector and
// range among them), and the direction tests.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/movement/movement_math.h"
#include "ai/movement/route_fixture.h"
#include "core/math/urandom.h"

namespace goal_cases {

using route_fixture::route_body;
using waypoint = ai_path_manager::waypoint;

// The cases lay a mesh with on() before they place a body with stand(); driver() and brain() then
// serve that body.
class goals : public route_fixture::routes {
protected:
    ai_movement_goal point(float x, float z)
    {
        ai_movement_goal g;
        g.type = ai::goal_point;
        g.pos = {x, 0, z, 1};
        return g;
    }
    // The engine's clock on by `ms` (the timing takes at most 200 a frame).
    void wait(u32 ms)
    {
        // The step is never larger than what is left, so the unsigned count ends at exactly 0: 450
        // runs as 200, 200 and 50.
        for (; ms > 0; ms -= ms < 200 ? ms : 200)
            clock.advance(ms < 200 ? ms : 200);
    }
};

TEST_F(goals, tolerances_and_a_goal_without_a_point)
{
    on(nav_map::square_room());
    (void)stand(0, 0);
    struct row {
        float given, installed;
    };
    // Negative tolerances choose a default instead of giving a distance: -2 installs 0.8 and -1
    // installs 1.6, while 0.5 is taken as it is.
    for (const row r : {row{-2, 0.8f}, row{-1, 1.6f}, row{0.5f, 0.5f}}) {
        ai_movement_goal g = point(3, 3);
        g.tolerance = r.given;
        ASSERT_EQ(driver().goal(g, 0), 1) << r.given;
        EXPECT_FLOAT_EQ(driver().path_manager.goal_tolerance, r.installed) << r.given;
    }
    EXPECT_EQ(driver().path_manager.action, str_shared("move")) << "the default action";

    // Kept path and a goal without a point: the goal point stays.
    const _vector before = driver().path_manager.goalpos_value;
    ai_movement_goal none = point(0, 0);
    // Replaces the (0, 0) given above. If the missing point were installed anyway, the goal would
    // no longer be at the (3, 3) of the last row.
    none.pos = ai_no_dest;
    (void)driver().find_path(none, ai_movement_goal::keep_path);
    EXPECT_EQ(driver().path_manager.goalpos_value.x, before.x);
    EXPECT_EQ(driver().path_manager.goalpos_value.z, before.z);
}

TEST_F(goals, a_point_goal_routes_to_its_goal_and_faces_it)
{
    on(nav_map::floor_with_wall());
    route_body& body = stand(-3, -3);
    ASSERT_EQ(driver().goal(point(3, 4.5f), 0), 1);
    // A reference, so the later checks see the manager as the silent goal and the completion leave
    // it.
    const ai_path_manager& pm = driver().path_manager;
    ASSERT_GE(pm.waypoints.size(), 3u) << "round the wall";
    // Routes are stored goal first: index 0 is the destination and the last entry is the next
    // point to walk to.
    EXPECT_TRUE(pm.waypoints[0].flags & waypoint::wp_goal);
    EXPECT_NEAR(pm.waypoints[0].pos.x, 3, 0.01f);
    EXPECT_EQ(pm.goaltype_value, ai::goal_point);
    EXPECT_EQ(brain().paths_found, 1);
    // The expected direction is the straight line from body to goal, not the last leg round the
    // wall. From (-3, -3) that is (6, 7.5) with length about 9.6, so roughly (0.62, 0.78).
    const float dx = 3 - body.xform.c.x, dz = 4.5f - body.xform.c.z, length = std::sqrt(dx * dx + dz * dz);
    EXPECT_NEAR(pm.goaldir_value.x, dx / length, 1e-3f) << "the arrival direction from the body";
    EXPECT_NEAR(pm.goaldir_value.z, dz / length, 1e-3f);

    // The same goal again: it still returns 1 for a route, and only the count of reported paths
    // stays at 1.
    ai_movement_goal silent = point(3, 4.5f);
    ASSERT_EQ(driver().goal(silent, ai_movement_goal::silent), 1);
    EXPECT_EQ(brain().paths_found, 1) << "a silent goal is not reported";

    // Completion is called by hand here; it must both reach the brain and empty the route.
    driver().on_path_completed(1);
    EXPECT_EQ(brain().paths_completed, 1);
    EXPECT_EQ(pm.waypoints.size(), 0u);
    EXPECT_TRUE(pm.is_path_completed());
}

TEST_F(goals, a_goal_off_the_mesh_fails_and_stops)
{
    on(nav_map::square_room());
    (void)stand(0, 0);
    // No rebuild window is set, so the first failure is also the last one: it is reported at once
    // as out of attempts, where the next case runs out of time.
    EXPECT_EQ(driver().goal(point(40, 40), 0), 0);
    EXPECT_EQ(brain().pathfind_failures, 1);
    ASSERT_EQ(brain().failures.size(), 1u);
    EXPECT_EQ(brain().failures[0], "cannot rebuild failed path: attempts is over");
    EXPECT_EQ(driver().path_manager.goaltype_value, ai::goal_none);
    EXPECT_EQ(driver().path_manager.waypoints.size(), 0u);

    // A body without its pathfind shape is not on the map.
    g_uai_server = nullptr;
    ground::pos node;
    EXPECT_EQ(process_goal(brain(), {1, 0, 1, 1}, node, "test"), 0);
    EXPECT_TRUE(log.has("!Object is not on AI map or AI map is invalid ["));
    // With the server back, the same point succeeds, which shows that the failure above came from
    // the missing shape and not from the point.
    g_uai_server = &server;
    EXPECT_EQ(process_goal(brain(), {1, 0, 1, 1}, node, "test"), 1);
    EXPECT_TRUE(node.valid());
}

// While the window is open, a failed path is tried again only when its next time has come, and the
// brain hears of the failure only once the window has closed.
TEST_F(goals, the_rebuild_window_retries_every_delay_and_gives_up_by_time)
{
    on(nav_map::square_room());
    (void)stand(0, 0);
    ai_animation& d = driver();
    d.time_path_rebuild_max = 3000;
    d.time_path_rebuild_delay = 500;
    ai_movement_goal g = point(40, 40);
    // The first failure opens the window (goal clears the fields: set them
    // after installing, as the brain's scripts do).
    ASSERT_EQ(d.find_path(g, ai_movement_goal::keep_path), 0);
    // find_path(1) is given no goal and goes by the one in the path manager, so type and point are
    // put back after the failed search.
    d.path_manager.goaltype(ai::goal_point);
    d.path_manager.goalpos({40, 0, 40, 1});
    // The clock hasn't moved since the failure, so this is the moment the window opened.
    const u32 opened = movement_math::engine_now();
    EXPECT_TRUE(brain().state_bits & base_brain_unit::state_rebuilding);
    const u32 first_next = d.time_path_rebuild_next;
    EXPECT_EQ(first_next, opened + 500);
    EXPECT_EQ(d.time_path_rebuild_fail, opened + 3000);

    struct step {
        u32 at;
        bool retried;
    };
    u32 next = first_next;
    // time_path_rebuild_next moves only when a search is made. The call at 200 comes before 500
    // and changes nothing; the one at exactly 500 is due and moves the next time to 1000; 700 is
    // early again and 1000 is due.
    for (const step s : {step{200, false}, step{500, true}, step{700, false}, step{1000, true}}) {
        // Waits for the difference to the time already passed, 700 - 500 = 200 for the third step.
        // The subtraction is unsigned, so the step times must rise.
        wait(s.at - (movement_math::engine_now() - opened));
        EXPECT_EQ(d.find_path(1), 0) << s.at;
        EXPECT_EQ(d.time_path_rebuild_next != next, s.retried) << s.at << " ms";
        next = d.time_path_rebuild_next;
    }
    EXPECT_TRUE(brain().failures.empty());
    // One millisecond past the 3000 limit; from 1000 this waits 2001, ten full frames and one of 1
    // ms.
    wait(3001 - (movement_math::engine_now() - opened));
    EXPECT_EQ(d.find_path(1), 0);
    ASSERT_FALSE(brain().failures.empty());
    EXPECT_EQ(brain().failures.back(), "cannot rebuild failed path: time is over");
}

TEST_F(goals, update_goalpos_leaves_a_jump_alone)
{
    on(nav_map::square_room());
    (void)stand(0, 0);
    ASSERT_EQ(driver().goal(point(3, 3), 0), 1);
    // Both calls below return 1, so the result doesn't tell whether the goal moved; the positions
    // do.
    driver().movementtype = ai::movement_jump;
    EXPECT_EQ(driver().update_goalpos({-3, 0, -3, 1}, ground::pos::invalid()), 1);
    EXPECT_NEAR(driver().path_manager.goalpos_value.x, 3, 0.01f) << "unchanged";
    driver().movementtype = ai::movement_ground;
    // The same call with ground movement builds a new route from the point alone, as the node
    // passed is invalid.
    EXPECT_EQ(driver().update_goalpos({-3, 0, -3, 1}, ground::pos::invalid()), 1);
    EXPECT_NEAR(driver().path_manager.waypoints[0].pos.x, -3, 0.01f);
}

TEST_F(goals, goal_makers_draw_the_game_generator_as_they_say)
{
    on(nav_map::square_room());
    route_body& body = stand(-3, 0);
    ai_animation& d = driver();
    const ground::pos node = at(-3, 0);
    _vector east = {1, 0, 0, 0};
    // The lambdas capture nothing, so they convert to plain function pointers; driver, node and
    // direction have to come in as arguments.
    struct row {
        const char* what;
        int (*make)(ai_animation&, const ground::pos&, _vector&);
        int result;
        u32 draws;
    };
    // The count of draws is part of the behaviour, since later draws depend on it. An empty sector
    // fails after its first draw, a reversed range fails before any, and both successful makers
    // use two.
    const row rows[] = {
        {"an empty sector, no fallback: one draw",
         [](ai_animation& a, const ground::pos& n, _vector& dir) { return a.sector_goal({-4, 0, 0, 1}, n, 5, 6, dir, 0, nullptr, 0); }, 0, 1},
        {"an empty sector fails with the fallback too",
         [](ai_animation& a, const ground::pos& n, _vector& dir) { return a.sector_goal({-4, 0, 0, 1}, n, 5, 6, dir, 0, nullptr, 1); }, 0, 1},
        {"a range upside down holds aloof of nothing",
         [](ai_animation& a, const ground::pos& n, _vector&) { return a.hold_aloof_goal({-4, 0, 0, 1}, n, 6, 5, 0.2f, nullptr); }, 0, 0},
        {"far enough on the body's side: one sector search",
         [](ai_animation& a, const ground::pos& n, _vector&) { return a.hold_aloof_goal({-4, 0, 0, 1}, n, 5.5f, 6, 0.2f, nullptr); }, 1, 2},
        {"a sector goal east",
         [](ai_animation& a, const ground::pos& n, _vector& dir) { return a.sector_goal({-4, 0, 0, 1}, n, 5.5f, 6, dir, 0.2f, nullptr, 0); }, 1, 2},
    };
    for (const row& r : rows) {
        // Seeded again for each row, so a row's count doesn't depend on the rows before it.
        urandom::game.seed = 12345;
        EXPECT_EQ(r.make(d, node, east), r.result) << r.what;
        u32 expected = 12345;
        // Steps the same seed as often as the row says; one draw more or less would leave the
        // generator on another value.
        for (u32 i = 0; i < r.draws; ++i)
            expected = urandom::simple::step(expected);
        EXPECT_EQ(urandom::game.seed, expected) << r.what;
        if (r.result) {
            EXPECT_EQ(d.path_manager.goaltype_value, ai::goal_point) << r.what;
            EXPECT_GE(d.path_manager.waypoints.size(), 1u) << r.what;
        }
    }
    // The sector goal's point: 5.5 to 6 m east of the center.
    ASSERT_EQ(rows[4].make(d, node, east), 1);
    const _vector goal_point = d.path_manager.goalpos_value;
    // Due east of x = -4, a distance of 5.5 ends at x = 1.5; the bound of 1.0 leaves room for the
    // sector's spread.
    EXPECT_GT(goal_point.x, 1.0f);
    (void)body;
}

TEST_F(goals, vector_and_away_goals)
{
    on(nav_map::floor_with_wall());
    route_body& body = stand(-3, -3);
    ai_animation& d = driver();
    _vector found;
    ground::pos node;
    // The ray is 5 long with a minimum of 2: from z = -3 it ends at z = 2. The next call asks for
    // at least 6, which a ray of 5 can't reach.
    EXPECT_EQ(d.find_vector_goal(body.xform.c, found, node, {0, 0, 1, 0}, 5, 2, 0), 1) << "north along the floor";
    EXPECT_NEAR(found.z, 2, 0.05f);
    EXPECT_EQ(d.find_vector_goal(body.xform.c, found, node, {0, 0, 1, 0}, 5, 6, 0), 0) << "shorter than the minimum";
    // Does the same search but also installs the result as a route, so its goal waypoint lies at
    // the z found above.
    EXPECT_EQ(d.vector_goal(body.xform.c, {0, 0, 1, 0}, 5, 2, nullptr, 1), 1);
    EXPECT_NEAR(d.path_manager.waypoints[0].pos.z, 2, 0.05f);

    const ground::pos danger = at(-3, -1);
    ASSERT_EQ(d.away_goal(body.xform.c, ground::pos::invalid(), 3, danger, nullptr), 1);
    const _vector end = d.path_manager.waypoints[0].pos;
    // Measured from the danger at (-3, -1), not from the body; 2.99 allows for rounding on the 3
    // asked for.
    EXPECT_GE(std::sqrt((end.x + 3) * (end.x + 3) + (end.z + 1) * (end.z + 1)), 2.99f) << "gains its distance";
    EXPECT_EQ(d.path_manager.goaltype_value, ai::goal_point);
    EXPECT_FLOAT_EQ(d.path_manager.goal_tolerance, 1.6f) << "the brain's default";

    // Wandering draws its distance once, then goes away from the body.
    urandom::game.seed = 12345;
    ASSERT_EQ(d.wander_goal(nullptr, 2, 3), 1);
    // Exactly one step from the seed: the distance between 2 and 3 is the only draw, the away
    // search makes none.
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(12345));
    EXPECT_GE(d.path_manager.waypoints.size(), 2u);
}

TEST_F(goals, direction_tests)
{
    on(nav_map::floor_with_wall());
    (void)stand(-3, -3);
    ai_animation& d = driver();
    ground::pos end;
    struct row {
        const char* what;
        _vector to;
        int clear;
    };
    const row rows[] = {
        {"along the floor", {-3, 0, 3, 1}, 1},
        {"through the wall", {3, 0, -3, 1}, 0},
    };
    for (const row& r : rows) {
        // Five ways of asking the same question must agree, and here the moving flag must not
        // change the answer.
        for (int moving : {0, 1}) {
            EXPECT_EQ(d.check_direction(r.to, end, moving), r.clear) << r.what << moving;
            EXPECT_EQ(d.check_direction(d.brain.ground_position(), r.to, end, moving), r.clear) << r.what;
            EXPECT_EQ(d.check_direction(_vector{-3, 0, -3, 1}, r.to, moving), r.clear) << r.what;
            EXPECT_EQ(d.check_direction_static(d.brain.ground_position(), r.to, end, moving), r.clear) << r.what;
            EXPECT_EQ(d.try_check_direction(r.to, end, moving, 0), r.clear) << r.what;
            EXPECT_TRUE(end.valid()) << r.what << ": the place reached";
        }
    }
    // The wall row runs last, so `end` is from its final call. The walk starts at x = -3 toward x
    // = 3, and a negative x shows it stayed on the near side.
    EXPECT_LT(end.x, -200) << "stopped before the wall";
    EXPECT_EQ(d.check_direction(at(-3, 3), 0), 1);
}

} // namespace goal_cases
