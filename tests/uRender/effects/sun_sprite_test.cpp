// The sun sprite: its quad (square at the far distance whatever the
// direction, straight up and down included), its packed colour, the whole
// copy of its values between the game frame and the draw. (The
// environment's ownership of the two effects the renderer makes:
// tests/game/world/environment.)

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include "uRender/backend/stream/backend_layer.h"
#include "uRender/effects/sun_sprite.h"
#include "uRender/front/crender.h"
#include "uRender/front/env_effects.h"
#include "uRender/front/server.h"

namespace {

using urender::effect_vertex;

float distance(const effect_vertex& a, const effect_vertex& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(sun_sprite, the_quad_is_a_square_far_out_towards_the_sun_for_every_direction)
{
    const float r = 1 / std::sqrt(3.0f);
    const _vector directions[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {r, r, r, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}};
    urender::sun_view view;
    view.eye = {10, 20, 30, 1};
    view.far_distance = 200;
    view.base_fov = 90;
    const float dist = 200 * 0.85f * 0.99f;
    const float h = 0.05f * dist * 2 * std::tan(90 * std::numbers::pi_v<float> / 180 * 0.5f);
    for (const _vector& d : directions) {
        sun_sprite sprite;
        sprite.direction = d;
        sprite.size = 0.05f;
        effect_vertex q[4];
        ASSERT_TRUE(urender::sun_sprite_quad(sprite, view, q));
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        // The centre lies along the direction at the far distance's share.
        EXPECT_NEAR((q[0].x + q[3].x) / 2, 10 + d.x * dist, 1e-3f);
        EXPECT_NEAR((q[0].y + q[3].y) / 2, 20 + d.y * dist, 1e-3f);
        EXPECT_NEAR((q[0].z + q[3].z) / 2, 30 + d.z * dist, 1e-3f);
        // Sides of 2h, diagonals of 2h√2: a square, not a line.
        EXPECT_NEAR(distance(q[0], q[1]), 2 * h, 1e-3f);
        EXPECT_NEAR(distance(q[0], q[2]), 2 * h, 1e-3f);
        EXPECT_NEAR(distance(q[1], q[3]), 2 * h, 1e-3f);
        EXPECT_NEAR(distance(q[0], q[3]), 2 * h * std::sqrt(2.0f), 1e-3f);
        // Facing the eye: every corner is as far along the direction.
        for (const effect_vertex& v : q)
            EXPECT_NEAR((v.x - 10) * d.x + (v.y - 20) * d.y + (v.z - 30) * d.z, dist, 1e-2f);
    }
}

TEST(sun_sprite, a_zero_direction_gives_no_quad_rather_than_one_of_infinite_corners)
{
    sun_sprite sprite;
    sprite.size = 0.1f;
    effect_vertex q[4] = {};
    EXPECT_FALSE(urender::sun_sprite_quad(sprite, {}, q));
    EXPECT_EQ(q[0].x, 0.0f);
}

TEST(sun_sprite, corners_carry_the_texture_corners_in_drawing_order)
{
    sun_sprite sprite;
    sprite.direction = {0, 0, 1, 0};
    sprite.size = 0.1f;
    effect_vertex q[4];
    urender::sun_sprite_quad(sprite, {}, q);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].u, uv[i][0]);
        EXPECT_EQ(q[i].v, uv[i][1]);
    }
}

TEST(sun_sprite, colour_packs_as_argb_rounded_and_saturated)
{
    struct row {
        _vec4<float> colour;
        u32 packed;
    };
    const row rows[] = {
        {{1, 0.5f, 0, 1}, 0xFFFF8000u},
        {{2, -1, 0.25f, 0.5f}, 0x80FF0040u},
        {{0, 0, 0, 0}, 0x00000000u},
        {{1.0f / 255 * 0.49f, 0.002f, 1, 3}, 0xFF0001FFu},
        // A channel that is no number packs as 0.
        {{NAN, 1, -INFINITY, INFINITY}, 0xFF00FF00u},
    };
    for (const row& r : rows) {
        sun_sprite sprite;
        sprite.direction = {0, 1, 0, 0};
        sprite.colour = r.colour;
        effect_vertex q[4];
        urender::sun_sprite_quad(sprite, {}, q);
        for (const effect_vertex& v : q)
            EXPECT_EQ(v.color, r.packed);
    }
}

TEST(sun_sprite, the_draw_never_reads_half_of_one_frame_and_half_of_the_next)
{
    urender::cenv_effect_sun_r sun;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (u32 i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            const float v = float(i % 1000);
            sun.set_sprite({nullptr, {v, v, v, v}, {v, v, v, v}, v});
        }
    });
    for (u32 i = 0; i < 20000; ++i) {
        const sun_sprite s = sun.sprite();
        const float v = s.size;
        ASSERT_TRUE(s.direction.x == v && s.direction.w == v && s.colour.x == v && s.colour.w == v);
    }
    stop = true;
    writer.join();
}

TEST(sun_sprite, a_sun_without_shader_records_nothing)
{
    sun_sprite sprite;
    sprite.direction = {0, 1, 0, 0};
    sprite.size = 1;
    const u32 words = backend_mt.word_count();
    urender::render_sun_sprite(sprite);
    EXPECT_EQ(backend_mt.word_count(), words);
}

} // namespace
