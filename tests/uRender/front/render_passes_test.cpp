// The arithmetic of the frame's passes: the triple-wide test, the motion
// blur's sort, the cloud shadows' scroll and the console's quad.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "uRender/front/render_passes.h"

namespace {

TEST(render_passes, a_screen_is_triple_wide_from_three_widths_and_never_at_height_zero)
{
    // The rule is width at least three times the height: 3000 by 1000 just meets it and 2999
    // misses. Height zero needs its own check, because any width is at least three times zero.
    EXPECT_TRUE(urender::triple_wide(5760, 1080));
    EXPECT_TRUE(urender::triple_wide(3000, 1000));
    EXPECT_FALSE(urender::triple_wide(2999, 1000));
    EXPECT_FALSE(urender::triple_wide(1920, 1080));
    EXPECT_FALSE(urender::triple_wide(1920, 0));
    EXPECT_FALSE(urender::triple_wide(0, 0));
}

TEST(render_passes, motion_blur_items_sort_by_weight_largest_first_as_unsigned)
{
    for (u32 n : {0u, 1u, 2u, 3u, 4u, 13u, 14u, 41u, 200u}) {
        std::vector<u32> weights(n), order(n);
        for (u32 i = 0; i < n; ++i)
            weights[i] = (i * 2654435761u) ^ (i & 1 ? 0x80000000u : 0);
        // The order starts as 0, 1, 2 and is permuted along with the weights, so
        // original[order[i]] must give back weights[i].
        std::iota(order.begin(), order.end(), 0u);
        const std::vector<u32> original = weights;
        urender::sort_by_weight(weights.data(), order.data(), n);
        for (u32 i = 1; i < n; ++i)
            EXPECT_GE(weights[i - 1], weights[i]) << "n " << n;
        for (u32 i = 0; i < n; ++i)
            EXPECT_EQ(original[order[i]], weights[i]);
    }
}

TEST(render_passes, clouds_scroll_by_the_fraction_of_time_over_speed_and_stop_at_speed_zero)
{
    double time = 0;
    EXPECT_FLOAT_EQ(urender::advance_cloud_scroll(time, 0.5f, 2.0f), 0.25f);
    // The clock adds up time over speed: 0.5 / 2 = 0.25, then 1.75 / 1 brings it to 2.0, whose
    // fraction is 0.
    EXPECT_FLOAT_EQ(urender::advance_cloud_scroll(time, 1.75f, 1.0f), 0.0f);
    EXPECT_DOUBLE_EQ(time, 2.0);
    // Speed zero must skip the division and leave the clock at 2.0; an infinite scroll would
    // spread into the projection below.
    const float still = urender::advance_cloud_scroll(time, 0.3f, 0.0f);
    EXPECT_TRUE(std::isfinite(still));
    EXPECT_DOUBLE_EQ(time, 2.0);
    const float v[3] = {0, 1, 0};
    const _matrix m = urender::cloud_shadow_projection(v, 0.3f, 1000.0f, urender::advance_cloud_scroll(time, 1, 0));
    for (const _vector& row : {m.i, m.j, m.k, m.c})
        EXPECT_TRUE(std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z) && std::isfinite(row.w));
}

TEST(render_passes, the_console_quad_covers_the_window_with_half_pixel_coordinates)
{
    urender::console_vertex quad[4];
    urender::console_quad(200, 100, quad);
    // The corner order is part of the check: left before right, and the window's bottom edge
    // before its top.
    const float corners[4][2] = {{0, 100}, {0, 0}, {200, 100}, {200, 0}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad[i].x, corners[i][0] + 1e-5f);
        EXPECT_FLOAT_EQ(quad[i].y, corners[i][1] + 1e-5f);
        EXPECT_FLOAT_EQ(quad[i].z, 1e-5f);
        EXPECT_FLOAT_EQ(quad[i].w, 1.0f);
        EXPECT_EQ(quad[i].colour, 0xFA7F7F7Fu);
        // Half a pixel is 0.5 / 200 = 0.0025 across and 0.5 / 100 = 0.005 down, so u runs from
        // 0.0025 to 1.0025.
        EXPECT_FLOAT_EQ(quad[i].u, (corners[i][0] > 0 ? 1.0f : 0.0f) + 0.5f / 200);
        EXPECT_FLOAT_EQ(quad[i].v, (corners[i][1] > 0 ? 1.0f : 0.0f) + 0.5f / 100);
    }
}

} // namespace
