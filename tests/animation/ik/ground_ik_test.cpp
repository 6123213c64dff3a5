// The ground IK part of character bodies: the floor smoothing and its
// limits, the speed of upward and downward corrections, the fading offset
// once the ground reports stop, the slope lift, a body that does not move,
// and the tilt toward the reported ground.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/ik/ik.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

namespace {

class body final : public uobject, public ik {
public:
    body() : ik(this) { xform.c = {0, 0, 0, 1}; }

    bool is_alive() const override { return alive; }
    _vec3<float> lin_vel() const override { return velocity; }
    // Forwarded as owner classes do, so the limb IK reaches the part
    // through uobject.
    void ik_ground_contact_info(float minimum, float maximum) override { ik::ik_ground_contact_info(minimum, maximum); }
    void ik_ground_orient_info(const _vector& normal) override { ik::ik_ground_orient_info(normal); }
    void ik_ground_result_info(float distance, float weight) override { ik::ik_ground_result_info(distance, weight); }
    void has_active_ik(int active) override { ik::has_active_ik(active); }
    bool has_active_ik() const override { return ik::has_active_ik(); }
    bool should_update_ik() const override { return true; }
    bool disable_ik_height_correction() const override { return ik::disable_ik_height_correction(); }

    bool alive = true;
    _vec3<float> velocity = {0, 0, 0};
    _vector brain_normal = {0, 1, 0, 0};
    bool do_not_disturb = false;

protected:
    _vector brain_ground_normal() const override { return brain_normal; }
    bool brain_does_not_disturb() const override { return do_not_disturb; }
};

class ground_ik : public ::testing::Test {
protected:
    ground_ik()
    {
        saved = ik::g_settings;
        clock.advance(1000);
        b.reset_ik_info();
    }
    ~ground_ik() override { ik::g_settings = saved; }

    // One skeleton update's reports: IK switched on by a solved chain.
    void report(float minimum, float maximum, float distance = 0)
    {
        b.has_active_ik(0);
        b.ik_ground_contact_info(minimum, maximum);
        b.ik_ground_result_info(distance, 1);
    }

    level_test::manual_clock clock;
    ik::settings saved;
    body b;
};

TEST_F(ground_ik, the_floor_moves_toward_the_feet_and_the_height_stays_near_the_body)
{
    // Feet at 0.1 m and 0.3 m below a body at 0: the floor moves 40 % of
    // the way to -0.2 per update; the height never leaves 5 mm of 0.
    b.velocity = {1, 0, 0};
    float floor = 0;
    for (int update = 0; update < 5; ++update) {
        report(-0.3f, -0.1f, 0.2f);
        float height = 0;
        ASSERT_TRUE(b.update_height(0.033f, height));
        floor = 0.4f * -0.2f + 0.6f * floor;
        EXPECT_NEAR(b.floor(), floor, 1e-6f) << update;
        EXPECT_GE(height, -0.005f - 1e-7f);
        EXPECT_LE(height, 0.005f + 1e-7f);
        EXPECT_LT(b.correction(), 0) << "downward";
    }
}

TEST_F(ground_ik, downward_corrections_are_twice_as_fast_as_upward_ones)
{
    b.velocity = {1, 0, 0};
    report(-0.1f, -0.1f, 0.5f);
    float height = 0;
    b.update_height(0.1f, height);
    const float down = b.correction();
    b.reset_ik_info();
    report(0.1f, 0.1f, 0.5f);
    height = 0;
    b.update_height(0.1f, height);
    EXPECT_NEAR(-down, 2 * b.correction(), 1e-6f);
    // k = ((0.5 + 1)^2 - 1) / (1 m/s x 0.1 s) = 12.5, limited to 10.
    EXPECT_NEAR(b.correction(), 0.04f * 1.0f * 10 * 0.1f, 1e-6f);
}

TEST_F(ground_ik, feet_far_apart_limit_the_height_difference)
{
    // Feet 1.5 m apart: spread 0.5, the difference used is at most 0.5.
    ik::g_settings.floor_smooth = 0;
    b.velocity = {1, 0, 0};
    report(-3.0f, -1.5f, 1);
    float height = 0;
    b.update_height(1, height);
    EXPECT_NEAR(b.correction(), -0.5f * 2.0f * 3 * 0.1f, 1e-5f);
}

TEST_F(ground_ik, a_body_that_does_not_move_gets_the_fastest_correction)
{
    // Also with a result distance of 0 (0 / 0 would be no number).
    ik::g_settings.floor_smooth = 0;
    report(0.1f, 0.1f, 0);
    float height = 0;
    ASSERT_TRUE(b.update_height(0.033f, height));
    EXPECT_NEAR(b.correction(), 0.1f * 1.0f * 10 * 0.1f, 1e-6f);
    EXPECT_TRUE(std::isfinite(height));
    EXPECT_NEAR(height, 0.005f, 1e-7f);
}

TEST_F(ground_ik, old_ground_reports_stop_the_correction_and_the_offset_fades)
{
    b.velocity = {1, 0, 0};
    report(0.3f, 0.3f, 1);
    float height = 0;
    b.update_height(0.5f, height);
    const float offset = b.offset();
    ASSERT_GT(offset, 0);
    clock.advance(201);
    height = 2;
    EXPECT_TRUE(b.update_height(0.5f, height)) << "IK stays active";
    EXPECT_NEAR(b.offset(), offset * 0.25f, 1e-7f);
    EXPECT_NEAR(height, 2 + offset * 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(b.floor(), 2) << "the floor follows the body";
}

TEST_F(ground_ik, without_active_ik_or_alive_body_nothing_is_corrected)
{
    report(0.3f, 0.3f);
    b.has_active_ik(0);
    float height = 1;
    EXPECT_FALSE(b.update_height(0.1f, height));
    EXPECT_EQ(height, 1);
    EXPECT_EQ(b.floor(), 1);
    report(0.3f, 0.3f);
    b.alive = false;
    EXPECT_FALSE(b.update_height(0.1f, height));
    EXPECT_EQ(height, 1);
}

TEST_F(ground_ik, bodies_moving_over_slopes_are_raised)
{
    // 1 m/s over a 45-degree slope: 0.293 x 2 x t more, after the clamp.
    b.velocity = {1, 0, 0};
    b.brain_normal = {0.7071068f, 0.7071068f, 0, 0};
    report(0, 0, 0.1f);
    float height = 0;
    b.update_height(0.1f, height);
    EXPECT_NEAR(height, (1 - 0.7071068f) * 2.0f * 0.1f, 1e-5f);
    b.brain_normal = {0, 1, 0, 0};
    report(0, 0, 0.1f);
    height = 0;
    b.update_height(0.1f, height);
    EXPECT_NEAR(height, 0, 1e-6f) << "flat ground adds nothing";
}

TEST_F(ground_ik, a_busy_brain_takes_the_correction_by_the_step)
{
    ik::g_settings.clamp_height = 1;
    b.velocity = {1, 0, 0};
    b.do_not_disturb = true;
    report(0.3f, 0.3f, 1);
    float height = 0;
    b.update_height(0.1f, height);
    EXPECT_NEAR(b.offset(), b.correction() * 0.1f, 1e-7f);
}

TEST_F(ground_ik, the_body_tilts_toward_the_reported_ground)
{
    const _matrix before = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix now = before;
    now.c = {1, 2, 3, 1};
    // No recent report: nothing changes.
    b.update_body_angles(before, now, {1, 1, 1, 0});
    EXPECT_EQ(now.j.y, 1);
    report(0, 0);
    b.ik_ground_orient_info({0, 0.8f, 0.6f, 0});
    b.update_body_angles(before, now, {1, 1, 1, 0});
    // A body at rest turns by the smallest share, 5 % a step.
    const float ly = 1 + 0.05f * (0.8f - 1), lz = 0.05f * 0.6f;
    const float l = std::sqrt(ly * ly + lz * lz);
    EXPECT_NEAR(now.j.y, ly / l, 1e-6f);
    EXPECT_NEAR(now.j.z, lz / l, 1e-6f);
    EXPECT_NEAR(now.k.x * now.j.x + now.k.y * now.j.y + now.k.z * now.j.z, 0, 1e-6f);
    EXPECT_EQ(now.c.y, 2) << "the position is kept";
}

} // namespace
