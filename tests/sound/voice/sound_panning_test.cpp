// The panner: the directions its table stands for, the spread above the
// listener and near it, and every layout's columns within their count.

#include <gtest/gtest.h>

#include <cmath>

#include "sound/voice/sound_panning.h"

namespace {

const _matrix at_origin = listener_matrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});

struct pan_case {
    const char* name;
    u32 layout;
    _vec3<float> position;
    float expected[8];
};

TEST(sound_panning, directions_of_the_stereo_and_surround_layouts)
{
    const float half = 0.5f;
    const pan_case cases[] = {
        {"ahead, stereo", 2, {0, 0, 5}, {half, half}},
        {"right, stereo", 2, {5, 0, 0}, {0, 1}},
        {"left, stereo", 2, {-5, 0, 0}, {1, 0}},
        {"above, stereo", 2, {0, 5, 0}, {half, half}},
        {"above, 5.1", 6, {0, 5, 0}, {1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6}},
        {"closer than 0.3 m above spreads as at 0.3 m", 2, {0.1f, 0.1f, 0}, {0, 0}},
        {"ahead, 5.1: the centre alone", 6, {0, 0, 5}, {0, 0, 1, 0, 0, 0}},
        {"one speaker hears everything", 1, {-3, 0, -3}, {1}},
    };
    for (const pan_case& c : cases) {
        sound_panning panner;
        panner.initialize(c.layout, sound_panning::default_map(c.layout));
        float gains[8] = {};
        panner.calculate(at_origin, c.position, gains);
        if (c.position.x == 0.1f) {
            // 0.1 m right and up at 0.3 m: r = 1/3 of the horizontal, so
            // the spread t = (1 - 1/3) / sqrt 2 dominates both gains.
            const float r = 0.1f / 0.3f, t = (1 - r) / std::sqrt(2.0f);
            EXPECT_NEAR(gains[0], t * t, 1e-4f) << c.name;
            EXPECT_NEAR(gains[1], (r + t) * (r + t), 1e-4f) << c.name;
            continue;
        }
        for (u32 i = 0; i < panner.columns(); ++i)
            EXPECT_NEAR(gains[i], c.expected[i], 1e-4f) << c.name << ", column " << i;
    }
}

TEST(sound_panning, the_listener_matrix_turns_the_world_into_its_view)
{
    // Facing +x with y up: a sound at -z in the world lies to the right.
    const _matrix facing_x = listener_matrix({10, 0, 0}, {1, 0, 0}, {0, 1, 0});
    sound_panning panner;
    panner.initialize(2, sound_panning::default_map(2));
    float gains[2];
    panner.calculate(facing_x, {10, 0, -4}, gains);
    EXPECT_NEAR(gains[0], 0, 1e-4f);
    EXPECT_NEAR(gains[1], 1, 1e-4f);
}

TEST(sound_panning, the_reverb_send_is_two_columns_of_slots_0_and_1)
{
    sound_panning reverb;
    const sound_panning::speaker_map two = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    reverb.initialize(2, two);
    EXPECT_EQ(reverb.columns(), 2u);
    float gains[2];
    reverb.calculate(at_origin, {-2, 0, 0}, gains);
    EXPECT_NEAR(gains[0], 1, 1e-4f);
    EXPECT_NEAR(gains[1], 0, 1e-4f);
}

TEST(sound_panning, rows_follow_the_quarters_and_every_layout_keeps_to_its_columns)
{
    EXPECT_EQ(sound_panning::row_of(0, 1), 0u);
    EXPECT_EQ(sound_panning::row_of(1, 0), 128u);
    EXPECT_EQ(sound_panning::row_of(0, -1), 256u);
    EXPECT_EQ(sound_panning::row_of(-1, 0), 384u);
    EXPECT_EQ(sound_panning::row_of(1, 1), 64u);
    for (u32 layout = 1; layout <= 8; ++layout) {
        sound_panning panner;
        panner.initialize(layout, sound_panning::default_map(layout));
        EXPECT_EQ(panner.columns(), layout);
        // Every row's power sums to 1 in the plane (cos^2 + sin^2).
        for (u32 row = 0; row < sound_panning::rows; row += 37) {
            float power = 0;
            for (u32 c = 0; c < panner.columns(); ++c)
                power += panner.row(row)[c] * panner.row(row)[c];
            EXPECT_NEAR(power, 1, 1e-4f) << "layout " << layout << ", row " << row;
        }
    }
    // Seven channels: the back centre has a column of its own (6) and the
    // low-frequency column (3) stays silent.
    sound_panning seven;
    seven.initialize(7, sound_panning::default_map(7));
    EXPECT_NEAR(seven.row(256)[6], 1, 1e-4f);
    for (u32 row = 0; row < sound_panning::rows; ++row)
        EXPECT_EQ(seven.row(row)[3], 0.0f);
}

} // namespace
