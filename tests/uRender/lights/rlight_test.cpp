// Render lights: the record's defaults, bounds, the commit, shader names,
// level of detail, shadow-map sizes, the shadow camera and the colour
// functions.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "objects/base/uobject.h"
#include "spatial/spatial_db.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/lights/light.h"
#include "uRender/lights/rlight.h"

namespace {

using urender::light_data;
using urender::rlight;
namespace lf = urender::light_flags;

constexpr float pi = std::numbers::pi_v<float>;

// The type bits are cleared before the new type goes in, because a default record already holds
// type 4: OR-ing 1 onto it would give 5, a shadowed spot. Giving a position also matters, since
// the default one is NaN and a light with it counts as never placed.
light_data placed(u32 type, _vec3<float> at = {0, 0, 0})
{
    light_data d;
    d.flags = (d.flags & ~lf::type_mask) | type;
    d.position = at;
    return d;
}

// The flag word packs several fields: 0x00FC2084 has type 4 in its low four bits, the curve value
// 32 from 0x2000, and the six face bits from 0x00FC0000. A change to any default or shift shows up
// in the whole-word check first, and the checks after it tell which field moved.
TEST(light_data, defaults_are_a_disabled_spot_of_eight_metres_with_every_face)
{
    const light_data d;
    EXPECT_EQ(d.flags, 0x00FC2084u);
    EXPECT_EQ(d.type(), urender::light_spot_normal);
    EXPECT_EQ(d.faces(), 0x3Fu);
    EXPECT_EQ((d.flags & lf::scurve_mask) >> lf::scurve_shift, 32u);
    // NaN compares unequal even to itself, so the unplaced position has to be tested with isnan
    // instead of an equality check.
    EXPECT_TRUE(std::isnan(d.position.x) && std::isnan(d.position.y) && std::isnan(d.position.z));
    EXPECT_FLOAT_EQ(d.range, 8);
    EXPECT_FLOAT_EQ(d.cone, pi / 3);
    EXPECT_FLOAT_EQ(d.near_plane, 0.05f);
    EXPECT_EQ(d.direction.y, -1);
    EXPECT_EQ(d.axis.x, 1);
    EXPECT_EQ(d.color.w, 1);
}

TEST(light_data, type_names_and_sets_follow_the_type_table)
{
    EXPECT_STREQ(urender::light_type_name(0), "");
    EXPECT_STREQ(urender::light_type_name(2), "omni_shadowed");
    EXPECT_STREQ(urender::light_type_name(13), "directional_shadowed");
    EXPECT_STREQ(urender::light_type_name(15), "halfomni_ambient");
    u32 shadowed = 0, normal = 0;
    // Each predicate is collected into a 16-bit set with bit t standing for type t, so one
    // comparison also proves that no other type belongs. Types 0, 3, 6, 9, 11 and 15 are in
    // neither set.
    for (u32 t = 0; t < 16; ++t) {
        shadowed |= urender::light_type_shadowed(t) ? 1u << t : 0;
        normal |= urender::light_type_normal(t) ? 1u << t : 0;
    }
    EXPECT_EQ(shadowed, (1u << 2) | (1u << 5) | (1u << 8) | (1u << 13));
    EXPECT_EQ(normal, (1u << 1) | (1u << 4) | (1u << 7) | (1u << 10) | (1u << 12) | (1u << 14));
}

TEST(light_data, bounding_spheres_follow_the_cone_box_and_ellipse_rules)
{
    struct row {
        u32 type;
        float cone;
        _vec3<float> centre;
        float radius;
    };
    // Range 8, direction -y, at the origin. A narrow cone (pi/3): radius
    // 8 / (2 cos^2(pi/6)) = 16/3. A wide one (2pi/3): the far cap, 8 tan(pi/3).
    const row rows[] = {
        {1, pi / 3, {0, 0, 0}, 8},
        {4, pi / 3, {0, -16.0f / 3, 0}, 16.0f / 3},
        {8, 2 * pi / 3, {0, -8, 0}, 8 * std::sqrt(3.0f)},
        {12, pi / 3, {0, -4, 0}, 0.5f * std::sqrt(64.0f + 2)},
        {14, pi / 3, {0, 0, 0}, 8},
    };
    // In the narrow cone's row the centre lies 16/3 down the axis and the radius is 16/3 too, so
    // the sphere passes through the light's position. The type 12 row is a box of 1 x 1 x 8
    // centred half-way at y = -4, whose half diagonal is sqrt(1 + 1 + 64) / 2, about 4.06.
    for (const row& r : rows) {
        light_data d = placed(r.type);
        d.cone = r.cone;
        _vec3<float> c;
        float radius = 0;
        ASSERT_TRUE(d.bounding_sphere(c, radius)) << r.type;
        // The lights point along -y, so y is the one coordinate in which the expected centres
        // differ.
        EXPECT_NEAR(c.y, r.centre.y, 1e-4f) << r.type;
        EXPECT_NEAR(radius, r.radius, 1e-4f) << r.type;
    }
    // The largest of the three scales decides: range 8 times 3 gives 24, whichever axis holds it.
    light_data ellipse = placed(10);
    ellipse.ellipse_scale = {1, 3, 2};
    _vec3<float> c;
    float radius = 0;
    ASSERT_TRUE(ellipse.bounding_sphere(c, radius));
    EXPECT_FLOAT_EQ(radius, 24);
    // Type 0 has no volume, which the return value reports; callers must check it before using the
    // outputs.
    EXPECT_FALSE(placed(0).bounding_sphere(c, radius));
}

// The quad's box is its two sizes by the range, moved half the range (-4) along the light's
// direction. The omni's is the diameter, 2 * 8 = 16. For type 7 the width is 2 * 8 * tan(pi/4) =
// 16, and its depth is twice the range as well.
TEST(light_data, box_scales_per_type)
{
    light_data d = placed(12);
    d.quad_sizes = {2, 3};
    _vec3<float> scale, offset;
    d.get_xform_st(scale, offset);
    EXPECT_EQ(scale.x, 2);
    EXPECT_EQ(scale.y, 3);
    EXPECT_EQ(scale.z, 8);
    EXPECT_EQ(offset.y, -4);
    d = placed(2);
    d.get_xform_st(scale, offset);
    EXPECT_EQ(scale.x, 16);
    d = placed(7);
    d.cone = pi / 2;
    d.get_xform_st(scale, offset);
    EXPECT_NEAR(scale.x, 16, 1e-4f);
    EXPECT_EQ(scale.z, 16);
}

// A light whose change notices are counted.
struct counting_light : urender::light {
    void dirty() override { ++notices; }
    int notices = 0;
};

// The forced call gives a notice although the light is off, and it also marks the record as
// queued: once enabled, the light stays silent through two more calls. The queued bit is the only
// thing holding them back, so whoever takes the record must clear it, or later changes would go
// unnoticed.
TEST(light_change, an_enabled_light_notifies_once_until_committed_and_a_light_off_not_at_all)
{
    counting_light l;
    l.notify_change();
    EXPECT_EQ(l.notices, 0);
    l.notify_change(true);
    l.data.flags |= lf::enabled;
    EXPECT_EQ(l.notices, 1);
    l.notify_change();
    l.notify_change();
    EXPECT_EQ(l.notices, 1);
    rlight renderer_side;
    // The commit takes the record by reference and clears the queued bit in the caller's copy,
    // which re-arms the notice for the next change.
    renderer_side.commit_state(l.data);
    EXPECT_EQ(l.data.flags & lf::dirty_queued, 0u);
    l.notify_change();
    EXPECT_EQ(l.notices, 2);
}

TEST(rlight_commit, a_move_is_a_thousandth_of_a_metre_on_an_axis)
{
    rlight l;
    light_data d = placed(1, {0, 0, 0});
    EXPECT_TRUE(l.commit_state(d)) << "the first commit moves from NaN";
    // The axes are compared one by one. The straight distance here is 0.0009 * sqrt(3), about
    // 0.00156, which a test on length would count as a move.
    d.position = {0.0009f, 0.0009f, 0.0009f};
    EXPECT_FALSE(l.commit_state(d));
    d.position = {0.0009f, 0.0019f, 0.0009f};
    EXPECT_TRUE(l.commit_state(d));
    d.color = {2, 0, 0, 1};
    EXPECT_FALSE(l.commit_state(d)) << "a colour is no move";
    d.range = 8.7f;
    EXPECT_FALSE(l.commit_state(d)) << "within a tenth of the new range";
    // The step is 1.3 from the last committed range and 2 from the first one; both exceed a tenth
    // of the new range, which is 1.
    d.range = 10;
    EXPECT_TRUE(l.commit_state(d));
}

TEST(rlight_commit, a_light_never_placed_moves_at_every_commit_and_stays_out_of_the_database)
{
    uSpatialDB db;
    // The global points at the local database just while the light is constructed and is put back
    // before the first commit. The database is declared before the light, so it outlives it on the
    // way out of the test.
    uSpatialDB* const saved = g_spatial_space;
    g_spatial_space = &db;
    rlight l;
    g_spatial_space = saved;
    light_data d;
    d.flags |= lf::enabled;
    // Any comparison with NaN is false, so an unplaced position can't be found close to the last
    // one, not even to an identical NaN. Both commits therefore report a move, while registration
    // waits for a real position.
    EXPECT_TRUE(l.commit_state(d));
    EXPECT_TRUE(l.commit_state(d));
    EXPECT_FALSE(l.registered());
    d.position = {1, 2, 3};
    l.commit_state(d);
    EXPECT_TRUE(l.registered());
    EXPECT_NE(l.type_flags.load() & query_flag::light, 0);
    // Switching the light off takes it out of the database at the commit, not when the flag is
    // cleared.
    d.flags &= ~lf::enabled;
    l.commit_state(d);
    EXPECT_FALSE(l.registered());
}

TEST(rlight_commit, the_shader_goes_stale_on_type_texture_tric_or_faces_only)
{
    rlight l;
    light_data d = placed(2);
    l.commit_state(d);
    EXPECT_NE(l.data.flags & lf::shader_stale, 0u) << "a new light is stale";
    // Compiling is what clears the stale mark. It is repeated after the faces change below, since
    // the mark would otherwise still be set and the texture check would pass without proving
    // anything.
    l.shader_compile();
    l.commit_state(d);
    EXPECT_EQ(l.data.flags & lf::shader_stale, 0u);
    d.color = {0, 1, 0, 1};
    l.commit_state(d);
    EXPECT_EQ(l.data.flags & lf::shader_stale, 0u);
    // This clears the lowest face bit, turning the default 0x3F into 0x3E.
    d.flags &= ~(1u << lf::faces_shift);
    l.commit_state(d);
    EXPECT_NE(l.data.flags & lf::shader_stale, 0u);
    l.shader_compile();
    d.texture = str_shared("fx\\cross");
    l.commit_state(d);
    EXPECT_NE(l.data.flags & lf::shader_stale, 0u);
}

TEST(rlight_commit, the_box_transform_maps_the_unit_volume_onto_the_light)
{
    rlight l;
    light_data d = placed(4, {1, 2, 3});
    d.direction = {0, 0, 1};
    d.axis = {1, 0, 0};
    // With this cone the half-angle is pi/4 and its tangent 1, so the box is 2 * 8 * 1 = 16 wide
    // at range 8.
    d.cone = pi / 2;
    l.commit_state(d);
    // Rows of the transposed form are the columns: z scaled by the range,
    // origin at the position.
    EXPECT_NEAR(l.xform.m[2][2], 8, 1e-5f);
    EXPECT_NEAR(l.xform.m[0][0], 16, 1e-4f);
    EXPECT_NEAR(l.xform.m[0][3], 1, 1e-6f);
    EXPECT_NEAR(l.xform.m[2][3], 3, 1e-6f);
}

// A commit that changes what the box is built from (even below the move
// thresholds) leaves the transform a fresh light gets from the same
// record; the transform is the same after a change of colour alone.
TEST(rlight_commit, the_box_transform_follows_every_field_it_is_built_from)
{
    // One named edit of the record. The lambdas capture nothing, which is what lets them convert
    // to a plain function pointer.
    struct change {
        const char* what;
        void (*apply)(light_data&);
    };
    const change changes[] = {
        {"colour", [](light_data& d) { d.color = {0.5f, 0.2f, 0.1f, 1}; }},
        {"the axis turned", [](light_data& d) { d.axis = {0, 0.6f, 0.8f}; }},
        {"a position step below a move", [](light_data& d) { d.position.x += 0.0005f; }},
        {"the cone", [](light_data& d) { d.cone = 1.2f; }},
        {"the type", [](light_data& d) { d.flags = (d.flags & ~lf::type_mask) | urender::light_quad_normal; }},
        {"the ellipse", [](light_data& d) {
             // The type changes together with the scale, so that the new scale is one the box is
             // really built from; the quad sizes below are handled the same way.
             d.flags = (d.flags & ~lf::type_mask) | urender::light_elliptic_normal;
             d.ellipse_scale = {2, 1, 0.5f};
         }},
        {"the quad sizes", [](light_data& d) {
             d.flags = (d.flags & ~lf::type_mask) | urender::light_directional_normal;
             d.quad_sizes = {3, 4};
         }},
    };
    // Each case starts from a new light, so edits don't add up. The first commit leaves a box
    // built from the old record; if the second failed to notice the edited field, the result would
    // differ from that of a light which has seen only the final record.
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        light_data d = placed(urender::light_spot_normal, {1, 2, 3});
        d.direction = {0, -1, 0};
        rlight l;
        l.commit_state(d);
        c.apply(d);
        l.commit_state(d);
        rlight fresh;
        fresh.commit_state(d);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_FLOAT_EQ(l.xform.m[row][column], fresh.xform.m[row][column]) << row << ", " << column;
    }
}

// The defines follow the type word in a fixed order: tric, enable_lmap, mul_by_ao. The ambient
// type 3 gets no mul_by_ao define even with the flag set, so different flags can lead to the same
// shader name.
TEST(rlight_shader, names_carry_the_type_word_and_the_three_defines)
{
    struct row {
        u32 type;
        u32 flags;
        const char* texture;
        const char* name;
        const char* textures;
    };
    const row rows[] = {
        {4, 0, "", "accum_local/spot_normal=1", "t_lmap=fx\\fx_gradient"},
        {1, lf::tric | lf::mul_by_ao, "fx\\cross", "accum_local/omni_normal=1/tric=1/enable_lmap=1/mul_by_ao=1",
         "t_lmap=fx\\cross"},
        {3, lf::mul_by_ao, "", "accum_local/omni_ambient=1", "t_lmap=fx\\fx_gradient"},
        {0, 0, "", "accum_local/=1", "t_lmap=fx\\fx_gradient"},
    };
    for (const row& r : rows) {
        light_data d = placed(r.type);
        d.flags |= r.flags;
        d.texture = str_shared(r.texture);
        char name[256], textures[256];
        rlight::shader_names(d, r.type, name, sizeof name, textures, sizeof textures);
        EXPECT_STREQ(name, r.name);
        EXPECT_STREQ(textures, r.textures);
    }
}

TEST(rlight_lod, distances_beyond_the_limit_give_zero_inside_the_range_one_and_nan_zero)
{
    EXPECT_EQ(urender::light_lod_value(5, 8, 20, 1 / 20.0f, -1), 1);
    EXPECT_EQ(urender::light_lod_value(40, 8, 20, 1 / 20.0f, -1), 0);
    EXPECT_NEAR(urender::light_lod_value(18, 8, 20, 1 / 20.0f, -1), std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(urender::light_lod_value(std::nanf(""), 8, 20, 1 / 20.0f, -1), 0);
    // Through portals: a path twice the straight distance inside the range.
    EXPECT_EQ(urender::light_lod_value(2, 8, 20, 1 / 20.0f, 12), 0) << "t = 1 - 10/8 <= 0";
    EXPECT_NEAR(urender::light_lod_value(4, 8, 20, 1 / 20.0f, 8), std::sqrt(0.5f), 1e-6f);
}

TEST(rlight_lod, far_lights_wait_longer_and_nan_or_huge_gaps_are_clamped)
{
    EXPECT_EQ(urender::light_lod_delay(0.5f, 12345), 0u);
    EXPECT_EQ(urender::light_lod_delay(std::nanf(""), 12345), 0u);
    // The random number spreads the delay over the upper half of the distance, so lights equally
    // far away need not be recomputed in the same frame. Zero and 32767 stand for the two ends of
    // its span.
    for (u32 random : {0u, 1u, 7u, 32767u}) {
        const u32 delay = urender::light_lod_delay(100, random);
        EXPECT_GE(delay, 50u);
        EXPECT_LT(delay, 100u);
    }
    // Converting a float too large for the integer type is undefined in C++, so the limit has to
    // apply before the conversion.
    EXPECT_LE(urender::light_lod_delay(1e30f, 32767), 1u << 21);
    EXPECT_LE(urender::light_lod_delay(INFINITY, 32767), 1u << 21);
}

// The value is kept while the view's frame is below lod_frame. At 1 m there is no extra delay, so
// frame 10 gives 11. A million metres away the delay is at least half the distance, hence the
// 500000 frames on top of 11.
TEST(rlight_lod, the_cached_value_holds_until_its_frame)
{
    rlight l;
    light_data d = placed(1, {0, 0, 0});
    l.commit_state(d);
    urender::light_lod_view view;
    view.camera = {0, 0, 1};
    view.frame = 10;
    EXPECT_EQ(l.compute_lod(view), 1);
    EXPECT_EQ(l.lod_frame.load(), 11u);
    view.camera = {0, 0, 1e6f};
    EXPECT_EQ(l.compute_lod(view), 1) << "cached until frame 11";
    view.frame = 11;
    EXPECT_EQ(l.compute_lod(view), 0);
    EXPECT_GE(l.lod_frame.load(), 11u + 500000u);
}

TEST(rlight_rparams, shadow_map_sizes_clamp_to_32_and_682_and_are_even)
{
    const float saved = urender::r_lod_shadow_quality;
    urender::r_lod_shadow_quality = 2;
    rlight l;
    light_data d = placed(5, {0, 0, 0});
    // Long range, a cone of pi, quality 2 and a camera at the light push the size past the upper
    // limit; the second half uses a tiny range seen from 1000 m to fall below the lower one.
    d.range = 12;
    d.cone = pi;
    l.commit_state(d);
    l.compute_rparams({0, 0, 0});
    EXPECT_EQ(l.smap_size, 682);
    urender::r_lod_shadow_quality = 1;
    d.range = 0.1f;
    l.commit_state(d);
    l.compute_rparams({0, 1000, 0});
    EXPECT_EQ(l.smap_size, 32);
    urender::r_lod_shadow_quality = saved;

    // The size is cut to a whole number and then down to an even one: 101.7 becomes 101, then 100.
    // NaN must end at the minimum, as no ordinary comparison would catch it.
    EXPECT_EQ(urender::light_smap_size(101.7f), 100);
    EXPECT_EQ(urender::light_smap_size(std::nanf("")), 32);
    EXPECT_EQ(urender::light_smap_size(INFINITY), 682);
    EXPECT_EQ(urender::light_smap_size(-5), 32);
}

TEST(rlight_rparams, a_light_never_placed_gets_the_smallest_map)
{
    rlight l;
    light_data d;
    // The position is still NaN, and so is any distance to the camera computed from it; the size
    // must come out usable all the same.
    l.commit_state(d);
    l.compute_rparams({0, 0, 0});
    EXPECT_EQ(l.smap_size, 32);
}

TEST(rlight_rparams, directional_lights_project_with_two_or_two_times_128_over_129)
{
    for (u32 type : {12u, 13u}) {
        rlight l;
        light_data d = placed(type, {0, 0, 0});
        d.direction = {0, 0, 1};
        d.quad_sizes = {1, 1};
        l.commit_state(d);
        l.compute_rparams({0, 0, -10});
        // With 2, the box's edge at x = 0.5 lands exactly on the clip edge at 1. With 256/129 it
        // lands at about 0.992, which leaves a narrow border inside the shadowed type's map.
        const float s = type == 12 ? 2.0f : 1.9844961f;
        // The point at x = 0.5 (the box's edge), depth half-way.
        const _matrix& m = l.view_proj;
        // This is the point (0.5, 0, 4) written out by hand; its y term is zero. The projection is
        // parallel, so no division by w is needed, and z = 4 of range 8 gives depth 0.5.
        const float x = 0.5f * m.i.x + 4 * m.k.x + m.c.x;
        const float z = 0.5f * m.i.z + 4 * m.k.z + m.c.z;
        EXPECT_NEAR(x, 0.5f * s, 1e-5f) << type;
        EXPECT_NEAR(z, 0.5f, 1e-5f) << type;
    }
}

// Depth zero falls at 0.8 m, a tenth of the range, and not at the record's default near_plane of
// 0.05. The depth is read after the division by w, as a spot projects in perspective.
TEST(rlight_rparams, a_spot_maps_its_near_and_far_planes_to_depth_zero_and_one)
{
    rlight l;
    light_data d = placed(4, {0, 0, 0});
    d.direction = {0, 0, 1};
    l.commit_state(d);
    l.compute_rparams({0, 0, 0});
    const _matrix& m = l.view_proj;
    for (float z : {0.8f, 8.0f}) {
        const float depth = (z * m.k.z + m.c.z) / (z * m.k.w + m.c.w);
        EXPECT_NEAR(depth, z == 8 ? 1 : 0, 1e-5f);
    }
}

// However wide the cone, a point to the light's right stays on the right
// of its shadow map: a half-angle at or past pi/2 (the shadowed types add
// 3.3 degrees) would turn the tangent negative and mirror the map.
TEST(rlight_rparams, a_cone_of_pi_or_more_never_mirrors_the_light_camera)
{
    // Cone 3.1 is the telling case: the plain spot stays below pi, but 3.3 degrees, about 0.058,
    // take the shadowed one to 3.158 and past it.
    for (u32 type : {urender::light_spot_normal, urender::light_spot_shadowed})
        for (float cone : {1.0f, 2.5f, 3.1f, pi, 3.5f}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", cone " << cone);
            rlight l;
            light_data d = placed(type, {0, 0, 0});
            d.direction = {0, 0, 1};
            d.axis = {1, 0, 0};
            d.cone = cone;
            l.commit_state(d);
            l.compute_rparams({0, 0, -20});
            const _matrix& m = l.view_proj;
            // The point (1, 0, 5).
            const float x = m.i.x + 5 * m.k.x + m.c.x;
            const float w = m.i.w + 5 * m.k.w + m.c.w;
            // The sign of w is checked separately, because a negative x over a negative w would
            // still give a positive quotient.
            EXPECT_GT(w, 0);
            EXPECT_GT(x / w, 0);
            EXPECT_TRUE(std::isfinite(x / w));
        }
}

TEST(rlight_depth, a_light_in_front_spans_a_depth_interval_and_one_around_the_camera_starts_at_zero)
{
    rlight l;
    light_data d = placed(1, {0, 0, 50});
    d.range = 5;
    l.commit_state(d);
    // A camera projection: depth 0 at 1 m, 1 at 101 m.
    const float q = 101.0f / 100;
    // Depth works out as q * (1 - 1/z). The light covers z from 45 to 55, so its depths run from
    // about 0.988 to 0.992.
    const _matrix vp = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}};
    float zmin = 0, zmax = 0;
    l.calc_depth_range(vp, zmin, zmax);
    EXPECT_GT(zmin, 0.9f);
    EXPECT_LT(zmax, 1.0f);
    EXPECT_LT(zmin, zmax);
    // The volume now reaches behind the camera, where w is zero or negative and the division gives
    // no meaningful depth, so the interval must open at 0.
    d.position = {0, 0, 0};
    l.commit_state(d);
    l.calc_depth_range(vp, zmin, zmax);
    EXPECT_EQ(zmin, 0);
}

TEST(rlight_depth, the_near_plane_touches_a_light_around_the_camera_only)
{
    rlight l;
    light_data d = placed(1, {0, 0, 5});
    d.range = 2;
    l.commit_state(d);
    urender::light_camera camera;
    camera.position = {0, 0, 0};
    EXPECT_FALSE(l.contact_nearplane(camera));
    // The light spans z from 3 to 7. At 3.2 the camera is 1.8 from its centre and thus inside the
    // radius of 2, whereas from the origin the nearest point is 3 m off.
    camera.position = {0, 0, 3.2f};
    EXPECT_TRUE(l.contact_nearplane(camera));
}

TEST(light_colour, specular_and_desaturation_follow_the_console_values)
{
    const u32 saved_quality = g_render_settings.quality_level;
    g_render_settings.quality_level = 3;
    urender::r_specular = 2;
    EXPECT_EQ(urender::u_diffuse2s({0, 0, 0, 1}, false), 2) << "quality 3: whatever the colour";
    g_render_settings.quality_level = 1;
    EXPECT_FLOAT_EQ(urender::u_diffuse2s({1, 1, 1, 0.5f}, false), 2);
    // The second argument brings in the colour's fourth component: 2 * 0.5 = 1.
    EXPECT_FLOAT_EQ(urender::u_diffuse2s({1, 1, 1, 0.5f}, true), 1);
    urender::r_specular = 1;
    g_render_settings.quality_level = saved_quality;

    // Full desaturation replaces the three channels with one brightness, to which pure red
    // contributes 0.3; the fourth component is left alone until the power of 2.2 is switched on.
    urender::r_ldesaturate = 1;
    _vector c = {1, 0, 0, 0.5f};
    urender::desaturate(c);
    EXPECT_FLOAT_EQ(c.x, 0.3f);
    EXPECT_FLOAT_EQ(c.y, 0.3f);
    EXPECT_FLOAT_EQ(c.w, 0.5f);
    urender::r_lsrgb = 1;
    urender::desaturate(c);
    EXPECT_FLOAT_EQ(c.w, std::pow(0.5f, 2.2f)) << "the fourth component too";
    urender::r_lsrgb = 0;
    urender::r_ldesaturate = 0;
}

TEST(light_colour, final_colour_scales_by_the_game_scale_unless_told_not_to_and_tints_by_the_environment)
{
    rlight l;
    light_data d = placed(1, {0, 0, 0});
    d.color = {1, 0.5f, 0.25f, 1};
    l.commit_state(d);
    urender::r_game_light_scale = 2;
    EXPECT_FLOAT_EQ(l.final_color().y, 1);
    d.flags |= lf::no_game_scale | lf::env_tint;
    l.commit_state(d);
    urender::environment_state environment;
    // The tint per channel is ambient plus half the fog: 0.5 + 0.5 * 1 = 1 for red. Green has
    // neither, so its 0.5 is multiplied down to 0.
    environment.ambient[0] = 0.5f;
    environment.fog_color[0] = 1;
    urender::set_scene_environment(&environment);
    const _vector c = l.final_color();
    // The scene keeps a pointer to a local variable, so it is reset before that variable goes out
    // of scope.
    urender::set_scene_environment(nullptr);
    urender::r_game_light_scale = 1;
    EXPECT_FLOAT_EQ(c.x, 1.0f) << "ambient + half the fog";
    EXPECT_FLOAT_EQ(c.y, 0);
    EXPECT_FLOAT_EQ(c.w, 1);
}

} // namespace
