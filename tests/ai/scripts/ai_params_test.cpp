// Packed part arguments: the groups of both forms at every edge the format
// has (single-precision rounding of -0.1, the clamps at 999, the fractions
// the whole form drops), unpacking, and a group below 0, which is held at 0
// instead of borrowing from the groups above it.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/scripts/ai_params.h"

namespace {

constexpr int unused = -1000;

TEST(ai_params, the_scaled_form_packs_and_unpacks_as_the_format_says)
{
    const struct {
        float a, b, c; // b or c of `unused`: the shorter form
        u32 packed;
        float ua, ub, uc;
    } rows[] = {
        {0.0f, unused, unused, 500550550, 0.0f, 1.0f, 1.0f},
        {-1.0f, unused, unused, 450550550, -1.0f, 1.0f, 1.0f},
        {1.0f, 3.0f, 2.0f, 550650600, 1.0f, 3.0f, 2.0f},
        {7.0f, -0.1f, 0.5f, 850494525, 7.0f, -0.12f, 0.5f},
        {2.0f, -2.0f, unused, 600400550, 2.0f, -2.0f, 1.0f},
        {9.98f, 10.0f, -10.0f, 999999000, 9.98f, 9.98f, -10.0f},
        {30.0f, 1e30f, -1e30f, 999999000, 9.98f, 9.98f, -10.0f},
        // Below -10 a group stays 0: -10.02 (the product -1.0000229) and
        // -10.5 once packed as -2 and -25 and took from the groups above.
        {-10.02f, unused, unused, 550550, -10.0f, 1.0f, 1.0f},
        {-10.5f, unused, unused, 550550, -10.0f, 1.0f, 1.0f},
        {1.0f, -10.5f, 2.0f, 550000600, 1.0f, -10.0f, 2.0f},
        {NAN, 0.0f, 0.0f, 500500, -10.0f, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        const u32 packed = r.b == unused   ? ai::combine_params(r.a)
                           : r.c == unused ? ai::combine_params(r.a, r.b)
                                           : ai::combine_params(r.a, r.b, r.c);
        EXPECT_EQ(packed, r.packed) << r.a << " " << r.b << " " << r.c;
        float a = 0, b = 0, c = 0;
        ai::unpack_params(packed, a, b, c);
        EXPECT_NEAR(a, r.ua, 1e-5f) << r.packed;
        EXPECT_NEAR(b, r.ub, 1e-5f) << r.packed;
        EXPECT_NEAR(c, r.uc, 1e-5f) << r.packed;
    }
}

TEST(ai_params, steps_of_a_fiftieth_come_back_rounded_down)
{
    for (int step = 0; step < 1000; ++step) {
        const float x = -10.0f + float(step) / 50.0f;
        float a = 0, b = 0, c = 0;
        ai::unpack_params(ai::combine_params(x, x, x), a, b, c);
        EXPECT_LE(a, x + 1e-4f) << step;
        EXPECT_GT(a, x - 0.02f - 1e-4f) << step;
        EXPECT_EQ(a, b);
        EXPECT_EQ(b, c);
    }
}

TEST(ai_params, the_whole_form_keeps_whole_numbers_and_a_cover_type)
{
    const struct {
        float a, b;
        unsigned int c;
        u32 packed;
        unsigned int ua, ub, type;
    } rows[] = {
        {1.0f, 10.0f, 4, 1010004, 1, 10, 4},
        {0.0f, 1000.0f, 6, 999006, 0, 999, 6},
        {20.0f, 1000.0f, 6, 20999006, 20, 999, 6},
        {2.7f, 3.2f, 1000, 2003999, 2, 3, 999},
        {999.9f, 0.0f, 255, 999000255, 999, 0, 255},
        {-3.0f, 5.0f, 21, 5021, 0, 5, 21},
    };
    for (const auto& r : rows) {
        const u32 packed = ai::combine_params(r.a, r.b, r.c);
        EXPECT_EQ(packed, r.packed) << r.a << " " << r.b << " " << r.c;
        unsigned int a = 7, b = 7;
        ucover::e_cover_type type = ucover::cover_type_any;
        ai::uncombine_params(packed, a, b, type);
        EXPECT_EQ(a, r.ua);
        EXPECT_EQ(b, r.ub);
        EXPECT_EQ(u32(type), r.type);
    }
    // Nothing in a value tells the forms apart.
    float a = 0, b = 0, c = 0;
    ai::unpack_params(999006, a, b, c);
    EXPECT_NEAR(a, -10.0f, 1e-5f);
    EXPECT_NEAR(b, 9.98f, 1e-5f);
    EXPECT_NEAR(c, -9.88f, 1e-5f);
}

} // namespace
