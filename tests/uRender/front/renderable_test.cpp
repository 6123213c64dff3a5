// The render part's auxiliary values.

#include <gtest/gtest.h>

#include <algorithm>

#include "uRender/front/renderable.h"

namespace {

TEST(renderable_aux, values_round_trip_through_the_packed_word_or_come_from_the_provider)
{
    struct provider {
        void fill(_vec3<float>& v) { v = {1, 2, 3}; }
    } source;
    renderable part;
    // Both ends of the range and one value past it: 5000 is stored as 1024, and its negative as
    // -1024.
    const float values[] = {-1024, -3.5f, 0, 511.25f, 1024, 5000};
    for (float v : values) {
        part.aux_values({v, -v, 0});
        const _vec3<float> back = part.aux_values();
        const float expected = std::clamp(v, -1024.0f, 1024.0f);
        // One step of the packed value is 2048 / 2097150, about 0.00098, so the tolerance allows
        // less than two steps.
        EXPECT_NEAR(back.x, expected, 0.001f) << v;
        EXPECT_NEAR(back.y, -expected, 0.001f) << v;
    }
    // Once bound, the provider wins over the packed word, whose z was last written as 0.
    part.on_aux_values = fastdelegate::MakeDelegate<&provider::fill>(&source);
    EXPECT_EQ(part.aux_values().z, 3);
}

TEST(renderable_aux, every_field_decodes_as_field_times_2048_over_2097150_minus_1024_in_double)
{
    // Mismatches are counted so that two million fields give one expectation. Field 1048575
    // decodes to exactly 0.
    u32 wrong = 0;
    for (u64 field = 0; field < (u64(1) << 21); ++field)
        wrong += renderable::aux_decode(field << 21, 1) != float(double(field) * 2048.0 / 2097150.0 - 1024.0);
    EXPECT_EQ(wrong, 0u);
}

TEST(renderable_aux, writes_keep_bit_63)
{
    renderable part;
    // Three 21-bit fields fill bits 0 to 62, so a write must carry the remaining bit over, set or
    // clear.
    part.render_word1 = renderable::aux_keep_bit;
    part.aux_values({1, 2, 3});
    EXPECT_TRUE(part.render_word1 & renderable::aux_keep_bit);
    part.render_word1 = 0;
    part.aux_values({1, 2, 3});
    EXPECT_FALSE(part.render_word1 & renderable::aux_keep_bit);
}

} // namespace
