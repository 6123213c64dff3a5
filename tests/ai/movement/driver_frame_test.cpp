// The locomotion driver's life and frame with test motors: the motors the
// brain makes and their switching, the frame step for living, dead and
// dying bodies, the movement loop's rules (no route, no time, 17 steps, a
// path found again or not, the goal's neighbourhood, animation-driven
// frames), the 5 seconds of turning, the smoothed speed and the queries.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "support/ai/test_motor.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace driver_frame_cases {

using movement_test::motor_brain;

// Runs the driver of a brain whose motors are scripted: a test gives the motor its step results
// and the time each step spends, calls move or update for one frame, and then reads the steps
// made, the failures the brain was told and the log. The body contributes just its living and
// dying flags, which decide whether update moves it. Level, clock and health are set before the
// brain is constructed, and the brain is destroyed before the level is taken away. Most of the
// movement tests need a route first, because a goal without one ends the frame early.
class npc_body : public base_npc {
public:
    bool is_alive() const override { return alive; }
    bool is_dying() const override { return dying; }
    bool alive = true, dying = false;
};
using body_type = uobject_t<npc_body, 0, 25>;

class driver_frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        clock.advance(100);
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the brain goes while g_level still points to a live level.
        brain.destroy();
        g_level = nullptr;
    }
    ai_animation& driver() { return brain.animation; }
    // A route of `count` ground waypoints 1 m apart along +z, goal first.
    void give_route(u32 count)
    {
        // Grown one entry at a time with the result checked, since the list's resize can fail. As
        // in the other helpers, a failed ASSERT ends only this function.
        ai_path_manager::waypoints_t list;
        for (u32 i = 0; i < count; ++i) {
            ASSERT_TRUE(list.resize(i + 1));
            list[i].pos = {0, 0, float(i + 1), 1};
        }
        // A goal and its waypoints go together: with the goal type alone, move reports a missing
        // route.
        driver().path_manager.goaltype(ai::goal_point);
        driver().path_manager.set_waypoints(list, 1, 0);
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    motor_brain brain;
    // Captures from the making of the fixture on, so it also holds lines logged in SetUp. Tests
    // that count lines over several rounds clear it themselves.
    support::log_capture log;
};

TEST_F(driver_frame, construct_makes_the_primary_motor_active_and_the_driver_standing)
{
    ASSERT_NE(driver().pri_motor, nullptr);
    ASSERT_NE(driver().sec_motor, nullptr);
    EXPECT_EQ(driver().motor, driver().pri_motor);
    EXPECT_EQ(brain.pri().activations, 1);
    EXPECT_EQ(driver().movementtype, ai::movement_none);
    // All bits set means no time yet; 0 would be a valid time.
    EXPECT_EQ(driver().time_clipped, 0xFFFFFFFFu);
    EXPECT_EQ(driver().path_manager.goaltype_value, 0u);
    EXPECT_TRUE(driver().path_manager.is_path_completed());
    for (u16 index : driver().params)
        EXPECT_EQ(index, ai_animation::no_index) << "a body without a skeleton has no parameter";

    driver().activate_sec_motor();
    EXPECT_EQ(driver().motor, driver().sec_motor);
    // Switching stops the old motor and activates the new one, once each. The counters would show
    // a switch that forgot either half.
    EXPECT_EQ(brain.pri().stops, 1);
    EXPECT_EQ(brain.sec().activations, 1);
    driver().activate_sec_motor();
    EXPECT_EQ(brain.sec().activations, 1) << "the active motor is not activated again";
    driver().activate_pri_motor();
    EXPECT_EQ(driver().motor, driver().pri_motor);
    EXPECT_EQ(brain.sec().stops, 1);

    driver().scared(7);
    // Both motors are told, not only the active one, so a later switch keeps the value.
    EXPECT_EQ(brain.pri().scared_value, 7);
    EXPECT_EQ(brain.sec().scared_value, 7);

    driver().destroy();
    EXPECT_EQ(driver().motor, nullptr);
    EXPECT_EQ(driver().pri_motor, nullptr);
    EXPECT_EQ(driver().sec_motor, nullptr);
}

TEST_F(driver_frame, the_brains_own_motors_are_base_motors_a_human_has_two)
{
    // With false the brain makes its own motors. It shares the fixture's body with the fixture's
    // brain, so it is destroyed here, before TearDown takes that one down.
    motor_brain plain(false);
    plain.construct(body.get(), nullptr);
    EXPECT_NE(plain.animation.pri_motor, nullptr);
    EXPECT_EQ(plain.animation.sec_motor, nullptr);
    EXPECT_EQ(plain.animation.motor, plain.animation.pri_motor);
    plain.destroy();
}

TEST_F(driver_frame, a_goal_without_a_route_fails_once_with_no_route)
{
    driver().path_manager.goaltype(ai::goal_point);
    // The failure drops the goal, which is why it is reported once: the next frame has no goal
    // left to fail on.
    EXPECT_EQ(driver().move(50), 0);
    ASSERT_EQ(brain.failures.size(), 1u);
    EXPECT_EQ(brain.failures[0], "no route");
    EXPECT_EQ(log.count("move goal with no route!"), 1);
    EXPECT_EQ(driver().path_manager.goaltype_value, 0u) << "the route's goal is dropped";
    EXPECT_EQ(brain.pri().steps, 0u);
}

TEST_F(driver_frame, a_frame_of_0_ms_makes_no_step)
{
    give_route(3);
    // With no time there is neither progress nor failure, so the goal and its waypoints must
    // survive for the next frame.
    EXPECT_EQ(driver().move(0), 0);
    EXPECT_EQ(brain.pri().steps, 0u);
    EXPECT_TRUE(brain.failures.empty());
    EXPECT_EQ(driver().path_manager.waypoints.size(), 3u) << "the route stays";
}

TEST_F(driver_frame, the_loop_rules_by_the_motors_results)
{
    // The script of one frame and what it must lead to. The last entry of results serves for the
    // steps after it, so {2} answers all 17 steps. The spend is in seconds, while the frame given
    // to move is in milliseconds.
    struct row {
        const char* name;
        std::vector<s32> results;
        float spend;
        u32 complete_after;
        // Becomes 1 with the first step that returned 0 and stays so even if a later step fails,
        // as in the row {0, 3}.
        int moved;
        u32 steps;
        const char* failure;  // null: none
        bool illegal_line;
    };
    // In the first row 50 ms are spent 20 at a time: 50, 30, 10, then below 0, so three steps.
    // Rows with a spend of 0 never run out of time and must end by completion, by failure or by
    // the limit of 17. Three rows fail as illegal, but only the one that hits the limit logs the
    // line about the motor.
    const row rows[] = {
        {"steps until the frame's time is spent", {0}, 0.02f, 0, 1, 3, nullptr, false},
        {"the path completes", {0}, 0, 2, 1, 2, nullptr, false},
        {"17 steps without progress", {2}, 0, 0, 0, 17, "no route illegal", true},
        {"a path that cannot be found again", {0, 3}, 0, 0, 1, 2, "no route illegal", false},
        {"a step that touched the watched object", {-2}, 0, 0, 0, 1, "no route blocked", false},
        {"a stalled step", {-3}, 0, 0, 0, 1, "no route illegal", false},
    };
    for (const row& r : rows) {
        brain.failures.clear();
        log.clear();
        give_route(4);
        // The counters and the script live in the motor and outlast a row, so each row sets them
        // all anew.
        brain.pri().steps = 0;
        brain.pri().results = r.results;
        brain.pri().spend = r.spend;
        brain.pri().complete_after = r.complete_after;
        EXPECT_EQ(driver().move(50), r.moved) << r.name;
        EXPECT_EQ(brain.pri().steps, r.steps) << r.name;
        if (r.failure) {
            ASSERT_EQ(brain.failures.size(), 1u) << r.name;
            EXPECT_EQ(brain.failures[0], r.failure) << r.name;
            EXPECT_TRUE(driver().path_manager.is_path_completed()) << r.name;
            EXPECT_EQ(driver().path_manager.goaltype_value, 0u) << r.name << ": stopped";
        } else {
            EXPECT_TRUE(brain.failures.empty()) << r.name;
        }
        EXPECT_EQ(log.count("motor cannot move by path"), r.illegal_line ? 1 : 0) << r.name;
        // Rows that complete or run out of time don't stop the driver themselves, so the goal is
        // cleared before the next route is given.
        driver().clear_goal(0, 0);
    }
}

TEST_F(driver_frame, the_goals_neighbourhood_stops_the_movement)
{
    give_route(3);
    // The goal is 3 m along z, inside the 5 set here, so one step is enough to count as arrived,
    // with waypoints still left. Arriving this way is no failure.
    driver().path_manager.goal_neighborhood = 5;
    driver().path_manager.goalpos({0, 0, 3, 1});
    brain.pri().results = {0};
    EXPECT_EQ(driver().move(50), 1);
    EXPECT_EQ(brain.pri().steps, 1u);
    EXPECT_EQ(driver().path_manager.goaltype_value, 0u) << "stop(0) drops the goal";
    EXPECT_TRUE(brain.failures.empty());
}

TEST_F(driver_frame, attached_or_animation_driven_bodies_never_walk_and_lose_their_smoothed_speed)
{
    gtl::intrusive_ptr<body_type> parent(new body_type);
    // Mode 0 attaches the body to a parent with no animation movement; 1 and 2 leave it free and
    // let the animation drive. A route is given each time, so the missing step can't be put down
    // to a missing route.
    for (int mode : {0, 1, 2}) {
        give_route(2);
        driver().avg_vel = {2, 3, 400};
        driver().animmove_mode = u32(mode);
        body->parent = mode == 0 ? gtl::weak_ptr<uobject>(parent.get()) : gtl::weak_ptr<uobject>();
        EXPECT_EQ(driver().move(50), 0) << mode;
        EXPECT_EQ(brain.pri().steps, 0u) << mode;
        EXPECT_EQ(driver().avg_vel.avg, 0) << mode;
        EXPECT_EQ(driver().avg_vel.time, 0u) << mode;
    }
    body->parent = gtl::weak_ptr<uobject>();
}

TEST_F(driver_frame, a_dead_body_is_not_moved_but_a_driven_yaw_still_turns)
{
    give_route(2);
    brain.pri().results = {0};
    // One second, far more than the frame's 100 ms, so a body that is moved makes exactly one
    // step.
    brain.pri().spend = 1;
    body->alive = false;
    driver().updated_yaw = true;
    driver().yaw_speed = 10;
    driver().set_target_yaw(1.0f, "test");
    driver().update(100);
    EXPECT_EQ(brain.pri().steps, 0u);
    EXPECT_NEAR(base_npc::heading(body->xform), 1.0f, 0.01f) << "10 rad/s for 100 ms reaches the target";

    // The body is still not alive; dying alone is enough to let the movement run again.
    body->dying = true;
    driver().update(100);
    EXPECT_EQ(brain.pri().steps, 1u) << "a dying body moves";
}

TEST_F(driver_frame, five_seconds_of_turning_end_the_turn_once)
{
    give_route(2);
    brain.state_bits = 1;
    // One millisecond past the limit.
    driver().path_manager.start_time = engine.timing().engine_time() - 5001;
    brain.pri().spend = 1;
    (void)driver().move(50);
    EXPECT_EQ(brain.turning_stops, 1);
    // The cleared bit is what keeps the second move from ending the turn again, although the start
    // time is still as old.
    EXPECT_EQ(brain.state_bits & 1u, 0u);
    EXPECT_EQ(log.count("5 seconds turning"), 1);
    (void)driver().move(50);
    EXPECT_EQ(brain.turning_stops, 1);
}

TEST_F(driver_frame, the_smoothed_speed)
{
    ai_animation::avg_vel_t v;
    v.add(1, 250);
    EXPECT_EQ(v.avg, 0) << "half a second is not over yet";
    // Before the average is ready, an estimate is given: 1 m in 250 ms is 4 m/s, scaled by 0.666
    // and by the share of the half second covered, 250 / 500, which makes 1.332.
    EXPECT_FLOAT_EQ(v.calc_avg_speed(), 4 * (250 * 0.666f / 500));
    v.add(1, 250);
    // Exactly 500 ms is not enough; the time has to exceed it.
    EXPECT_EQ(v.avg, 0);
    v.add(1, 250);
    EXPECT_FLOAT_EQ(v.avg, 4 * 0.666f) << "3 m in 750 ms";
    const ai_animation::avg_vel_t none;
    // No time has been added, so this must not divide by zero.
    EXPECT_EQ(none.calc_avg_speed(), 0);
}

TEST_F(driver_frame, queries_of_the_driver)
{
    int s = 0, c = 0, d = 0;
    driver().ground_path_abort(s, c, d);
    EXPECT_EQ(s, 1024);
    EXPECT_EQ(c, 1024);
    EXPECT_EQ(d, 64);

    EXPECT_EQ(driver().arrival_speed(), 0) << "no arrival speed (-1) is 0";
    driver().path_manager.goalspeed = 2.5f;
    EXPECT_EQ(driver().arrival_speed(), 2.5f);
    EXPECT_FLOAT_EQ(driver().max_arrival_delta(), 1.5707964f);
    EXPECT_EQ(driver().is_interruptable(), 1);
    EXPECT_EQ(driver().previous_turn_finished(), 1);
    EXPECT_EQ(driver().change_global_mode(str_shared("move_speed"), 1), 0) << "no skeleton";

    // The body faces yaw 0, so 0.04 lies within the tolerance of 0.05 and 0.5 doesn't.
    driver().set_target_yaw(0.04f, "test");
    EXPECT_EQ(driver().facing_target(0.05f), 1);
    driver().set_target_yaw(0.5f, "test");
    EXPECT_EQ(driver().facing_target(0.05f), 0);
    EXPECT_FLOAT_EQ(driver().calc_yaw_speed(), 1.5707964f) << "the free state's turning speed";

    // Held here for the whole test, so the weak pointer reads null because it was reset and not
    // because the body died.
    gtl::intrusive_ptr<body_type> blocker(new body_type);
    driver().movement_blocker = gtl::weak_ptr<uobject>(blocker.get());
    driver().nav_fail_counter = 3;
    driver().last_move_dir = {1, 0, 0, 0};
    driver().reset_calcs();
    EXPECT_EQ(driver().movement_blocker.get(), nullptr);
    EXPECT_EQ(driver().nav_fail_counter, 0u);
    EXPECT_EQ(driver().last_move_dir.x, 0);
    EXPECT_EQ(driver().last_nav_fail_time, 0xFFFFFFFFu);
}

TEST(driver_constants, the_units_constants)
{
    EXPECT_FLOAT_EQ(ai::RAD_40DEGREE, 0.6981317f);
    EXPECT_FLOAT_EQ(ai::RAD_85DEGREE, 1.4835298f);
    // Compared exactly: the largest float marks that there is no destination, and a marker has to
    // match to the bit.
    EXPECT_EQ(ai_no_dest.x, 3.40282347e+38f);
    EXPECT_EQ(ai_no_dest.w, 3.40282347e+38f);
}

} // namespace driver_frame_cases
