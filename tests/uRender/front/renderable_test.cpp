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
    const float values[] = {-1024, -3.5f, 0, 511.25f, 1024, 5000};
    for (float v : values) {
        part.aux_values({v, -v, 0});
        const _vec3<float> back = part.aux_values();
        const float expected = std::clamp(v, -1024.0f, 1024.0f);
        EXPECT_NEAR(back.x, expected, 0.001f) << v;
        EXPECT_NEAR(back.y, -expected, 0.001f) << v;
    }
    part.on_aux_values = fastdelegate::MakeDelegate<&provider::fill>(&source);
    EXPECT_EQ(part.aux_values().z, 3);
}

} // namespace
