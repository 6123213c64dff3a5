// The view camera: the post-process block's means, the gas mask's ramp,
// the view commit and the precache frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

using spp = engine_camera::spp;

TEST(engine_camera, a_fresh_camera_has_an_identity_block_and_no_aspect_yet)
{
    const engine_camera camera;
    EXPECT_EQ(camera.aspect, -1.0f);
    EXPECT_EQ(camera.bloom_scale, 1.0f);
    EXPECT_EQ(camera.view.count, 0u);
    EXPECT_EQ(camera.pp.flags, 0u);
    EXPECT_EQ(camera.pp.fov_factor, 1.0f);
    EXPECT_EQ(g_ident_spp.color_dot[0], 1.0f / 3);
    EXPECT_EQ(g_ident_spp.color_mul[2], 1.0f);
}

TEST(engine_camera, normalize_turns_sums_into_means_and_fills_what_nobody_set)
{
    spp identity = g_ident_spp;
    identity.normalize();
    EXPECT_EQ(identity.dof_near, -3000.0f);
    EXPECT_EQ(identity.dof_focus, 10.0f);
    EXPECT_EQ(identity.dof_far, 3000.0f);
    EXPECT_FLOAT_EQ(identity.dof_sky_scale, 0.1f);
    EXPECT_EQ(identity.hud_fov, 1.0f);
    EXPECT_EQ(identity.fov_factor, 1.0f);
    EXPECT_EQ(identity.noise, 0.0f);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(identity.color_mul[i], 1.0f);
        EXPECT_EQ(identity.color_add[i], 0.0f);
        EXPECT_FLOAT_EQ(identity.color_dot[i], 1.0f / 3);
    }
    EXPECT_EQ(identity.color_dot[3], 0.0f);

    // One depth-of-field track: near 2 added with weight 0.5 (a sum of 1);
    // focus contributed nothing, so it keeps its default.
    spp dof = g_ident_spp;
    dof.flags = spp::group_dof | spp::group_noise | spp::group_color_mul | spp::group_hud_fov;
    dof.dof_near = 1;
    dof.dof_near_weight = 0.5f;
    dof.dof_far = 100;
    dof.dof_far_weight = 2;
    dof.noise = 3;
    dof.noise_weight = 2;
    dof.color_mul[0] = 1.5f;
    dof.color_mul_weight = 0.5f;
    dof.hud_fov = 0.4f;
    dof.hud_fov_weight = 1e-8f;
    dof.fov_factor = 0.7f;
    dof.normalize();
    EXPECT_EQ(dof.dof_near, 2.0f);
    EXPECT_EQ(dof.dof_focus, 10.0f) << "a weight below 1e-7 gives the default";
    EXPECT_EQ(dof.dof_far, 50.0f);
    EXPECT_EQ(dof.noise, 1.5f);
    EXPECT_EQ(dof.color_mul[0], 3.0f);
    EXPECT_EQ(dof.hud_fov, 1.0f) << "too small a weight is not divided by";
    EXPECT_EQ(dof.fov_factor, 0.7f) << "never divided";

    // A group whose weight is 0 keeps its sums as they are.
    spp zero = g_ident_spp;
    zero.flags = spp::group_color_add;
    zero.color_add[1] = 0.25f;
    zero.normalize();
    EXPECT_EQ(zero.color_add[1], 0.25f);
}

TEST(engine_camera, the_gas_mask_ramp_moves_a_third_per_second_and_the_drawn_amount_follows)
{
    struct row {
        float target, current, step, current_after, smoothed_after;
    } rows[] = {
        {1, 0, 0.3f, 0.1f, 0.01f},
        {0, 0.15f, 0.3f, 0.05f, 0.005f},
        // Within one step the target is reached, 0 included: the floor
        // applies only to a step that stops short.
        {0, 0.05f, 0.3f, 0, 0},
        {0.05f, 0.2f, 0.3f, 0.1f, 0.01f},
        {0.5f, 0.5f, 0.3f, 0.5f, 0.05f},
    };
    for (const row& r : rows) {
        engine_camera camera;
        camera.gasmask_target = r.target;
        camera.gasmask_current = r.current;
        camera.approach_step(r.step);
        EXPECT_NEAR(camera.gasmask_current, r.current_after, 1e-7f) << r.target << " from " << r.current;
        EXPECT_NEAR(camera.gasmask_smoothed, r.smoothed_after, 1e-7f) << r.target << " from " << r.current;
    }
    // A step that stops short of 0 stays at the least amount.
    engine_camera camera;
    camera.gasmask_current = 0.1f;
    camera.gasmask_target = -1;
    camera.approach_step(0.3f);
    EXPECT_EQ(camera.gasmask_current, engine_camera::min_value_gasmask);
}

_vector through(const _vector& p, const _matrix& m) { return transform4(p, m); }

TEST(engine_camera, the_view_commit_puts_the_eye_at_the_origin_looking_down_z)
{
    engine_camera camera;
    camera.aspect = 2;
    camera.fov = 90;
    camera.far_distance = 50;
    const float s = std::sqrt(0.5f);
    // Looking along (1, 0, 1)/sqrt 2 with an up vector that leans forward.
    camera.commit_view({3, 1, 2, 1}, {s, 0, s, 0}, {0, 2, 1, 0});
    // Up loses its part along the direction: (-0.5, 2, 0.5) at unit length;
    // right = up x direction.
    const float n = std::sqrt(4.5f);
    EXPECT_NEAR(camera.up.x, -0.5f / n, 1e-6f);
    EXPECT_NEAR(camera.up.y, 2 / n, 1e-6f);
    EXPECT_NEAR(camera.up.z, 0.5f / n, 1e-6f);
    EXPECT_NEAR(camera.right.x, 2 * s / n, 1e-6f);
    EXPECT_NEAR(camera.right.y, s / n, 1e-6f);
    EXPECT_NEAR(camera.right.z, -2 * s / n, 1e-6f);
    const _vector eye = through({3, 1, 2, 1}, camera.view_matrix);
    EXPECT_NEAR(eye.x, 0, 1e-6f);
    EXPECT_NEAR(eye.y, 0, 1e-6f);
    EXPECT_NEAR(eye.z, 0, 1e-6f);
    const _vector ahead = through({3 + 10 * s, 1, 2 + 10 * s, 1}, camera.view_matrix);
    EXPECT_NEAR(ahead.z, 10, 1e-5f);
    EXPECT_EQ(camera.projection.i.x, 0.5f) << "1 / (tan 45 * aspect)";
    EXPECT_EQ(camera.view.count, 6u);
    EXPECT_TRUE(camera.view.overlap_sphere({{3 + 5 * s, 1, 2 + 5 * s}, 0.1f}));
    EXPECT_FALSE(camera.view.overlap_sphere({{3 - 5 * s, 1, 2 - 5 * s}, 0.1f})) << "behind the eye";

    // An up vector along the direction keeps the previous up.
    const _vector up_before = camera.up;
    camera.commit_view({0, 0, 0, 1}, {s, 0, s, 0}, {2 * s, 0, 2 * s, 0});
    EXPECT_EQ(camera.up.x, up_before.x);
    EXPECT_EQ(camera.up.y, up_before.y);
    EXPECT_EQ(camera.up.z, up_before.z);
    EXPECT_FALSE(std::isnan(camera.view_matrix.c.x));
}

TEST(engine_camera, precache_frames_look_up_then_turn_round_the_vertical)
{
    struct row {
        u32 step, steps;
        _vector direction;
    } rows[] = {
        {1, 6, {0, 1, 0, 0}},
        {2, 6, {0, 1, 0, 0}},
        {3, 6, {1, 0, 0, 0}},
        {4, 6, {0, 0, -1, 0}},
        // Too few steps to turn through: straight ahead.
        {3, 2, {0, 0, 1, 0}},
        {5, 0, {0, 0, 1, 0}},
    };
    for (const row& r : rows) {
        engine.warmup[0] = r.step;
        engine.warmup[1] = r.steps;
        engine_camera camera;
        camera.fov = 90;
        camera.aspect = 1;
        camera.far_distance = 50;
        const _vector p = {1, 2, 3, 1};
        // The frame the warm-up stands in for looks straight ahead.
        camera.commit_view(p, {0, 0, 1, 0}, {0, 1, 0, 0});
        const _matrix projection = camera.projection;
        camera.build_precache_frame();
        EXPECT_NEAR(camera.direction.x, r.direction.x, 1e-6f) << r.step << " of " << r.steps;
        EXPECT_NEAR(camera.direction.y, r.direction.y, 1e-6f) << r.step << " of " << r.steps;
        EXPECT_NEAR(camera.direction.z, r.direction.z, 1e-6f) << r.step << " of " << r.steps;
        const _vector eye = through(camera.position, camera.view_matrix);
        EXPECT_NEAR(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z, 0, 1e-10f);
        EXPECT_EQ(std::memcmp(&camera.projection, &projection, sizeof projection), 0) << "the projection is kept";
        const _matrix expected = matrix4::mul(camera.view_matrix, projection);
        EXPECT_EQ(std::memcmp(&camera.view_projection, &expected, sizeof expected), 0) << r.step << " of " << r.steps;
        // The frustum turns with the view: what lies 5 m along the new
        // direction is inside, what lies 5 m behind it is not.
        EXPECT_EQ(camera.view.count, 6u);
        const _vector& d = r.direction;
        EXPECT_TRUE(camera.view.overlap_sphere({{p.x + 5 * d.x, p.y + 5 * d.y, p.z + 5 * d.z}, 0.1f}))
            << r.step << " of " << r.steps;
        EXPECT_FALSE(camera.view.overlap_sphere({{p.x - 5 * d.x, p.y - 5 * d.y, p.z - 5 * d.z}, 0.1f}))
            << r.step << " of " << r.steps;
    }
    engine.warmup[0] = 0;
    engine.warmup[1] = 0;
}

} // namespace
