// The base motor: the two yaw wraps and the wrapped difference, turning
// toward the target yaw (the positive way for a target behind, none at
// speed 0), the path ahead (its length stops at a jump and ignores heights,
// its time standing, whether it is direct), walking toward the waypoint
// and the jump start without a link.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/motors/ai_motor.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "support/ai/test_motor.h"

namespace motor_cases {

using body_type = uobject_t<base_npc, 0, 25>;
constexpr float pi = 3.14159265f;

class base_motor : public ::testing::Test {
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
        brain.destroy();
        g_level = nullptr;
    }
    ai_animation& driver() { return brain.animation; }
    ai_motor& motor() { return *driver().motor; }
    // Waypoints goal first: {x, y, z, movement type}.
    void route(std::initializer_list<std::array<float, 4>> points)
    {
        ai_path_manager::waypoints_t list;
        ASSERT_TRUE(list.resize(u32(points.size())));
        u32 i = 0;
        for (const auto& p : points) {
            list[i].pos = {p[0], p[1], p[2], 1};
            list[i++].movementtype = ai::movementtype(u32(p[3]));
        }
        driver().path_manager.set_waypoints(list, 1, 1);
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    movement_test::motor_brain brain{false};
};

TEST(motor_wraps, quantized_and_fraction_wraps_land_in_minus_pi_to_pi)
{
    for (float yaw : {0.0f, 1.0f, -1.0f, 3.0f, -3.0f, 3.2f, -3.2f, 7.0f, -7.0f, 100.0f}) {
        for (float wrapped : {ai_motor::quantized_wrap(yaw), ai_motor::fraction_wrap(yaw)}) {
            EXPECT_GE(wrapped, -pi - 1e-4f) << yaw;
            EXPECT_LT(wrapped, pi) << yaw;
            EXPECT_NEAR(std::sin(wrapped), std::sin(yaw), 2e-3f) << yaw;
            EXPECT_NEAR(std::cos(wrapped), std::cos(yaw), 2e-3f) << yaw;
        }
    }
    EXPECT_FLOAT_EQ(ai_motor::wrap_difference(pi, 0), pi) << "(-pi, pi]: +pi stays";
    EXPECT_FLOAT_EQ(ai_motor::wrap_difference(-pi, 0), pi) << "-pi becomes +pi";
    EXPECT_NEAR(ai_motor::wrap_difference(3, -3), 6 - 2 * pi, 1e-5f);
    EXPECT_EQ(ai_motor::yaw_of(0, 0), 0);
    EXPECT_FLOAT_EQ(ai_motor::yaw_of(1, 0), pi / 2);
}

TEST_F(base_motor, update_yaw_turns_the_positive_way_for_a_target_behind_and_not_at_speed_0)
{
    driver().set_target_yaw(pi, "behind");
    motor().update_yaw(0.1f, 0);
    EXPECT_NEAR(base_npc::heading(body->xform), 0, 1e-6f) << "speed 0 leaves the yaw";
    EXPECT_TRUE(driver().updated_yaw) << "driven without a goal";
    motor().update_yaw(0.1f, 1);
    EXPECT_NEAR(base_npc::heading(body->xform), 0.1f, 1e-3f) << "difference +pi: the positive way";
    EXPECT_NEAR(motor().delta_yaw(), pi - 0.1f, 1e-3f);

    // The target-yaw updates with their speeds: -1 the brain's, -2 kept.
    motor().target_yaw_target_update({1, 0, 0, 1}, "side", 10, -1);
    EXPECT_FLOAT_EQ(driver().yaw_speed, 1.5707964f);
    EXPECT_NEAR(base_npc::heading(body->xform), pi / 2, 1e-3f);
    EXPECT_EQ(driver().facing_target(0.05f), 1);
    driver().yaw_speed = 0.5f;
    motor().target_yaw_update(0.0f, "back", 1, -2);
    EXPECT_FLOAT_EQ(driver().yaw_speed, 0.5f);
    EXPECT_NEAR(base_npc::heading(body->xform), pi / 2 - 0.5f, 1e-3f);
    EXPECT_NEAR(motor().target_yaw_target({0, 0, 1, 1}, "ahead", 0.25f), 0.25f, 1e-3f);
}

TEST_F(base_motor, the_path_ahead)
{
    EXPECT_FALSE(motor().is_path_direct(10, 1, {0, 0, 0, 1}, 3.4e38f)) << "an empty path";
    // Goal first: a jump beyond the second point; heights do not count.
    route({{0, 0, 9, 0}, {0, 5, 6, 2}, {0, 9, 3, 0}, {0, 0, 1, 0}});
    EXPECT_FLOAT_EQ(motor().total_movement_dist(), 3) << "1 m, then 2 m, then the jump";
    EXPECT_EQ(motor().total_movement_time(), 3.40282e+38f) << "standing";
    driver().cur_vel = {0, 0, 1.5f, 0};
    EXPECT_FLOAT_EQ(motor().total_movement_time(), 2);
    EXPECT_FLOAT_EQ(motor().move_speed(), 1.5f);

    route({{0, 0, 3, 0}, {0, 0, 2, 0}, {0, 0, 1, 0}});
    EXPECT_TRUE(motor().is_path_direct(0.5f, 0.1f, {0, 0, 0, 1}, 3.4e38f));
    route({{3, 0, 3, 0}, {0, 0, 2, 0}, {0, 0, 1, 0}});
    EXPECT_FALSE(motor().is_path_direct(0.5f, 0.1f, {0, 0, 0, 1}, 3.4e38f)) << "the goal turns away";
    const _vector dir = motor().path_dir(0);
    EXPECT_FLOAT_EQ(dir.z, 1) << "toward the next waypoint";
}

TEST_F(base_motor, walking_steps_toward_the_waypoint_and_a_zero_step_is_handled_as_stalled)
{
    ai_local_movement_goal goal;
    goal.target = {0, 0, 5, 1};
    goal.direction = {0, 0, 1, 0};
    goal.distance = 5;
    driver().move_time_left = 1;
    EXPECT_EQ(motor().move_ground_execute_walk(goal, 2, 2, 0), 0);
    EXPECT_FLOAT_EQ(body->xform.c.z, 2);
    EXPECT_EQ(driver().move_time_left, 0);
    EXPECT_FLOAT_EQ(driver().cur_vel.z, 2);

    // Past the point: the rest of the frame's time is kept.
    goal.distance = 1;
    driver().move_time_left = 1;
    EXPECT_EQ(motor().move_ground_execute_walk(goal, 2, 4, 0), 0);
    EXPECT_FLOAT_EQ(body->xform.c.z, 3);
    EXPECT_FLOAT_EQ(driver().move_time_left, 0.75f);

    driver().move_time_left = 1;
    EXPECT_EQ(motor().move_ground_execute_walk(goal, 0, 0, 0), move_ok) << "a stalled step is the brain's, handled";
    EXPECT_EQ(motor().move_ground_execute_walk(goal, 0, 0, 1), 0) << "root motion moves it";
    EXPECT_EQ(driver().move_time_left, 0);

    goal.movementtype = ai::movement_jump;
    EXPECT_EQ(motor().move_normal_execute(goal, 0), 0) << "not a ground step";
}

TEST_F(base_motor, a_jump_waypoint_without_a_link_gives_2)
{
    route({{0, 0, 3, 2}});
    EXPECT_EQ(driver().path_manager.waypoints.back().link_idx, 0xFFFF);
    EXPECT_EQ(motor().move_jump_start(0), move_cannot_go_on);
    EXPECT_EQ(motor().move_jump_step(0, 0), 1) << "no link to jump";
}

// The brain's facing of a walking step when its task has none: the goal's
// own facing (0x04) is turned to, unless the planner faces it (0x80); a
// look that holds the body on its point strafes toward it unless a hold
// flag is on; else the body keeps facing its way.
TEST_F(base_motor, override_move_facing_without_a_task)
{
    struct facing_case {
        const char* name;
        u32 flags;
        bool look_facing, look_hold, interest_none;
        int answer;
        float target_yaw;  // NAN: the driver's target yaw stays
    };
    const facing_case cases[] = {
        {"nothing to face", 0, false, false, false, 0, NAN},
        {"the goal's own facing", ai_local_movement_goal::facing_from_yaw, false, false, false, 1, pi / 2},
        {"own facing the planner turns",
         ai_local_movement_goal::facing_from_yaw | ai_local_movement_goal::planner_facing, false, false, false, 1, NAN},
        {"the look holds the body on its point", 0, true, false, false, 1, -pi / 2},
        {"the look is held", 0, true, true, false, 0, NAN},
        {"the look has no interest", 0, true, false, true, 0, NAN},
    };
    for (const facing_case& c : cases) {
        driver().set_target_yaw(0.25f, "test");
        brain.look.facing = c.look_facing;
        brain.look.look_hold = c.look_hold;
        brain.look.interest_none = c.interest_none;
        brain.look.point = {-5, 0, 0};
        ai_local_movement_goal goal;
        goal.direction = {0, 0, 1, 0};
        goal.facing = {1, 0, 0, 0};
        goal.flags = c.flags;
        EXPECT_EQ(brain.override_move_facing(goal, 0.1f), c.answer) << c.name;
        const float expected = std::isnan(c.target_yaw) ? 0.25f : c.target_yaw;
        EXPECT_NEAR(ai_motor::wrap_difference(driver().target_yaw, expected), 0, 1e-3f) << c.name;
    }
}

} // namespace motor_cases
