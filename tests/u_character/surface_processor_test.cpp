// The surface processor: the smoothed normal over sampling periods and the
// sliding state with its hold.

#include <gtest/gtest.h>

#include <cmath>

#include "u_character/surface_processor.h"

namespace {

_vec3<float> v3(float x, float y, float z)
{
    return {x, y, z};
}

float len(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The published normal and state are spoiled first, so only a working reset can bring back the up
// vector and a state in which add_normal collects.
TEST(surface_processor, after_reset_the_normal_is_up_and_normals_are_collected_at_once)
{
    surface_processor s;
    s.surface_normal = v3(1, 0, 0);
    s.normal_state = 1;
    s.reset();
    EXPECT_EQ(s.surface_normal.y, 1);
    s.add_normal(v3(1, 0, 0));
    // An x of exactly 1 shows that the sum starts empty after reset. Had it started straight up,
    // the published x would be about 0.707 rather than 1.
    EXPECT_EQ(s.normal_sum.x, 1);
    s.update_normal();
    EXPECT_EQ(s.normal_state, 1u);
    EXPECT_NEAR(s.surface_normal.x, 1, 1e-6f) << "one period of one normal";
    s.add_normal(v3(0, 0, 1));
    EXPECT_EQ(s.normal_sum.z, 0) << "ignored while published";
}

// Each period adds one unit vector to the average, so the length or number of its contacts gives
// it no extra weight: (0, 0, 2) counts as (0, 0, 1).
TEST(surface_processor, the_normal_is_the_average_of_three_periods_each_starting_up)
{
    surface_processor s;
    s.reset();
    s.add_normal(v3(0, 0, 2));
    s.update_normal();          // period 1 (after reset the sum starts empty): (0, 0, 1)
    EXPECT_NEAR(s.surface_normal.z, 1, 1e-6f);
    s.update_offset(0.05f);
    s.update_normal();          // not moved enough: still published
    EXPECT_EQ(s.normal_state, 1u);
    // Offsets add up while the normal is published: 0.05 alone keeps it, and the further 0.02
    // makes 0.07, which ends the period at the next update_normal.
    s.update_offset(0.02f);
    s.update_normal();          // the period ends: the next sum starts straight up
    EXPECT_EQ(s.normal_state, 0u);
    EXPECT_EQ(s.normal_sum.y, 1);
    s.add_normal(v3(1, 0, 0));
    s.update_normal();          // (0, 0, 1) and (1, 1, 0) normalised, averaged
    // The second period sums up and (1, 0, 0) to (1, 1, 0), which normalises to (h, h, 0) with h
    // about 0.707. Adding (0, 0, 1) gives (h, h, 1) of length sqrt(2), so the result is about
    // (0.5, 0.5, 0.707).
    const float h = std::sqrt(0.5f);
    const _vec3<float> expected = v3(h, h, 1);
    const float l = len(expected);
    EXPECT_NEAR(s.surface_normal.x, expected.x / l, 1e-5f);
    EXPECT_NEAR(s.surface_normal.y, expected.y / l, 1e-5f);
    EXPECT_NEAR(s.surface_normal.z, expected.z / l, 1e-5f);

    // Two more periods without contacts push the first one out.
    for (int period = 0; period < 2; ++period) {
        // An offset of 0.1 is enough by itself. The first update ends the published state and
        // starts a sum at up, and the second publishes that sum as (0, 1, 0).
        s.update_offset(0.1f);
        s.update_normal();
        s.update_normal();
    }
    // The history now holds (h, h, 0) and twice (0, 1, 0), so x is about 0.707 / 2.798 = 0.253. A
    // z of zero proves that the first period has dropped out.
    const _vec3<float> later = v3(h, h + 2, 0);
    EXPECT_NEAR(s.surface_normal.x, later.x / len(later), 1e-5f);
    EXPECT_NEAR(s.surface_normal.z, 0, 1e-6f);
}

// With the current sum and both earlier periods at zero there is no direction to normalise, so up
// has to stand in for it.
TEST(surface_processor, a_sum_that_cancels_out_publishes_up)
{
    surface_processor s;
    s.reset();
    s.normal_sum = v3(0, 0, 0);
    s.normal_history[0] = v3(0, 0, 0);
    s.normal_history[1] = v3(0, 0, 0);
    s.update_normal();
    EXPECT_EQ(s.surface_normal.y, 1);
}

TEST(surface_processor, is_slope2down_is_steeper_than_about_69_degrees_below_the_horizon)
{
    struct row {
        _vec3<float> v;
        bool down;
    };
    for (const row& r : {row{v3(0, -1, 0), true}, row{v3(1, -2.7f, 0), true}, row{v3(1, -2.5f, 0), false},
                         row{v3(0, 0.001f, 0), false}, row{v3(0, 1, 0), false}, row{v3(1, 0, 0), false}}) {
        EXPECT_EQ(is_slope2down(r.v), r.down) << r.v.x << " " << r.v.y;
    }
}

TEST(surface_processor, a_timed_slide_speeds_up_only_from_its_150th_millisecond)
{
    surface_processor s;
    s.reset();
    // The vector has unit length (0.36 + 0.64 = 1), so its dot product with the velocity is the
    // speed along the slide. The starting velocity gives 3 * 0.8 = 2.4, which is cut to 1.
    const _vec3<float> slide = v3(0, -0.6f, 0.8f);
    _vec3<float> velocity = v3(0, 0, 3);
    // Elapsed time counts from the last change of state.
    s.state_time = 1000;
    s.update_sliding_at(1000, sliding_active, slide, 10, velocity, 1, 1);
    EXPECT_EQ(s.sliding_state, sliding_active);
    EXPECT_NEAR(velocity.z * 0.8f - velocity.y * 0.6f, 1, 1e-4f) << "along the slide: clamped to 1";
    velocity = v3(0, 0, 3);
    s.update_sliding_at(1149, sliding_active, slide, 10, velocity, 1, 1);
    EXPECT_NEAR(velocity.z * 0.8f - velocity.y * 0.6f, 1, 1e-4f);
    // 150 ms after state_time the velocity is replaced by slide * 10 * 0.6, that is (0, -3.6,
    // 4.8). One millisecond earlier it was still clamped.
    s.update_sliding_at(1150, sliding_active, slide, 10, velocity, 1, 1);
    EXPECT_NEAR(velocity.z, 0.8f * 10 * 0.6f, 1e-4f);
    EXPECT_NEAR(velocity.y, -0.6f * 10 * 0.6f, 1e-4f);
}

// The hold begins when an active steep slide is followed by sliding_none while the velocity points
// against it: here z is -2 and the slide's z is 0.3.
TEST(surface_processor, pushing_back_against_a_steep_slide_is_held_for_a_second)
{
    surface_processor s;
    s.reset();
    const _vec3<float> steep = v3(0, -0.95f, 0.3f);
    _vec3<float> velocity = v3(0, 0, 0);
    s.update_sliding_at(100, sliding_active, steep, 1, velocity, 1, 0);
    velocity = v3(0, 0, -2);
    s.update_sliding_at(200, sliding_none, steep, 1, velocity, 1, 0);
    EXPECT_EQ(s.sliding_state, sliding_hold);
    EXPECT_EQ(velocity.z, 0);
    // The velocity is changed in place and the hold zeroes its z, so the push has to be set again
    // before each call.
    velocity = v3(0, 0, -2);
    s.update_sliding_at(1199, sliding_none, steep, 1, velocity, 1, 0);
    EXPECT_EQ(velocity.z, 0) << "held";
    velocity = v3(0, 0, -2);
    // The hold began at 200, so 1199 is 999 ms into it and still blocked, while 1200 completes the
    // second and lets the push through unchanged.
    s.update_sliding_at(1200, sliding_none, steep, 1, velocity, 1, 0);
    EXPECT_EQ(s.sliding_state, sliding_none);
    EXPECT_EQ(velocity.z, -2);

    // Walking along the slide ends the hold at once.
    s.update_sliding_at(2000, sliding_active, steep, 1, velocity, 1, 0);
    velocity = v3(0, 0, -2);
    s.update_sliding_at(2010, sliding_none, steep, 1, velocity, 1, 0);
    velocity = v3(0, 0, 2);
    // Only 10 ms of this hold have passed, so it is the change of direction and not the time that
    // ends it, and the velocity is kept.
    s.update_sliding_at(2020, sliding_none, steep, 1, velocity, 1, 0);
    EXPECT_EQ(s.sliding_state, sliding_none);
    EXPECT_EQ(velocity.z, 2);
}

// Same sequence as the steep case, but this vector drops only about 32 degrees instead of about
// 72, so the push back passes at once with its z still -2.
TEST(surface_processor, a_gentle_slide_never_enters_the_hold)
{
    surface_processor s;
    s.reset();
    const _vec3<float> gentle = v3(0, -0.5f, 0.8f);
    _vec3<float> velocity = v3(0, 0, 0);
    s.update_sliding_at(0, sliding_active, gentle, 1, velocity, 1, 0);
    velocity = v3(0, 0, -2);
    s.update_sliding_at(10, sliding_none, gentle, 1, velocity, 1, 0);
    EXPECT_EQ(s.sliding_state, sliding_none);
    EXPECT_EQ(velocity.z, -2);
    EXPECT_EQ(s.slide_vector.z, 0);
}

} // namespace
