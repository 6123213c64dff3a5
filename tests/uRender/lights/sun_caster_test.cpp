// The sun's caster volume and clipper: the planes of a slice swept toward
// the sun, and the projected bounds of the parts of boxes inside planes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "support/box_expect.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/lights/sun_caster_volume.h"
#include "uRender/lights/sun_clipper.h"
#include "uRender/lights/sun_tsm.h"

namespace {

using urender::dumb_convex_volume;

// The far cascade's clip cube (depth 0 to 1) and its six faces.
const auto& cube_corners = urender::sun_clip_corners;
const auto& cube_faces = urender::sun_clip_faces;

void fill_cube(dumb_convex_volume& volume, bool reversed = false)
{
    for (const _vector& p : cube_corners)
        ASSERT_TRUE(volume.points.push_back(p));
    for (const auto& face : cube_faces) {
        dumb_convex_volume::_poly poly;
        for (u32 i = 0; i < 4; ++i)
            ASSERT_TRUE(poly.indices.push_back(face[reversed ? 3 - i : i]));
        ASSERT_TRUE(volume.polygons.push_back(std::move(poly)));
    }
}

r_vector<_plane> caster_planes(const _vector& direction, bool reversed = false)
{
    dumb_convex_volume volume;
    fill_cube(volume, reversed);
    r_vector<_plane> planes;
    volume.compute_caster_model(planes, direction);
    return planes;
}

float side_of(const _plane& p, const _vec3<float>& v) { return p.n.x * v.x + p.n.y * v.y + p.n.z * v.z + p.d; }

bool inside(const r_vector<_plane>& planes, const _vec3<float>& v)
{
    for (const _plane& p : planes)
        if (side_of(p, v) > 1e-4f)
            return false;
    return true;
}

TEST(dumb_convex_volume, box_lit_along_an_axis_keeps_its_far_face_and_four_silhouette_planes)
{
    const r_vector<_plane> planes = caster_planes({0, -1, 0, 0});
    ASSERT_EQ(planes.size(), 5u);
    // The face turned away from the sun (bottom) first, then four planes
    // parallel to the light.
    EXPECT_NEAR(planes[0].n.y, -1, 1e-6f);
    EXPECT_NEAR(planes[0].d, -1, 1e-6f);
    for (u32 i = 1; i < 5; ++i)
        EXPECT_NEAR(planes[i].n.y, 0, 1e-6f) << i;
    EXPECT_TRUE(inside(planes, {0, 500, 0.5f}));
    EXPECT_FALSE(inside(planes, {0, -1.5f, 0.5f}));
    EXPECT_FALSE(inside(planes, {1.5f, 0, 0.5f}));
    EXPECT_FALSE(inside(planes, {0, 500, 1.5f}));
}

TEST(dumb_convex_volume, edges_between_sun_facing_polygons_give_no_plane)
{
    dumb_convex_volume volume;
    fill_cube(volume);
    r_vector<_plane> planes;
    volume.compute_caster_model(planes, {0, -1, 0, 0});
    int silhouette = 0, both_facing_sun = 0;
    for (const dumb_convex_volume::edge& e : volume.edges) {
        silhouette += e.counter == 0;
        both_facing_sun += e.counter == -2;
    }
    EXPECT_EQ(volume.edges.size(), 12u);
    EXPECT_EQ(silhouette, 4);
    EXPECT_EQ(both_facing_sun, 8);
}

// Any sun, either winding: the slice is inside, the volume runs on without
// end toward the sun and stops at the slice away from it.
TEST(dumb_convex_volume, oblique_sun_sweeps_the_slice_toward_the_sun)
{
    const _vector suns[] = {{0.3f, -0.8f, 0.52f, 0}, {-0.6f, -0.2f, -0.77f, 0}, {0.1f, 0.9f, 0.42f, 0}};
    for (const _vector& d : suns) {
        for (bool reversed : {false, true}) {
            const r_vector<_plane> planes = caster_planes(d, reversed);
            ASSERT_GE(planes.size(), 5u);
            for (const _vector& c : cube_corners)
                EXPECT_TRUE(inside(planes, {c.x, c.y, c.z}));
            EXPECT_TRUE(inside(planes, {-1000 * d.x, -1000 * d.y, 0.5f - 1000 * d.z}));
            EXPECT_FALSE(inside(planes, {3 * d.x, 3 * d.y, 0.5f + 3 * d.z}));
            for (const _plane& p : planes)
                EXPECT_NEAR(p.n.x * p.n.x + p.n.y * p.n.y + p.n.z * p.n.z, 1, 1e-5f);
        }
    }
}

TEST(dumb_convex_volume, planes_are_appended_after_those_already_listed)
{
    dumb_convex_volume volume;
    fill_cube(volume);
    r_vector<_plane> planes;
    ASSERT_TRUE(planes.push_back({{0, 0, 1}, -7}));
    volume.compute_caster_model(planes, {0, 0, 1, 0});
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_EQ(planes[0].d, -7);
}

// ---- sun_clipper ----

// The planes of the box [-1, 1]^3 as a clipper.
urender::sun_clipper unit_clipper()
{
    urender::sun_clipper clipper;
    const _plane planes[6] = {{{1, 0, 0}, -1}, {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                              {{0, -1, 0}, -1}, {{0, 0, 1}, -1}, {{0, 0, -1}, -1}};
    for (const _plane& p : planes)
        clipper._add(p);
    clipper._finalize();
    return clipper;
}

_aabb3 empty_bounds() { return {{1e30f, 1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f, -1e30f}}; }

// x doubled, y kept, z halved: an affine map into the bounds' space.
_matrix scale_map() { return {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0, 1}}; }

TEST(sun_clipper, box_inside_adds_its_projected_corners)
{
    _aabb3 bounds = empty_bounds();
    unit_clipper().clipped_aabb(bounds, {{-0.5f, 0, 0.2f, 0}, {0.5f, 0.5f, 0.4f, 0}}, scale_map());
    expect_box(bounds, {-1, 0, 0.1f}, {1, 0.5f, 0.2f});
    EXPECT_EQ(bounds.min.w, 1);
    EXPECT_EQ(bounds.max.w, 1);
}

TEST(sun_clipper, box_crossing_adds_only_its_part_inside)
{
    _aabb3 bounds = empty_bounds();
    unit_clipper().clipped_aabb(bounds, {{0.5f, -3, -0.5f, 0}, {4, 0.25f, 0.5f, 0}}, scale_map());
    expect_box(bounds, {1, -1, -0.25f}, {2, 0.25f, 0.25f});
}

TEST(sun_clipper, box_outside_adds_nothing)
{
    _aabb3 bounds = empty_bounds();
    unit_clipper().clipped_aabb(bounds, {{2, 2, 2, 0}, {3, 3, 3, 0}}, scale_map());
    EXPECT_EQ(bounds.min.x, 1e30f);
    EXPECT_EQ(bounds.max.x, -1e30f);
}

TEST(sun_clipper, the_projection_is_divided_by_w)
{
    // w = z + 1: the corner (1, 1, 1) lands at x = 0.5.
    const _matrix perspective_like = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    _aabb3 bounds = empty_bounds();
    unit_clipper().clipped_aabb(bounds, {{0, 0, 0, 0}, {1, 1, 1, 0}}, perspective_like);
    EXPECT_NEAR(bounds.max.x, 1, 1e-6f);
    EXPECT_NEAR(bounds.min.z, 0, 1e-6f);
    EXPECT_NEAR(bounds.max.z, 0.5f, 1e-6f);
}

// A model-space box is placed before it is clipped: the box [0, 1]^3 moved
// by 5 along x is outside, and turned a quarter about z it lies at x -1..0.
TEST(sun_clipper, model_space_boxes_are_clipped_where_they_stand_in_the_world)
{
    const urender::sun_clipper clipper = unit_clipper();
    const _aabb3 model_box = {{0, 0, 0, 0}, {1, 1, 1, 0}};
    _aabb3 bounds = empty_bounds();
    const _matrix moved = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    clipper.clipped_aabb(bounds, model_box, moved, urender::identity());
    EXPECT_EQ(bounds.max.x, -1e30f);

    const _matrix turned = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0.5f, 1}};
    clipper.clipped_aabb(bounds, model_box, turned, urender::identity());
    expect_box(bounds, {-1, 0, 0.5f}, {0, 1, 1});
}

// The clipping as first described, point by point: each of the 56 ordered
// segments clipped by moving its ends onto the planes, the survivors'
// ends projected.
_aabb3 clipped_by_segments(const urender::sun_clipper& clipper, const _aabb3& box, const _matrix& m)
{
    _aabb3 bounds = empty_bounds();
    _vec3<float> corner[8];
    for (u32 i = 0; i < 8; ++i)
        corner[i] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
    for (u32 a = 0; a < 8; ++a) {
        for (u32 b = 0; b < 8; ++b) {
            if (a == b)
                continue;
            _vec3<float> p = corner[a], q = corner[b];
            bool kept = true;
            for (u32 k = 0; k < clipper.count && kept; ++k) {
                const float dp = side_of(clipper.planes[k].plane, p), dq = side_of(clipper.planes[k].plane, q);
                if (dp > 0 && dq > 0)
                    kept = false;
                else if (dp > 0 || dq > 0) {
                    const float t = dp / (dp - dq);
                    const _vec3<float> on = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
                    (dp > 0 ? p : q) = on;
                }
            }
            if (!kept)
                continue;
            for (const _vec3<float>& v : {p, q}) {
                const float w = v.x * m.i.w + v.y * m.j.w + v.z * m.k.w + m.c.w;
                const float x = (v.x * m.i.x + v.y * m.j.x + v.z * m.k.x + m.c.x) / w;
                const float y = (v.x * m.i.y + v.y * m.j.y + v.z * m.k.y + m.c.y) / w;
                const float z = (v.x * m.i.z + v.y * m.j.z + v.z * m.k.z + m.c.z) / w;
                bounds.min = {std::min(bounds.min.x, x), std::min(bounds.min.y, y), std::min(bounds.min.z, z), 1};
                bounds.max = {std::max(bounds.max.x, x), std::max(bounds.max.y, y), std::max(bounds.max.z, z), 1};
            }
        }
    }
    return bounds;
}

// Boxes anywhere around a clipper with a slanted plane: the same bounds as
// the segments clipped one by one.
TEST(sun_clipper, bounds_match_the_56_segments_clipped_one_by_one)
{
    urender::sun_clipper clipper = unit_clipper();
    clipper._add(_plane{{0.6f, 0.8f, 0}, -0.5f});
    clipper._finalize();
    const _matrix m = {{2, 0.5f, 0, 0}, {0, 1, 0.25f, 0}, {0.1f, 0, 0.5f, 0.1f}, {0.3f, 0, 0, 1.5f}};
    std::mt19937 random(61);
    std::uniform_real_distribution<float> place(-2.5f, 2.5f), size(0.1f, 2.5f);
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        const _vec3<float> lo = {place(random), place(random), place(random)};
        const _aabb3 box = {{lo.x, lo.y, lo.z, 0}, {lo.x + size(random), lo.y + size(random), lo.z + size(random), 0}};
        _aabb3 bounds = empty_bounds();
        clipper.clipped_aabb(bounds, box, m);
        const _aabb3 expected = clipped_by_segments(clipper, box, m);
        if (expected.min.x > expected.max.x) {
            EXPECT_EQ(bounds.min.x, 1e30f) << i;
            continue;
        }
        ++checked;
        expect_box(bounds, {expected.min.x, expected.min.y, expected.min.z},
                   {expected.max.x, expected.max.y, expected.max.z});
    }
    EXPECT_GT(checked, 40);
}

} // namespace
