// The placement of the near and mid sun cascades: the light view of any
// sun, the size rounded to 1/32 m, the centre ahead of the camera by the
// zoom, the world origin on a texel corner, the five clip planes; the far
// cascade's plain fit of the view's far slice.

#include <gtest/gtest.h>

#include <cmath>

#include "uRender/lights/sun_renderer.h"
#include "vEdiroz/console/engine_commands.h"

namespace {

using urender::sun_cascade_view;
using urender::sun_view_input;

_vector through(const _matrix& m, const _vec3<float>& p)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + m.c.w};
}

bool finite(const _matrix& m)
{
    for (const _vector& r : {m.i, m.j, m.k, m.c})
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
            return false;
    return true;
}

sun_view_input camera_at(_vec3<float> position, _vec3<float> forward, _vec3<float> sun)
{
    return {sun, {0, 500, 0}, position, forward, r_base_fov, 16.0f / 9};
}

TEST(sun_light_view, is_orthonormal_for_any_sun_even_a_vertical_one)
{
    const _vec3<float> suns[] = {{0, -1, 0}, {0, 1, 0}, {0.001f, -1, 0.001f}, {0.4f, -0.8f, 0.3f}, {1, 0, 0}};
    for (const _vec3<float>& d : suns) {
        const _matrix v = urender::sun_light_view(d, {1, 2, 3});
        ASSERT_TRUE(finite(v)) << d.x << " " << d.y << " " << d.z;
        const _vec3<float> axes[3] = {{v.i.x, v.j.x, v.k.x}, {v.i.y, v.j.y, v.k.y}, {v.i.z, v.j.z, v.k.z}};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(axes[a].x * axes[b].x + axes[a].y * axes[b].y + axes[a].z * axes[b].z, a == b, 1e-5f);
        // Depth grows along the light's travel, from the light's position.
        const _vector p = through(v, {1 + d.x, 2 + d.y, 3 + d.z});
        EXPECT_NEAR(p.z, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-5f);
    }
}

TEST(sun_cascade_size, covers_the_view_diagonal_in_steps_of_a_32nd_metre)
{
    struct row {
        float fov, aspect, range;
    };
    const row rows[] = {{50.625f, 16.0f / 9, 6}, {50.625f, 4.0f / 3, 16}, {90, 2.4f, 16}, {70, 2.571f, 6}, {60, 0.5f, 6}};
    for (const row& r : rows) {
        const float size = urender::sun_cascade_size(r.fov, r.aspect, r.range);
        ASSERT_TRUE(std::isfinite(size));
        EXPECT_EQ(size * 32, std::floor(size * 32));
        const float half = std::tan(r.fov * 3.14159265f / 360) * r.range;
        EXPECT_GE(size, 2 * std::sqrt(half * half + half * r.aspect * half * r.aspect) - 1e-4f) << r.fov << " " << r.aspect;
    }
}

// With a sun straight down, light x is world x and light y world z.
TEST(sun_cascade_view, vertical_sun_centres_the_map_ahead_by_the_zoom)
{
    for (float zoom : {1.0f, 0.5f}) {
        sun_view_input in = camera_at({0, 2, 0}, {0, 0, 1}, {0, -1, 0});
        in.fov_degrees = r_base_fov * zoom;
        const urender::sun_cascade cascade = sun_cascade_view(in, urender::r_sun_near_range);
        ASSERT_TRUE(finite(cascade.matrix));
        const float size = urender::sun_cascade_size(in.fov_degrees, in.aspect, urender::r_sun_near_range);
        const float ahead = zoom * urender::r_sun_ortho_offcenter * urender::r_sun_near_range;
        const _vector camera = through(cascade.matrix, in.camera_position);
        EXPECT_NEAR(camera.y, -ahead / size, 2.0f / 1024) << zoom;
        EXPECT_NEAR(camera.x, 0, 2.0f / 1024);
        // The centre ahead of the camera is inside, the map's far edge ahead
        // is not.
        u32 mask = ~0u;
        EXPECT_EQ(cascade.planes.test_overlap_sphere({{0, 2, ahead}, 0.1f}, mask), overlap_inside);
        mask = ~0u;
        EXPECT_EQ(cascade.planes.test_overlap_sphere({{0, 2, ahead + size + 1}, 0.1f}, mask), overlap_outside);
    }
}

TEST(sun_cascade_view, the_world_origin_falls_on_a_texel_corner)
{
    const _vec3<float> sun = {0.3f, -0.8f, 0.5f};
    for (float x : {0.0f, 0.001f, 3.7f, -120.25f}) {
        const urender::sun_cascade c = sun_cascade_view(camera_at({x, 1.7f, 2 * x}, {0.6f, 0, 0.8f}, sun), 16);
        const float tx = 512 * c.matrix.c.x + 512;
        const float ty = -512 * c.matrix.c.y + 512;
        EXPECT_NEAR(tx, std::round(tx), 1e-3f) << x;
        EXPECT_NEAR(ty, std::round(ty), 1e-3f) << x;
    }
}

// Turning the camera keeps the size; moving it by less than a texel moves
// the map by a whole texel or not at all.
TEST(sun_cascade_view, turning_keeps_the_size_and_small_moves_go_by_whole_texels)
{
    const _vec3<float> sun = {0.3f, -0.8f, 0.5f};
    const urender::sun_cascade ahead = sun_cascade_view(camera_at({5, 1.7f, 5}, {0, 0, 1}, sun), 6);
    const urender::sun_cascade aside = sun_cascade_view(camera_at({5, 1.7f, 5}, {1, 0, 0}, sun), 6);
    EXPECT_FLOAT_EQ(ahead.matrix.i.x * ahead.matrix.i.x + ahead.matrix.j.x * ahead.matrix.j.x
                        + ahead.matrix.k.x * ahead.matrix.k.x,
                    aside.matrix.i.x * aside.matrix.i.x + aside.matrix.j.x * aside.matrix.j.x
                        + aside.matrix.k.x * aside.matrix.k.x);
    const urender::sun_cascade moved = sun_cascade_view(camera_at({5.002f, 1.7f, 5}, {0, 0, 1}, sun), 6);
    const float shift = (moved.matrix.c.x - ahead.matrix.c.x) * 512;
    EXPECT_NEAR(shift, std::round(shift), 1e-3f);
    EXPECT_LE(std::fabs(shift), 1.001f);
}

TEST(sun_cascade_view, has_five_planes_and_keeps_casters_toward_the_sun)
{
    const _vec3<float> sun = {0.3f, -0.8f, 0.5f};
    const urender::sun_cascade c = sun_cascade_view(camera_at({0, 1.7f, 0}, {0, 0, 1}, sun), 6);
    EXPECT_EQ(c.planes.count, 5);
    u32 mask = ~0u;
    // A caster 2 km up the sun's way over the view is not culled.
    EXPECT_NE(c.planes.test_overlap_sphere({{-600, 1600, -1000}, 1}, mask), overlap_outside);
    mask = ~0u;
    EXPECT_EQ(c.planes.test_overlap_sphere({{0, 1.7f, 500}, 1}, mask), overlap_outside);
}

} // namespace
