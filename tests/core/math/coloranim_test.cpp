// Colour animations: stored by name in archives; sampled between their keys.

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/math/coloranim.h"

using namespace archive_test;
using archive_def::key_crc;

namespace {

TEST(ColourAnimationFields, StoredByName)
{
    coloranim pulse;
    pulse.name = "pulse_red";
    EXPECT_EQ(write_archive(0x10, [&](u_archive& out) { w_color_anim(out, 0, "ca", "ref_coloranim", &pulse); }),
              image().u8v(0x10).text("pulse_red").get());
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, 0, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0x00}));
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, key_crc, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0, 0, 0, 0}));
}

TEST(ColourAnimationCurves, SampleBetweenKeysByTheCurvesKind)
{
    // On a straight line, so that a cubic through the neighbours stays on it.
    const coloranim_key keys[] = {{0, {0, 0, 0, 0}}, {100, {10, 0, 0, 0}}, {200, {20, 0, 0, 0}}, {300, {30, 0, 0, 0}}};
    const struct {
        u16 kind;
        float time;
        float x;
    } cases[] = {
        {0, 50, 5}, {coloranim::interp_hold, 150, 10}, {coloranim::interp_smooth, 25, 1.5625f},
        {coloranim::interp_cubic, 150, 15}, {0, 350, 5},  // 350 modulo 300
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(coloranim_calculate(c.time, 300, keys, keys + 4, c.kind).x, c.x, 1e-3f);
    }
    EXPECT_EQ(coloranim_calculate(10, 2, keys, keys + 3, 0).x, 1.0f);
    EXPECT_EQ(coloranim_calculate(10, 200, keys, keys, 0).y, 1.0f);
}

} // namespace
