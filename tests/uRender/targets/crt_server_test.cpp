// The combiner server's arithmetic: the variant names by presentation mode
// and gas mask, and the two random textures' contents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uRender/targets/crt_server.h"

namespace {

// One row of the table below: the inputs of combiner_name and the exact text it must write for
// them.
struct name_case {
    s32 mode;
    bool gas_mask;
    bool gi;
    const char* name;
};

TEST(crt_server, the_combiner_is_named_by_presentation_mode_gas_mask_and_gi)
{
    // Mode 1 gets nogi=1 even with gi on, while modes 4, 8 and 9 leave it out with gi off. Modes
    // 19, -1 and 21 add nothing to the base name.
    const name_case cases[] = {
        {0, false, false, "combine/pm_final=1/nogi=1"},
        {0, false, true, "combine/pm_final=1"},
        {1, false, true, "combine/pm_final=1/nogi=1"},
        {0, true, false, "combine/use_gasmask=1/pm_final=1/nogi=1"},
        {4, false, false, "combine/pm_accumulator=1"},
        {8, false, false, "combine/pm_accumulator=1"},
        {9, false, false, "combine/pm_normals=1"},
        {19, false, false, "combine"},
        {20, true, false, "combine/use_gasmask=1/pm_editor=1"},
        {-1, false, false, "combine"},
        {21, false, false, "combine"},
    };
    for (const name_case& c : cases) {
        char name[urender::combiner_name_size];
        urender::combiner_name(name, c.mode, c.gas_mask, c.gi);
        EXPECT_STREQ(name, c.name) << "mode " << c.mode;
    }
}

TEST(crt_server, ao_vectors_lie_in_the_xy_plane_with_unit_length_from_state_one)
{
    std::vector<u32> texels(urender::crt_server::aovec_side * urender::crt_server::aovec_side);
    urender::fill_ao_vectors(texels.data());
    // The first sample comes from the generator state 1.
    u32 state = 1;
    // The u32 state wraps modulo 2^32, and its bits 16 to 30 are scaled to -1..1. From state 1 the
    // first two draws are 41 and 18467, about -0.997 and 0.127.
    auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return 2.0f * float((state >> 16) & 0x7FFF) / 32767.0f - 1.0f;
    };
    // Pairs outside the unit circle are drawn again. The squares of the first pair sum to about
    // 1.011, so it is rejected; 6334 and 26500 follow, about -0.613 and 0.617, which makes sx -1
    // and sy 1.
    float a = draw(), b = draw();
    while (a * a + b * b > 1.0f)
        a = draw(), b = draw();
    const float sx = a > 0 ? 1.0f : -1.0f, sy = b > 0 ? 1.0f : -1.0f;
    for (u32 texel : texels) {
        const float x = float(s8(texel >> 16)), y = float(s8(texel >> 8));
        EXPECT_EQ(s8(texel), 0);
        EXPECT_EQ(texel >> 24, 0u);
        // The tolerance of 254 accepts lengths from about 126 to 128, which leaves room for
        // rounding to whole s8 steps.
        EXPECT_NEAR(x * x + y * y, 127.0f * 127.0f, 2.0f * 127.0f);
    }
    EXPECT_EQ(s8(texels[0] >> 16) > 0 ? 1.0f : -1.0f, sx);
    EXPECT_EQ(s8(texels[0] >> 8) > 0 ? 1.0f : -1.0f, sy);
}

TEST(crt_server, the_random_volume_takes_four_generator_bytes_per_texel)
{
    constexpr u32 count = 32 * 32 * 32;
    std::vector<u32> texels(count);
    urandom::simple generator;
    urender::fill_random_volume(generator, texels.data());
    // Built like the generator above, so both start from the same seed.
    urandom::simple replay;
    const u32 d1 = replay.draw() & 0xFF, d2 = replay.draw() & 0xFF, d3 = replay.draw() & 0xFF,
              d4 = replay.draw() & 0xFF;
    EXPECT_EQ(texels[0], d1 << 16 | d2 << 8 | d3 | d4 << 24);
    // 131,072 draws in all.
    for (u32 i = 4; i < count * 4; ++i)
        replay.draw();
    // Equal seeds mean the fill moved its generator on exactly as far as the replay.
    EXPECT_EQ(replay.seed, generator.seed);
}

} // namespace
