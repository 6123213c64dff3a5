// The driver's view of the body's graph parameters: the rate and angle
// approaches, the lean's two rates, the mental state's three parameters,
// the clamped enemy and cover values, the weighted aim and the angles read
// back in radians; a body whose skeleton lacks a parameter keeps nothing
// and reads 0; the rest values the parameters start from.

#include <gtest/gtest.h>

#include <cfloat>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "objects/base/base_npc.h"
#include "support/test_clock.h"
#include "uRender/models/model.h"

namespace driver_params_cases {

// Checks what the driver writes to and reads from the graph parameters of a body whose model and
// skeleton are built here. The skeleton lists the parameters by name, the driver finds a slot for
// each, and the tests set values through the driver and read the slots directly or through its
// getters. Many angles are given in radians and stored in degrees, so most expectations convert
// between the two. The model has to be on the body before the brain is constructed, and the
// after-load call comes last, before the rest values are read.
constexpr float pi = 3.14159265f;
// Radians in one degree: multiplying turns degrees into radians, dividing turns radians into
// degrees.
constexpr float deg = pi / 180.0f;

// Every parameter the driver resolves, "move_speed" and "body_state".
class driver_skeleton final : public uskeleton::skeleton {
public:
    explicit driver_skeleton(bool with_params)
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        // The model and its skeleton exist either way; only the list stays empty. The test without
        // parameters therefore meets names that aren't found, not a null skeleton.
        if (!with_params)
            return;
        for (const char* name : ai_animation::param_names)
            (void)model->skeleton->params.push_back({str_shared(name), -1, 1, 0});
        (void)model->skeleton->params.push_back({str_shared("body_state"), 0, 2, 0});
    }
};

// Holds the skeleton by value, so the pointer that control returns is good for as long as the
// model lives.
class driver_model final : public urender::model {
public:
    explicit driver_model(bool with_params) : m_skeleton(with_params) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &m_skeleton; }

private:
    str_shared m_name{"driver_params_body"};
    driver_skeleton m_skeleton;
};

class plain_brain final : public base_brain_unit {};
class plain_body final : public base_npc {};

class driver_params : public ::testing::Test {
protected:
    void SetUp() override { bind(true); }
    void TearDown() override { brain.destroy(); }
    // The order matters: the body gets its model and is told of it, then the brain is constructed
    // on that body, and only then does the driver's after-load step run.
    void bind(bool with_params)
    {
        body->health = 100;
        body->model = new driver_model(with_params);
        body->on_create_model();
        brain.construct(body.get(), nullptr);
        driver().on_after_load_dynamic();
    }
    ai_animation& driver() { return brain.animation; }
    u32 slot(ai_animation::param_id id) { return driver().param_slot(id); }
    // The -99 comes back for a slot that isn't there, so a missing parameter can't pass for one at
    // 0.
    float value(ai_animation::param_id id) { return driver().param(slot(id), -99); }

    gtl::intrusive_ptr<plain_body> body{new plain_body};
    plain_brain brain;
};

TEST_F(driver_params, the_parameters_start_at_rest)
{
    ASSERT_NE(slot(ai_animation::p_cover_pose), ai_animation::no_index) << "the skeleton has them all";
    EXPECT_EQ(value(ai_animation::p_cover_pose), 6);
    // The rest value is the largest float, and the distance limit applies to it as to any other
    // distance.
    EXPECT_EQ(value(ai_animation::p_cover_travel_dist), 20) << "FLT_MAX held to 20 m";
    EXPECT_EQ(value(ai_animation::p_aim_yaw), 0);
    EXPECT_EQ(value(ai_animation::p_crouch), 0);
    EXPECT_FALSE(driver().is_crouch());
}

TEST_F(driver_params, the_rate_approach_moves_a_fraction_and_the_angle_the_short_way)
{
    const u32 speed = slot(ai_animation::p_hit_speed);
    ASSERT_TRUE(driver().set_param(speed, 0));
    ASSERT_TRUE(driver().param_approach(speed, 1, 2));
    // Moves by the fraction of the distance left, held to 1: at rate 2 the value would otherwise
    // overshoot to 2.
    EXPECT_FLOAT_EQ(driver().param(speed, 0), 1) << "a rate past the target stops on it";
    ASSERT_TRUE(driver().param_approach(speed, 0, 0.25f));
    // From 1 toward 0 at 0.25: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(driver().param(speed, 0), 0.75f);
    // Without a parameter there is nothing to move, and the result says so.
    EXPECT_FALSE(driver().param_approach(anim_params::no_param, 1, 1));

    const u32 yaw = slot(ai_animation::p_hit_yaw);
    // The parameter is kept in degrees, while the target and the speed of the approach are in
    // radians.
    ASSERT_TRUE(driver().set_param(yaw, 3.0f / deg));
    // From 3 to -3 the way through pi is 2 pi - 6, about 0.28, against 6 through zero. A step of
    // 0.1 leads to 3.1, still below pi; the next step of 1 covers the 0.18 left and stops on the
    // target.
    ASSERT_TRUE(driver().angle_approach(yaw, -3.0f, 0.1f, 1));
    EXPECT_NEAR(driver().param(yaw, 0) * deg, 3.1f, 1e-4f) << "toward -3 through pi, by speed x dt";
    ASSERT_TRUE(driver().angle_approach(yaw, -3.0f, 1, 1));
    EXPECT_NEAR(driver().param(yaw, 0) * deg, -3.0f, 1e-4f) << "arrived, wrapped into [-pi, pi)";
    // Speed and time of 0 at the target must leave the angle where it is.
    ASSERT_TRUE(driver().angle_approach(yaw, -3.0f, 0, 0));
    EXPECT_NEAR(driver().param(yaw, 0) * deg, -3.0f, 1e-4f);
}

TEST_F(driver_params, the_lean_leans_out_by_the_first_rate_and_back_by_the_second)
{
    const u32 lean = slot(ai_animation::p_cc_lean);
    ASSERT_TRUE(driver().lean_approach(1, 0.25f, 0.5f));
    EXPECT_FLOAT_EQ(driver().param(lean, 0), 0.25f);
    ASSERT_TRUE(driver().lean_approach(0, 0.25f, 0.5f));
    // On the way back the second rate applies: half of 0.25 is left.
    EXPECT_FLOAT_EQ(driver().param(lean, 0), 0.125f);
    ASSERT_TRUE(driver().lean_approach(0, 0.25f, 0));
    // A rate of 0 would never bring the lean back, so it counts as 0.001: 0.125 x 0.001 = 0.000125
    // is taken off.
    EXPECT_FLOAT_EQ(driver().param(lean, 0), 0.125f - 0.000125f) << "a rate held to at least 0.001";
    ASSERT_TRUE(driver().set_param(lean, 0.1f));
    // The gap is 0.0005. The false result means that nothing had to move, even with a full rate.
    EXPECT_FALSE(driver().lean_approach(0.1005f, 1, 1)) << "already there";
}

TEST_F(driver_params, the_mental_state_moves_and_its_neighbours_follow)
{
    ASSERT_TRUE(driver().set_param(slot(ai_animation::p_mental_state), 0));
    ASSERT_TRUE(driver().set_param(slot(ai_animation::p_prev_mental_state), 0));
    // Halfway from 0 to 2 gives 1.
    driver().anim_state_approach(2, 0.5f);
    EXPECT_FLOAT_EQ(value(ai_animation::p_mental_state), 1);
    EXPECT_FLOAT_EQ(value(ai_animation::p_next_mental_state), 2) << "the next state is the target at once";
    EXPECT_FLOAT_EQ(driver().prev_anim_state(), 0) << "the previous state waits until the state arrives";
    // A full rate brings the state to 2; after the second call the previous state has caught up
    // too.
    driver().anim_state_approach(2, 1);
    driver().anim_state_approach(2, 1);
    EXPECT_FLOAT_EQ(driver().prev_anim_state(), 2);
    EXPECT_TRUE(driver().body_state_approach(2, 0.5f));
    EXPECT_FLOAT_EQ(driver().param(driver().param_index(str_shared("body_state")), 0), 1);
}

TEST_F(driver_params, distances_are_held_and_angles_go_in_degrees_and_come_back_in_radians)
{
    // The static distance of 25 is held to 10 and the dynamic one of -1 to 0.
    driver().enemy_params(25, -1, 0.5f, 0.25f);
    EXPECT_EQ(value(ai_animation::p_enemy_dist_static), 10);
    EXPECT_EQ(value(ai_animation::p_enemy_dist_dynamic), 0);
    float dist = -1, yaw = -1;
    driver().get_enemy_params(dist, yaw);
    // The getter gives back the dynamic distance, 0, and not the static 10.
    EXPECT_EQ(dist, 0);
    EXPECT_FLOAT_EQ(yaw, 0.5f) << "the enemy's yaws go as they come";
    EXPECT_FLOAT_EQ(driver().enemy_yaw(), 0.5f);

    // NaN compares false with everything, so limits made only of comparisons could let it through
    // into the graph; hence the case of its own.
    driver().cover_params(pi / 2, -pi / 4, pi, 30, 5, NAN);
    EXPECT_FLOAT_EQ(value(ai_animation::p_cover_to_enemy_yaw), 90);
    EXPECT_FLOAT_EQ(value(ai_animation::p_me_to_cover_yaw), 180);
    float cy = 0, cp = 0, travel = 0, to_me = 0, entering = -1;
    driver().get_cover_params_angles(cy, cp);
    EXPECT_FLOAT_EQ(cy, pi / 2);
    EXPECT_FLOAT_EQ(cp, -pi / 4);
    driver().get_cover_params_dist(travel, to_me, entering);
    // 30 m is over the limit of 20, while the 5 below passes unchanged.
    EXPECT_EQ(travel, 20);
    EXPECT_EQ(to_me, 5);
    EXPECT_EQ(entering, 0) << "a NaN distance counts as 0";
    driver().cover_to_path_params(-pi / 2);
    EXPECT_FLOAT_EQ(value(ai_animation::p_cover_to_path_yaw), -90);

    driver().body_posture(true, false, str_shared("inside_sit_left"));
    EXPECT_TRUE(driver().is_crouch());
    EXPECT_EQ(value(ai_animation::p_inside_cover), 0);
    // Both start at the opposite of what is expected, so a getter that wrote nothing would fail.
    int crouch = 0, inside = 1;
    str_shared pose;
    driver().get_body_posture(crouch, inside, pose);
    EXPECT_EQ(crouch, 1);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(pose, str_shared("inside_sit_left"));

    // Set before the hit, because the hit's power is read from the move speed at that moment and
    // isn't an argument.
    ASSERT_TRUE(driver().set_param(driver().param_index(str_shared("move_speed")), 3));
    driver().hit_params(7, pi, ai::eanim_hit_type(2), "hit");
    EXPECT_EQ(value(ai_animation::p_hit_speed), 7);
    EXPECT_FLOAT_EQ(value(ai_animation::p_hit_yaw), 180);
    EXPECT_EQ(value(ai_animation::p_hit_power), 3) << "the body's move speed";
    EXPECT_EQ(value(ai_animation::p_hit_damage_type), 2);
}

// A network client's brain frame: with no task named, the graph's
// "move_speed" and "move_yaw" move toward the host's values.
TEST_F(driver_params, a_client_step_follows_the_hosts_speed_and_yaw)
{
    level_test::manual_clock clock;
    clock.advance(50);
    ai::state_data word{31};
    brain.client_step(50, word, 4, 90);
    // Only the range is checked: the values must have left 0 and must not have passed the host's 4
    // and 90, however fast they approach.
    EXPECT_GT(value(ai_animation::p_move_speed), 0);
    EXPECT_LE(value(ai_animation::p_move_speed), 4);
    EXPECT_GT(value(ai_animation::p_move_yaw), 0);
    EXPECT_LE(value(ai_animation::p_move_yaw), 90);
}

// The graph's "cover" follows the committed cover, and reads empty once
// the cover is gone.
TEST_F(driver_params, the_graph_holds_the_committed_cover)
{
    EXPECT_EQ(driver().graph_cover().get(), nullptr) << "none at rest";
    gtl::intrusive_ptr<ucover::cover> held{new ucover::cover};
    // The driver keeps a weak pointer, so the local above is the only owner the test relies on.
    driver().committed_cover = gtl::weak_ptr<ucover::cover>(held.get());
    driver().commit_graph_cover();
    EXPECT_EQ(driver().graph_cover().get(), held.get());
    driver().committed_cover = {};
    // Clearing the committed cover isn't enough by itself in this test; the commit carries the
    // change to the graph.
    driver().commit_graph_cover();
    EXPECT_EQ(driver().graph_cover().get(), nullptr) << "let go";
    driver().committed_cover = gtl::weak_ptr<ucover::cover>(held.get());
    driver().commit_graph_cover();
    // No commit follows this time, so the empty result shows that the graph doesn't keep the cover
    // alive.
    held.reset();
    EXPECT_EQ(driver().graph_cover().get(), nullptr) << "a dead cover reads empty";
}

TEST_F(driver_params, the_aim_blends_by_its_weight_and_the_look_follows)
{
    driver().aim_angles(pi / 2, pi / 4, 1.0f);
    float yaw = 0, pitch = 0;
    driver().get_aim_angles(yaw, pitch);
    EXPECT_FLOAT_EQ(yaw, pi / 2) << "weight 1 writes the angles unchanged";
    EXPECT_FLOAT_EQ(pitch, pi / 4);
    EXPECT_FLOAT_EQ(value(ai_animation::p_look_yaw), 90);
    driver().aim_angles(0, 0, 0.25f);
    // 0.25 x 0 + 0.75 x 90 = 67.5, and for the pitch 0.75 x 45 = 33.75.
    EXPECT_FLOAT_EQ(value(ai_animation::p_aim_yaw), 67.5f) << "a quarter of the new, three of the old";
    EXPECT_FLOAT_EQ(value(ai_animation::p_aim_pitch), 33.75f);

    driver().head_angles(0.1f, 0.2f, 0.3f);
    driver().eyes_angles(-0.1f, -0.2f);
    float hy = 0, hp = 0, hr = 0, ey = 0, ep = 0;
    driver().get_head_angles(hy, hp, hr);
    driver().get_eyes_angles(ey, ep);
    EXPECT_FLOAT_EQ(hy, 0.1f);
    EXPECT_FLOAT_EQ(hr, 0.3f);
    EXPECT_FLOAT_EQ(ep, -0.2f);
    // The getters above give radians, and the parameter itself holds degrees.
    EXPECT_FLOAT_EQ(value(ai_animation::p_head_pitch), 0.2f / deg);
    EXPECT_FLOAT_EQ(driver().get_head_angles().x, 0.1f) << "the look manager's kept goal";
}

TEST(driver_params_missing, a_body_without_the_parameters_keeps_nothing_and_reads_0)
{
    gtl::intrusive_ptr<plain_body> body(new plain_body);
    body->health = 100;
    body->model = new driver_model(false);
    body->on_create_model();
    plain_brain brain;
    brain.construct(body.get(), nullptr);
    ai_animation& driver = brain.animation;
    driver.on_after_load_dynamic();
    // The setters must cope with slots that don't exist: the values are dropped, and the getters
    // below read 0.
    driver.enemy_params(5, 5, 1, 1);
    driver.aim_angles(1, 1, 0.5f);
    driver.body_posture(true, true, str_shared("pose"));
    driver.anim_state_approach(2, 1);
    // Starting at 9, these show that the getters write a 0 and don't merely leave the arguments
    // alone. The pose does the same with its text.
    float yaw = 9, pitch = 9;
    driver.get_aim_angles(yaw, pitch);
    EXPECT_EQ(yaw, 0);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(driver.enemy_yaw(), 0);
    EXPECT_FALSE(driver.is_crouch());
    int crouch = 9, inside = 9;
    str_shared pose("kept");
    driver.get_body_posture(crouch, inside, pose);
    EXPECT_EQ(crouch, 0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(pose, str_shared());
    EXPECT_FALSE(driver.lean_approach(1, 1, 1));
    EXPECT_FALSE(driver.body_state_approach(1, 1));
    // This test has no fixture, so it ends the brain itself, while the body is still held.
    brain.destroy();
}

} // namespace driver_params_cases
