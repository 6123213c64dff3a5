// The levels of detail's screen-size thresholds for a frame.

#include <gtest/gtest.h>

#include <cmath>

#include "uRender/effects/ssa.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"

namespace {

// Far distance and both fog distances are all 100, and the field of view is the base one, so in
// these tests only quality, resolution and light LOD vary.
urender::ssa_inputs full_hd(u32 quality)
{
    urender::ssa_inputs in;
    in.fov = r_base_fov;
    in.far_distance = 100;
    in.fog_start = 100;
    in.fog_end = 100;
    in.render_width = 1920;
    in.render_height = 1080;
    in.quality_level = quality;
    return in;
}

TEST(ssa, full_hd_at_quality_three_gives_its_area_and_discard_ratio)
{
    urender::ssa_compute(full_hd(3));
    // 1920 x 1080 is 2073600 pixels, and 1.25 is the factor of quality 3. The area comes to about
    // 2594592, which makes the LOD factor about 1.82.
    const float area = 1.25f * 1.001f * 2073600.0f;
    EXPECT_NEAR(g_screen_area, area, area * 1e-5f);
    EXPECT_NEAR(rt_ssa_discard, 64.0f / area, 1e-9f);
    EXPECT_NEAR(rt_lod_factor, std::sqrt(area / 786432.0f), 1e-4f);
    EXPECT_NEAR(rt_shlod_dist, 14.0f * rt_lod_factor, 1e-4f);
    EXPECT_NEAR(rt_light_dist_shd * rt_light_dist_shd_inv, 1.0f, 1e-6f);
}

TEST(ssa, quality_scales_the_area_from_three_quarters_to_five_quarters_and_clamps)
{
    urender::ssa_compute(full_hd(0));
    // ssa_compute() writes its results to globals, so each value is copied before the next call
    // overwrites it.
    const float low = g_screen_area;
    urender::ssa_compute(full_hd(3));
    const float high = g_screen_area;
    EXPECT_NEAR(high / low, 1.25f / 0.75f, 1e-5f);
    // Quality 7 has to give the same area as 3, the top level.
    urender::ssa_compute(full_hd(7));
    EXPECT_FLOAT_EQ(g_screen_area, high);
}

TEST(ssa, without_adaptive_ssa_the_resolution_does_not_count)
{
    console()->execute("r_adaptive_ssa 0");
    urender::ssa_inputs small = full_hd(3);
    small.render_width = 640;
    small.render_height = 480;
    urender::ssa_compute(small);
    const float area = g_screen_area;
    urender::ssa_compute(full_hd(3));
    EXPECT_FLOAT_EQ(g_screen_area, area);
    // The setting is global and outlives the test, so it is switched back on for the tests that
    // count on the resolution.
    console()->execute("r_adaptive_ssa 1");
    urender::ssa_compute(small);
    EXPECT_LT(g_screen_area, area);
}

TEST(ssa, a_light_lod_of_zero_gives_zero_distances_and_infinite_inverses)
{
    urender::ssa_inputs in = full_hd(3);
    // The inverse of a zero distance is a float division by zero, which gives infinity.
    in.light_lod = 0;
    urender::ssa_compute(in);
    EXPECT_EQ(rt_light_dist_shd, 0.0f);
    EXPECT_TRUE(std::isinf(rt_light_dist_uns_inv));
}

} // namespace
