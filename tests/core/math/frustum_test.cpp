/*
 * Checks how a frustum gets its planes, tests spheres and boxes against them and clips polygons by
 * them, largely on a cube from -1 to 1 whose answers can be worked out by hand. Each plane has an
 * outward normal n and a distance d, and a point p lies outside where n * p + d is positive.
 * Planes come from a matrix, from points or from _add; _finalize must follow before overlap_sphere
 * takes new planes into account. The three-way tests take a mask with one bit per plane and leave
 * set the bits of the planes that are crossed. Clipping passes the polygon back and forth between
 * two buffers, one plane at a time.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/math/frustum.h"
#include "core/math/intersection.h"

namespace {

using polygon = frustum_base::polygon;

// Sets bits beyond the planes a frustum has, to show that the tests hand those bits back
// unchanged.
constexpr u32 all_bits = 0xFFFFFFFFu;
constexpr u32 cube_bits = 0x3F;

_matrix identity()
{
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

// Planes in bit order: x < -1, x > 1, y > 1, y < -1, z > 1, z < -1.
frustum cube()
{
    frustum f;
    // With the identity matrix w is 1, so the limits -w and w become -1 and 1 on all three axes, z
    // included.
    f.do_construct_from_matrix44(identity(), 63);
    f._finalize();
    return f;
}

// In row-vector order: a point goes through a first and then through b.
_matrix multiply(const _matrix& a, const _matrix& b)
{
    auto row = [&](const _vector& r) {
        return _vector{r.x * b.i.x + r.y * b.j.x + r.z * b.k.x + r.w * b.c.x,
                       r.x * b.i.y + r.y * b.j.y + r.z * b.k.y + r.w * b.c.y,
                       r.x * b.i.z + r.y * b.j.z + r.z * b.k.z + r.w * b.c.z,
                       r.x * b.i.w + r.y * b.j.w + r.z * b.k.w + r.w * b.c.w};
    };
    return {row(a.i), row(a.j), row(a.k), row(a.c)};
}

// A view moved to (1, 2, 3) and a perspective projection (row vectors).
_matrix view_projection()
{
    // The projection sends z = n to 0 and z = f to w, while the frustum bounds z at -w and w. Its
    // near side therefore lies at about 0.25 from the eye, in front of n = 0.5.
    const float n = 0.5f, f = 50.0f, t = std::tan(0.6f), aspect = 1.5f;
    _matrix view = identity();
    view.c = {-1, -2, -3, 1};
    _matrix projection = {{1 / (t * aspect), 0, 0, 0},
                          {0, 1 / t, 0, 0},
                          {0, 0, f / (f - n), 1},
                          {0, 0, -n * f / (f - n), 0}};
    return multiply(view, projection);
}

frustum_base::fplane make_fplane(float nx, float ny, float nz, float d)
{
    frustum_base::fplane p;
    p.plane = {{nx, ny, nz}, d};
    // Real corner codes run from 0 to 7, so a code that was not worked out from the normal stands
    // out.
    p.code = 99;
    return p;
}

_aabb3 box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {{x0, y0, z0, 0}, {x1, y1, z1, 0}};
}

// An oriented box with the axes of the world, as the aabb tests see it.
_matrix obb_of(const _aabb3& b)
{
    // The first three rows are the box's axes scaled by its half sizes, and the last is its
    // centre. A box from 0.5 to 1.5 in x gets 0.5 in the first row and 1 in the last.
    return {{(b.max.x - b.min.x) / 2, 0, 0, 0},
            {0, (b.max.y - b.min.y) / 2, 0, 0},
            {0, 0, (b.max.z - b.min.z) / 2, 0},
            {(b.max.x + b.min.x) / 2, (b.max.y + b.min.y) / 2, (b.max.z + b.min.z) / 2, 1}};
}

void expect_plane(const frustum_base::fplane& p, const _plane& expected, u32 code)
{
    EXPECT_NEAR(p.plane.n.x, expected.n.x, 1e-6f);
    EXPECT_NEAR(p.plane.n.y, expected.n.y, 1e-6f);
    EXPECT_NEAR(p.plane.n.z, expected.n.z, 1e-6f);
    EXPECT_NEAR(p.plane.d, expected.d, 1e-6f);
    EXPECT_EQ(p.code, code);
}

void fill(polygon& poly, std::initializer_list<_vector> points)
{
    poly.clear();
    // push_back returns false when a point does not fit, so a polygon too large for the buffer
    // shows up here and not as a wrong clip result.
    for (const _vector& p : points)
        EXPECT_TRUE(poly.push_back(p));
}

// A regular 48-gon of radius 2 in the plane z = 0, starting at angle offset.
void circle(polygon& poly, double offset)
{
    poly.clear();
    // 48 points fill the polygon completely; neighbours are 7.5 degrees apart.
    for (int k = 0; k < 48; ++k) {
        double a = offset + 2 * std::numbers::pi * k / 48;
        EXPECT_TRUE(poly.push_back({float(2 * std::cos(a)), float(2 * std::sin(a)), 0, 1}));
    }
}

bool contains(const polygon& poly, const _vector& p)
{
    // Ignores order and w, so callers need not know at which vertex a clipped polygon starts.
    for (const _vector& q : poly) {
        if (std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f && std::fabs(q.z - p.z) < 1e-5f)
            return true;
    }
    return false;
}

} // namespace

TEST(frustum_matrix, identity_gives_the_unit_cube_in_bit_order)
{
    frustum f = cube();
    ASSERT_EQ(f.count, 6);
    // The code has bit 4 for x, 2 for y and 1 for z, set where the normal's part is not positive.
    // So (-1, 0, 0) gives 7, and (1, 0, 0) gives 2 + 1 = 3.
    expect_plane(f.planes[0], {{-1, 0, 0}, -1}, 7);
    expect_plane(f.planes[1], {{1, 0, 0}, -1}, 3);
    expect_plane(f.planes[2], {{0, 1, 0}, -1}, 5);
    expect_plane(f.planes[3], {{0, -1, 0}, -1}, 7);
    expect_plane(f.planes[4], {{0, 0, 1}, -1}, 6);
    expect_plane(f.planes[5], {{0, 0, -1}, -1}, 7);
}

TEST(frustum_matrix, mask_selects_planes)
{
    struct {
        u32 mask;
        u16 count;
    } cases[] = {{0, 0}, {16, 1}, {31, 5}, {63, 6}, {0xC0, 0}, {0x21, 2}};
    // 0x21 picks bits 0 and 5; 0xC0 has only bits that stand for no plane.
    for (auto& c : cases) {
        frustum f;
        f._add(make_fplane(1, 0, 0, 0));  // cleared by the construction
        f.do_construct_from_matrix44(identity(), c.mask);
        EXPECT_EQ(f.count, c.count) << c.mask;
    }
    frustum far_only;
    far_only.do_construct_from_matrix44(identity(), 16);
    // Chosen planes are packed without gaps: bit 4 alone ends up at index 0, so an index matches
    // its mask bit only when all lower bits are set too.
    expect_plane(far_only.planes[0], {{0, 0, 1}, -1}, 6);
}

TEST(frustum_matrix, planes_agree_with_clip_space)
{
    const _matrix m = view_projection();
    frustum f;
    f.do_construct_from_matrix44(m, 63);
    f._finalize();
    // The sphere tests compare distances with a radius, which works only if the normals have
    // length 1.
    for (u32 i = 0; i < f.count; ++i) {
        const _vec3<float>& n = f.planes[i].plane.n;
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-6f);
    }

    int tested = 0;
    for (float x = -30; x <= 30; x += 1.5f) {
        for (float y = -30; y <= 30; y += 1.5f) {
            for (float z = -10; z <= 60; z += 2.5f) {
                float cx = x * m.i.x + y * m.j.x + z * m.k.x + m.c.x;
                float cy = x * m.i.y + y * m.j.y + z * m.k.y + m.c.y;
                float cz = x * m.i.z + y * m.j.z + z * m.k.z + m.c.z;
                float cw = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
                // The point is inside when all six are at least 0, that is when x, y and z lie
                // between -w and w. They are listed in the order of the plane bits.
                float margins[6] = {cx + cw, cw - cx, cw - cy, cy + cw, cw - cz, cz + cw};
                bool outside = false, near_edge = false;
                for (float margin : margins) {
                    outside = outside || margin < 0;
                    near_edge = near_edge || std::fabs(margin) < 1e-3f;
                }
                // So close to a plane, rounding may put the point on either side of it in the two
                // calculations.
                if (near_edge)
                    continue;
                u32 mask = cube_bits;
                // A sphere of radius 0 is a point, so the answer is inside or outside and never
                // partial.
                overlap_t r = f.test_overlap_sphere({{x, y, z}, 0}, mask);
                ASSERT_EQ(r, outside ? overlap_outside : overlap_inside) << x << ' ' << y << ' ' << z;
                ASSERT_EQ(f.overlap_sphere({{x, y, z}, 0}), !outside);
                ++tested;
            }
        }
    }
    // Keeps the test from passing with nearly everything skipped; the grid has 41 * 41 * 29 =
    // 48749 points.
    EXPECT_GT(tested, 10000);
}

TEST(frustum_planes, corner_code_counts_zero_as_not_positive)
{
    struct {
        float nx, ny, nz;
        u32 code;
    } cases[] = {
        {1, 1, 1, 0},  {1, 1, -1, 1}, {1, -1, 1, 2}, {1, -1, -1, 3}, {-1, 1, 1, 4},
        {-1, 1, -1, 5}, {-1, -1, 1, 6}, {-1, -1, -1, 7}, {0, 0, 0, 7}, {0, 1, 0, 5},
    };
    for (auto& c : cases) {
        frustum_base::fplane p = make_fplane(c.nx, c.ny, c.nz, 0);
        p.cache();
        EXPECT_EQ(p.code, c.code);
    }
}

TEST(frustum_planes, remap_picks_farthest_and_nearest_corners)
{
    const _aabb3 b = box(-1, -2, -3, 4, 5, 6);
    float f[8];
    // Lays the box out as eight floats: the minimum at 0 to 2 and the maximum at 4 to 6, with the
    // unused fourth members at 3 and 7. The remap table holds indices into this layout.
    std::memcpy(f, &b, sizeof f);
    for (u32 code = 0; code < 8; ++code) {
        // Builds a normal whose signs match the code, bit by bit.
        _vec3<float> n = {code & 4 ? -1.0f : 1.0f, code & 2 ? -1.0f : 1.0f, code & 1 ? -1.0f : 1.0f};
        float best = -FLT_MAX, worst = FLT_MAX;
        for (u32 corner = 0; corner < 8; ++corner) {
            _vec3<float> p = {corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                              corner & 4 ? b.max.z : b.min.z};
            float d = n.x * p.x + n.y * p.y + n.z * p.z;
            best = std::fmax(best, d);
            worst = std::fmin(worst, d);
        }
        const u32* r = frustum_aabb_remap[code];
        // The first three entries choose the corner farthest along the normal and the last three
        // the nearest. For code 0 these are 4 + 5 + 6 = 15 and -1 - 2 - 3 = -6. The values are
        // small whole numbers, so exact comparison works.
        EXPECT_EQ(n.x * f[r[0]] + n.y * f[r[1]] + n.z * f[r[2]], best) << code;
        EXPECT_EQ(n.x * f[r[3]] + n.y * f[r[4]] + n.z * f[r[5]], worst) << code;
    }
}

TEST(frustum_add, overflow_rules_differ_by_form)
{
    frustum_base f;
    // Fills the frustum to its limit of 12; each plane gets its own d, so it is visible later
    // which one was replaced.
    for (int i = 0; i < 12; ++i)
        f._add(make_fplane(1, 0, 0, float(-i)));
    ASSERT_EQ(f.count, 12);

    f._add(make_fplane(0, 1, 0, -100));  // dropped
    EXPECT_EQ(f.count, 12);
    EXPECT_EQ(f.planes[11].plane.d, -11.0f);

    f._add(_plane{{0, -1, 0}, -200});  // replaces the twelfth
    EXPECT_EQ(f.count, 12);
    expect_plane(f.planes[11], {{0, -1, 0}, -200}, 7);

    // The form with three points also replaces the last plane when full: all three lie at z = 5,
    // which gives the normal (0, 0, 1) and d = -5. The eleventh plane must stay as it was.
    f._add(_vec3<float>{0, 0, 5}, _vec3<float>{1, 0, 5}, _vec3<float>{0, 1, 5});
    EXPECT_EQ(f.count, 12);
    expect_plane(f.planes[11], {{0, 0, 1}, -5}, 6);
    EXPECT_EQ(f.planes[10].plane.d, -10.0f);
}

TEST(frustum_add, three_points_give_a_unit_normal_through_the_first_point)
{
    frustum_base f;
    f._add(_vector{3, 0, 0, 1}, _vector{3, 7, 0, 1}, _vector{3, 0, 2, 1});
    // (a - b) x (a - c) = (0, -7, 0) x (0, 0, -2) = (14, 0, 0).
    expect_plane(f.planes[0], {{1, 0, 0}, -3}, 3);

    f._add(_vec3<float>{1, 2, 3}, _vec3<float>{4, -1, 0}, _vec3<float>{2, 5, -7});
    const _plane& p = f.planes[1].plane;
    EXPECT_NEAR(p.n.x * p.n.x + p.n.y * p.n.y + p.n.z * p.n.z, 1.0f, 1e-6f);
    // The points span no axis-aligned plane, so a wrong sign or order in the cross product would
    // leave at least one of them off the plane.
    for (const _vec3<float>& v : {_vec3<float>{1, 2, 3}, _vec3<float>{4, -1, 0}, _vec3<float>{2, 5, -7}})
        EXPECT_NEAR(frustum_base::distance(p, v), 0.0f, 1e-5f);
}

TEST(frustum_add, points_on_one_line_give_a_plane_that_culls_nothing)
{
    frustum f;
    const _vec3<float> a = {1, 1, 1}, b = {2, 2, 2}, c = {3, 3, 3};
    f._add(a, b, a);  // a repeated polygon vertex
    f._add(a, b, c);  // eye in line with the edge
    f._finalize();
    ASSERT_EQ(f.count, 2);

    u32 mask = 0x3;
    // A sphere this large would straddle an ordinary plane near the origin. The cleared mask shows
    // that neither of these planes counts as crossed.
    EXPECT_EQ(f.test_overlap_sphere({{100, -50, 7}, 1000}, mask), overlap_inside);
    EXPECT_EQ(mask, 0u);
    mask = 0x3;
    EXPECT_EQ(f.test_overlap_aabb(box(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f), mask), overlap_inside);
    EXPECT_TRUE(f.overlap_sphere({{-9, 9, 9}, 0}));

    polygon poly, scratch;
    fill(poly, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->size(), 3u);
}

TEST(frustum_points, polygon_winding_decides_the_inside)
{
    const _vector eye = {0, 0, 0, 1};
    // A square portal at z = 2, counter-clockwise seen from the eye.
    const _vector portal[4] = {{-1, 1, 2, 1}, {1, 1, 2, 1}, {1, -1, 2, 1}, {-1, -1, 2, 1}};
    const _vector reversed[4] = {portal[3], portal[2], portal[1], portal[0]};

    frustum f;
    // Each edge together with the eye spans one plane. The eye is the origin here, hence d = 0 for
    // all four.
    f.do_construct_from_points(portal, 4, eye);
    f._finalize();
    ASSERT_EQ(f.count, 4);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(f.planes[i].plane.d, 0.0f, 1e-6f);  // through the eye
    // Lies beyond the portal at z = 2: the four side planes do not close the frustum off in depth.
    EXPECT_TRUE(f.overlap_sphere({{0.1f, -0.2f, 5}, 0}));
    EXPECT_FALSE(f.overlap_sphere({{0, 3, 2}, 0.5f}));
    EXPECT_FALSE(f.overlap_sphere({{-3, 0, 2}, 0.5f}));

    // The reverse order turns all four normals round, so the point that was inside is now outside.
    f.do_construct_from_points(reversed, 4, eye);
    f._finalize();
    EXPECT_FALSE(f.overlap_sphere({{0.1f, -0.2f, 5}, 0}));

    // With no points the planes of the previous construction are still cleared.
    f.do_construct_from_points(portal, 0, eye);
    EXPECT_EQ(f.count, 0);
}

TEST(frustum_tests, sphere_against_the_cube)
{
    // For each plane asked, a distance above r means outside, one strictly between -r and r means
    // crossed, and the rest is inside. At (0.8, 0.9, 0) with radius 0.5 the distances to the
    // planes x > 1 and y > 1 are -0.2 and -0.1, so bits 1 and 2 stay set: 0x06. An outside result
    // clears the mask.
    struct {
        _sphere s;
        u32 mask_in;
        overlap_t result;
        u32 mask_out;
    } cases[] = {
        {{{0, 0, 0}, 0.5f}, cube_bits, overlap_inside, 0},
        {{{2, 0, 0}, 1}, cube_bits, overlap_inside, 0},  // touching from outside counts as inside
        {{{1, 0, 0}, 0.5f}, cube_bits, overlap_partial, 0x02},
        {{{0.8f, 0.9f, 0}, 0.5f}, cube_bits, overlap_partial, 0x06},
        {{{3, 0, 0}, 1}, cube_bits, overlap_outside, 0},
        {{{0, 0, 0}, 5}, cube_bits, overlap_partial, cube_bits},
        {{{3, 0, 0}, 1}, 0x3D, overlap_inside, 0},  // the plane it is outside is not asked
        {{{0, 0, 0}, 0.5f}, all_bits, overlap_inside, ~cube_bits},
        {{{1, 0, 0}, 0.5f}, all_bits, overlap_partial, ~cube_bits | 0x02},
    };
    const frustum f = cube();
    for (auto& c : cases) {
        u32 mask = c.mask_in;
        EXPECT_EQ(f.test_overlap_sphere(c.s, mask), c.result) << c.s.c.x << ' ' << c.s.r;
        EXPECT_EQ(mask, c.mask_out) << c.s.c.x << ' ' << c.s.r;
    }
}

TEST(frustum_tests, box_against_the_cube)
{
    // Two corners per plane decide: if the nearest along the normal has a distance above 0 the box
    // is outside, otherwise it is crossed if the farthest has. For x from 0.5 to 1.5 against x > 1
    // these are -0.5 and 0.5, so bit 1 stays.
    struct {
        _aabb3 b;
        overlap_t result;
        u32 mask_out;
    } cases[] = {
        {box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), overlap_inside, 0},
        {box(0, 0, 0, 1, 1, 1), overlap_inside, 0},  // far corner on the plane
        {box(0.5f, -0.5f, -0.5f, 1.5f, 0.5f, 0.5f), overlap_partial, 0x02},
        {box(1, 0, 0, 2, 0.5f, 0.5f), overlap_partial, 0x02},  // near corner on the plane
        {box(1.5f, 0, 0, 2, 0.5f, 0.5f), overlap_outside, 0},
        {box(-0.5f, -0.5f, -3, 0.5f, 0.5f, -2), overlap_outside, 0},
        {box(-5, -5, -5, 5, 5, 5), overlap_partial, cube_bits},
    };
    const frustum f = cube();
    for (auto& c : cases) {
        u32 mask = cube_bits;
        EXPECT_EQ(f.test_overlap_aabb(c.b, mask), c.result) << c.b.min.x << ' ' << c.b.max.x;
        EXPECT_EQ(mask, c.mask_out) << c.b.min.x << ' ' << c.b.max.x;

        // An oriented box with the world's axes answers the same.
        u32 obb_mask = cube_bits;
        EXPECT_EQ(f.test_overlap_obb(obb_of(c.b), obb_mask), c.result);
        EXPECT_EQ(obb_mask, c.mask_out);
    }
}

TEST(frustum_tests, sphere_decides_unless_it_straddles)
{
    const _aabb3 inside_box = box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    const _aabb3 straddling_box = box(0.5f, -0.5f, -0.5f, 1.5f, 0.5f, 0.5f);
    const _aabb3 outside_box = box(1.2f, -0.1f, -0.1f, 1.4f, 0.1f, 0.1f);
    // The sphere is asked first, and its answer stands when it is outside or wholly inside, even
    // if the box disagrees as in the first two rows. Only a crossing sphere passes the decision on
    // to the box. A caller's sphere must therefore enclose its box.
    struct {
        _aabb3 b;
        _sphere s;
        overlap_t result;
        u32 mask_out;
    } cases[] = {
        {inside_box, {{3, 0, 0}, 1}, overlap_outside, 0},
        {straddling_box, {{0, 0, 0}, 0.5f}, overlap_inside, 0},
        {outside_box, {{1, 0, 0}, 0.5f}, overlap_outside, 0},
        {inside_box, {{1, 0, 0}, 0.5f}, overlap_inside, 0},
        {straddling_box, {{1, 0, 0}, 0.5f}, overlap_partial, 0x02},
    };
    const frustum f = cube();
    for (auto& c : cases) {
        u32 mask = cube_bits;
        EXPECT_EQ(f.test_overlap_sphere_aabb(c.b, c.s, mask), c.result);
        EXPECT_EQ(mask, c.mask_out);

        u32 obb_mask = cube_bits;
        EXPECT_EQ(f.test_overlap_sphere_obb(obb_of(c.b), c.s, obb_mask), c.result);
        EXPECT_EQ(obb_mask, c.mask_out);
    }
}

TEST(frustum_tests, turned_box_uses_its_own_axes)
{
    // A cube of half size 0.5 turned 45 degrees about z reaches 0.707 along x.
    const float h = 0.5f * std::sqrt(0.5f);
    const frustum f = cube();
    // The turned cube must stay below x = 1 to be inside: 0.25 + 0.707 = 0.957 does, 0.5 + 0.707 =
    // 1.207 crosses, and 1.75 - 0.707 = 1.043 is wholly past it. With a reach of 0.5 the middle
    // case would end at 1.0 and count as inside.
    struct {
        float centre_x;
        overlap_t result;
    } cases[] = {{0.25f, overlap_inside}, {0.5f, overlap_partial}, {1.75f, overlap_outside}};
    for (auto& c : cases) {
        _matrix obb = {{h, h, 0, 0}, {-h, h, 0, 0}, {0, 0, 0.5f, 0}, {c.centre_x, 0, 0, 1}};
        u32 mask = cube_bits;
        EXPECT_EQ(f.test_overlap_obb(obb, mask), c.result) << c.centre_x;
    }
}

TEST(frustum_tests, no_planes_means_fully_inside_with_the_mask_unchanged)
{
    frustum f;
    f.do_construct_from_matrix44(identity(), 0);
    f._finalize();
    const _aabb3 b = box(-9, -9, -9, 9, 9, 9);
    const _sphere s = {{100, 0, 0}, 1};
    // One mask goes through all five calls: with no plane to clear a bit it must come out as it
    // went in, even when it starts at 0.
    for (u32 start : {all_bits, 0x5u, 0u}) {
        u32 mask = start;
        EXPECT_EQ(f.test_overlap_sphere(s, mask), overlap_inside);
        EXPECT_EQ(f.test_overlap_aabb(b, mask), overlap_inside);
        EXPECT_EQ(f.test_overlap_sphere_aabb(b, s, mask), overlap_inside);
        EXPECT_EQ(f.test_overlap_obb(obb_of(b), mask), overlap_inside);
        EXPECT_EQ(f.test_overlap_sphere_obb(obb_of(b), s, mask), overlap_inside);
        EXPECT_EQ(mask, start);
    }
    EXPECT_TRUE(f.overlap_sphere(s));
    EXPECT_TRUE(frustum().overlap_sphere(s));  // before any _finalize
}

TEST(frustum_quick_sphere, finalize_chooses_the_version_for_the_count)
{
    // Only the last of N planes excludes the sphere at x = 5, so a version
    // that tests one plane too few says true.
    const _sphere s = {{5, 0, 0}, 1};
    for (u32 n = 1; n <= 12; ++n) {
        frustum f;
        // Adds n - 1 planes at x = 100 that the sphere is well inside of; for n = 1 this adds
        // none, so the first _finalize runs on an empty frustum.
        for (u32 i = 0; i + 1 < n; ++i)
            f._add(_plane{{1, 0, 0}, -100});
        f._finalize();
        EXPECT_TRUE(f.overlap_sphere(s)) << n;
        f._add(_plane{{1, 0, 0}, 0});
        EXPECT_TRUE(f.overlap_sphere(s)) << n;  // not finalized yet
        f._finalize();
        EXPECT_FALSE(f.overlap_sphere(s)) << n;
        // A copy carries the chosen version with it and needs no _finalize of its own.
        const frustum copy = f;
        EXPECT_FALSE(copy.overlap_sphere(s)) << n;
    }
}

TEST(frustum_quick_sphere, touching_from_outside_still_overlaps)
{
    const frustum f = cube();
    // The centre is 1 away from the plane x > 1; a sphere is rejected only when that distance is
    // greater than its radius.
    EXPECT_TRUE(f.overlap_sphere({{2, 0, 0}, 1}));
    EXPECT_FALSE(f.overlap_sphere({{2, 0, 0}, 0.99f}));
    EXPECT_TRUE(f.template_overlap_sphere<1>({{0, 0, 5}, 1}));  // only x < -1 asked
    // The template argument is how many planes are tested, counted from the first. The fifth is z
    // > 1, which the centre exceeds by 4, more than the radius.
    EXPECT_FALSE(f.template_overlap_sphere<5>({{0, 0, 5}, 1}));
}

TEST(frustum_clip, polygon_outside_one_plane_fails_for_any_minimum)
{
    const frustum f = cube();
    // Nothing is left after the plane x > 1, and 0 points fall below each of these minimums, so
    // the result is null. A minimum of 0 gets the empty polygon itself.
    for (u32 min_points : {1u, 2u, 3u}) {
        polygon poly, scratch;
        fill(poly, {{2, 0, 0, 1}, {3, 0, 0, 1}, {2, 1, 0, 1}});
        EXPECT_EQ(f.clip_poly(poly, scratch, min_points), nullptr);
    }
    polygon poly, scratch;
    // Filled afresh for each call, because clipping writes into both buffers.
    fill(poly, {{2, 0, 0, 1}, {3, 0, 0, 1}, {2, 1, 0, 1}});
    polygon* out = f.clip_poly(poly, scratch, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->size(), 0u);
}

TEST(frustum_clip, square_is_cut_to_the_cube)
{
    polygon poly, scratch;
    fill(poly, {{-2, -2, 0, 1}, {2, -2, 0, 1}, {2, 2, 0, 1}, {-2, 2, 0, 1}});
    const frustum f = cube();
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, &poly);  // six planes: the buffers swapped an even number of times
    ASSERT_EQ(out->size(), 4u);
    for (const _vector& corner : {_vector{-1, -1, 0, 1}, _vector{1, -1, 0, 1}, _vector{1, 1, 0, 1},
                                  _vector{-1, 1, 0, 1}})
        EXPECT_TRUE(contains(*out, corner)) << corner.x << ' ' << corner.y;
}

TEST(frustum_clip, crossing_points_and_buffer_alternation)
{
    frustum_base f;
    f._add(_plane{{1, 0, 0}, -1});  // x > 1 is outside
    polygon poly, scratch;
    // The plane cuts off (2, 0, 0) and puts a crossing on each of its two edges, at (1, 0, 0) and
    // (1, 1, 0): 3 - 1 + 2 = 4 points. One plane means one swap, so the result is in scratch.
    fill(poly, {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}});
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_EQ(out, &scratch);
    ASSERT_EQ(out->size(), 4u);
    EXPECT_TRUE(contains(*out, {0, 0, 0, 1}));
    EXPECT_TRUE(contains(*out, {1, 0, 0, 1}));
    EXPECT_TRUE(contains(*out, {1, 1, 0, 1}));
    EXPECT_TRUE(contains(*out, {0, 2, 0, 1}));

    frustum_base none;
    // Without planes there is no swap, and the input buffer comes back as the result.
    EXPECT_EQ(none.clip_poly(poly, scratch, 3), &poly);
}

TEST(frustum_clip, point_on_the_plane_counts_as_outside)
{
    frustum_base f;
    f._add(_plane{{1, 0, 0}, -1});
    polygon poly, scratch;
    // Touching at one vertex: the vertex is not kept as such but comes
    // back as the crossing of each of its two edges.
    fill(poly, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}});
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->size(), 4u);
    EXPECT_TRUE(contains(*out, {1, 0, 0, 1}));
    // The crossing on the first edge opens the result and the one on the closing edge ends it, so
    // the same point stands at index 0 and index 3.
    EXPECT_EQ((*out)[0].x, 1.0f);
    EXPECT_EQ((*out)[3].x, 1.0f);

    // A polygon lying in the plane is wholly outside.
    fill(poly, {{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}});
    EXPECT_EQ(f.clip_poly(poly, scratch, 1), nullptr);
}

TEST(frustum_clip, edges_shorter_than_a_millimetre_are_skipped)
{
    frustum_base f;
    // No vertex comes near x = 10, so a missing point can only be due to the short edge.
    f._add(_plane{{1, 0, 0}, -10});
    polygon poly, scratch;
    // The first edge is about 0.0007 long. Its starting vertex is dropped and its end stays, which
    // leaves four of the five points.
    fill(poly, {{0, 0, 0, 1}, {0.0005f, 0.0005f, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}});
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->size(), 4u);
    EXPECT_FALSE(contains(*out, {0, 0, 0, 1}));
}

TEST(frustum_clip, full_polygon_keeps_its_closing_edge)
{
    frustum_base f;
    f._add(_plane{{0, 1, 0}, -1});  // y > 1 is outside
    polygon poly, scratch;
    // Vertices 4 to 19 lie above y = 1; the last vertex and the closing
    // edge back to the first lie inside.
    circle(poly, std::numbers::pi / 48);
    // Copied before the call, because clipping may overwrite the buffer.
    const _vector last = poly[47];
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    // The vertices sit at 3.75 + 7.5 * k degrees, and y is above 1 between 30 and 150 degrees.
    // That removes 16 of the 48 and adds 2 crossings: 34.
    EXPECT_EQ(out->size(), 34u);
    EXPECT_TRUE(contains(*out, last));
    for (const _vector& p : *out)
        EXPECT_LE(p.y, 1.0f + 1e-5f);
}

TEST(frustum_clip, result_never_exceeds_48_points)
{
    frustum_base f;
    f._add(_plane{{1, 0, 0}, -1.99f});  // cuts off vertex 0 only: 47 + 2 crossings
    polygon poly, scratch;
    circle(poly, 0);
    polygon* out = f.clip_poly(poly, scratch, 3);
    ASSERT_NE(out, nullptr);
    // 49 points would be needed, one more than the buffer holds, so one is left out. The points
    // that remain must still respect the plane.
    EXPECT_EQ(out->size(), 48u);
    for (const _vector& p : *out)
        EXPECT_LE(p.x, 1.99f + 1e-5f);
}

TEST(intersection, infinity_constants)
{
    EXPECT_TRUE(std::isinf(intersection::flt_plus_inf));
    EXPECT_GT(intersection::flt_plus_inf, 0.0f);
    for (float v : {intersection::ps_cst_plus_inf.x, intersection::ps_cst_plus_inf.w,
                    intersection::v_plus_inf_1.x, intersection::v_plus_inf_1.z})
        EXPECT_EQ(v, intersection::flt_plus_inf);
    for (float v : {intersection::ps_cst_minus_inf.y, intersection::ps_cst_minus_inf.w,
                    intersection::v_minus_inf_1.x, intersection::v_minus_inf_1.z})
        EXPECT_EQ(v, -intersection::flt_plus_inf);
    // The v_ constants carry 1 in w, while the ps_cst ones hold infinity there, so the two kinds
    // are not interchangeable.
    EXPECT_EQ(intersection::v_plus_inf_1.w, 1.0f);
    EXPECT_EQ(intersection::v_minus_inf_1.w, 1.0f);
}
