// The two approaches of a value toward a target: a fraction of the
// remaining difference, or a constant speed; neither overshoots, and a
// value within 0.001 of its target snaps to it.

#include <gtest/gtest.h>

#include "core/math/object_math.h"

namespace object_math_cases {

TEST(param_approach, a_rate_moves_a_fraction_of_the_way_and_never_past_the_target)
{
    const struct {
        float cur, target, rate, after;
    } rows[] = {
        {0, 1, 0.25f, 0.25f},  {1, 0, 0.5f, 0.5f},       {0, 1, 2, 1} /* a step past the target stops on it */,
        {0, 0.0005f, 0.5f, 0.0005f} /* snap */,          {-2, -1, 0.5f, -1.5f},
        {0, 1, 1, 1},          {0, 1, 0, 0},             {0, -1, -2, -1} /* a negative rate past it too */,
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(object_math::param_approach(r.cur, r.target, r.rate), r.after)
            << r.cur << " to " << r.target << " at " << r.rate;
}

TEST(param_approach, a_speed_moves_speed_times_dt_and_never_past_the_target)
{
    const struct {
        float cur, target, speed, dt, after;
    } rows[] = {
        {0, 1, 10, 0.016f, 0.16f}, {1, 0, 10, 0.016f, 0.84f}, {0, 0.1f, 10, 0.016f, 0.1f},
        {0, 0.0009f, 0, 0, 0.0009f} /* snap */, {0, -1, 2, 0.25f, -0.5f}, {0.5f, 0.5f, 1, 1, 0.5f},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(object_math::param_approach(r.cur, r.target, r.speed, r.dt), r.after)
            << r.cur << " to " << r.target << " at " << r.speed << " x " << r.dt;
}

} // namespace object_math_cases
