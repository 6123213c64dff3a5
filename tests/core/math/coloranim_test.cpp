// Colour animations: stored by name in archives; sampled between their keys.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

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
    // A null animation is written as an empty name, a single zero byte after the leading 0x10.
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, 0, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0x00}));
    // With key_crc the null animation takes four zero bytes instead of one.
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, key_crc, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0, 0, 0, 0}));
}

TEST(ColourAnimationCurves, SampleBetweenKeysByTheCurvesKind)
{
    // On a straight line, so that a cubic through the neighbours stays on it.
    const coloranim::key keys[] = {{0, {0, 0, 0, 0}}, {100, {10, 0, 0, 0}}, {200, {20, 0, 0, 0}}, {300, {30, 0, 0, 0}}};
    // The smooth row at time 25 is a quarter of the way from 0 to 10: 3 * 0.25^2 - 2 * 0.25^3 =
    // 0.15625, which gives 1.5625. The hold row at 150 keeps the value of the key at 100.
    const struct {
        u16 kind;
        float time;
        float x;
    } cases[] = {
        {0, 50, 5}, {coloranim::interp_hold, 150, 10}, {coloranim::interp_smooth, 25, 1.5625f},
        // Hermite: the tangents weigh the neighbours by their spans.
        {coloranim::interp_cubic, 150, 15.625f}, {0, 350, 5},  // 350 modulo 300
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(coloranim_calculate(c.time, 300, keys, keys + 4, c.kind).x, c.x, 1e-3f);
    }
    // White is the answer for a length of 2 and for an empty key range. Time 10 modulo 2 would
    // otherwise land on the first key, where x is 0.
    EXPECT_EQ(coloranim_calculate(10, 2, keys, keys + 3, 0).x, 1.0f);
    EXPECT_EQ(coloranim_calculate(10, 200, keys, keys, 0).y, 1.0f);
}

// Keys at 0 (black) and 500 (white) over a length of 1000.
const coloranim::key two_keys[] = {{0, {0, 0, 0, 1}}, {500, {1, 1, 1, 1}}};

TEST(ColourAnimationCurves, RunFromTheLastKeyRoundToTheFirst)
{
    // After the key at 500 the curve heads for the first key at 1000, the end of the length: time
    // 900 is 400 / 500 = 0.8 of the way from white to black, leaving 0.2. Kind 2 holds each value
    // until the next key's exact time, so 499.9 is still black and 500 is white.
    const struct {
        u16 smooth;
        float time;
        float grey;
    } cases[] = {
        {0, 250, 0.5f},   {0, 750, 0.5f},   {0, 1250, 0.5f},  {0, 900, 0.2f},
        {2, 499.9f, 0},   {2, 500, 1},      {2, 999, 1},      {0, 500, 1},     {0, 500.5f, 0.999f},
        {1, 125, 0.15625f}, {1, 625, 0.84375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.smooth << " at " << c.time);
        EXPECT_NEAR(coloranim_calculate(c.time, 1000, two_keys, two_keys + 2, c.smooth).x, c.grey, 1e-4f);
    }
    // -250 wraps through 2^32 as an unsigned number does: 4294967046 % 1000.
    EXPECT_NEAR(coloranim_calculate(-250, 1000, two_keys, two_keys + 2, 0).x,
                coloranim_calculate(46, 1000, two_keys, two_keys + 2, 0).x, 1e-6f);
    // A single key has no span to cross, so its value holds before, on and after its time.
    const coloranim::key one[] = {{300, {0.25f, 0.5f, 0.75f, 1}}};
    for (float t : {0.0f, 299.5f, 300.0f, 301.0f, 999.0f})
        EXPECT_EQ(coloranim_calculate(t, 1000, one, one + 1, 3).y, 0.5f) << t;
    EXPECT_EQ(coloranim_calculate(1, 2, two_keys, two_keys + 2, 0).x, 1.0f) << "length 2 is white";
    // Converting infinity, NaN or 1e30 to a 32-bit integer is undefined in C++, so the time has to
    // be checked before the remainder is taken. The result need only be finite.
    for (float t : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f})
        EXPECT_TRUE(std::isfinite(coloranim_calculate(t, 1000, two_keys, two_keys + 2, 3).x)) << t;
}

TEST(ColourAnimationCurves, HermiteKeysOfEqualTimeGiveNoTangentInsteadOfDividingByZero)
{
    // The pairs at 100 and 200 make spans of length zero between other keys; in the second array
    // there is no span of any length between the keys.
    const coloranim::key keys[] = {{100, {0, 0, 0, 0}}, {100, {1, 0, 0, 0}}, {200, {2, 0, 0, 0}}, {200, {3, 0, 0, 0}},
                                   {300, {4, 0, 0, 0}}};
    const coloranim::key same[] = {{100, {0, 0, 0, 0}}, {100, {1, 0, 0, 0}}};
    // The range covers times before the first key and after the last, and 40 * 7.5 falls exactly
    // on the key at 300.
    for (float t = 0; t < 1000; t += 7.5f) {
        EXPECT_TRUE(std::isfinite(coloranim_calculate(t, 1000, keys, keys + 5, coloranim::interp_cubic).x)) << t;
        EXPECT_TRUE(std::isfinite(coloranim_calculate(t, 1000, same, same + 2, coloranim::interp_cubic).x)) << t;
    }
}

TEST(ColourAnimations, KeysAreSortedAndFoundByTime)
{
    coloranim animation;
    u_vector16<coloranim::key> given;
    // Out of order and with 100 twice: set_keys has to sort the keys and keep both equal ones,
    // which is why the order check uses <= and not <.
    for (s32 time : {700, 100, 400, 100})
        ASSERT_TRUE(given.push_back({time, {float(time), 0, 0, 0}}));
    ASSERT_TRUE(animation.set_keys(given));
    ASSERT_EQ(animation.keys.size(), 4u);
    for (u32 i = 1; i < 4; ++i)
        EXPECT_LE(animation.keys[i - 1].time, animation.keys[i].time);
    ASSERT_NE(animation.find_key(400), animation.keys.end());
    EXPECT_EQ(animation.find_key(400)->value.x, 400);
    EXPECT_EQ(animation.find_key(100)->time, 100);
    // The search wants an exact time: 401 does not fall back to the key at 400, nor 0 to the first
    // key.
    EXPECT_EQ(animation.find_key(401), animation.keys.end());
    EXPECT_EQ(animation.find_key(0), animation.keys.end());
}

} // namespace
