// The far sun cascade: the slice's frustum corners, the orthographic fit
// with its caster volume, the trapezoidal warp (every caster the volume
// gathers lands on the map, a sun along the view axis keeps the fit) and
// the crop to the receivers and the first 20 m.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "uRender/backend/device/matrix4.h"
#include "uRender/front/frame_math.h"
#include "uRender/lights/sun_renderer.h"
#include "uRender/lights/sun_tsm.h"

namespace sun_tsm_cases {

using urender::tsm_view;

_vector through(const _matrix& m, const _vec3<float>& p)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + m.c.w};
}

_vec3<float> projected(const _matrix& m, const _vec3<float>& p)
{
    const _vector r = through(m, p);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

_vec3<float> normalized(const _vec3<float>& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

_vec3<float> along(const _vec3<float>& p, const _vec3<float>& d, float s)
{
    return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s};
}

// World to view of a camera at `eye` looking along `forward`, y up.
_matrix look(const _vec3<float>& eye, const _vec3<float>& forward)
{
    const _vec3<float> f = normalized(forward);
    const _vec3<float> r = normalized(cross({0, 1, 0}, f));
    const _vec3<float> u = cross(f, r);
    return {{r.x, u.x, f.x, 0}, {r.y, u.y, f.y, 0}, {r.z, u.z, f.z, 0}, {-dot(r, eye), -dot(u, eye), -dot(f, eye), 1}};
}

tsm_view camera(const _vec3<float>& eye, const _vec3<float>& forward, const _vec3<float>& sun, float far = 400)
{
    return {look(eye, forward), 60, 16.0f / 9, urender::r_sun_mid_range, far, sun, {0, 0, 0}};
}

bool on_map(const _vec3<float>& p, float slack = 1e-3f)
{
    return std::fabs(p.x) <= 1 + slack && std::fabs(p.y) <= 1 + slack && p.z >= -slack && p.z <= 1 + slack;
}

// A point of the camera's view at view depth z, from -1 to 1 across.
_vec3<float> in_view(const tsm_view& v, float x, float y, float z)
{
    const float t = std::tan(v.fov_degrees * 3.14159265f / 360);
    return projected(urender::inverse(v.view), {x * t * v.aspect * z, y * t * z, z});
}

const _aabb3 no_box = {{1, 1, 1, 0}, {-1, -1, -1, 0}};

struct scene {
    const char* name;
    _vec3<float> eye, forward, sun;
    float far_distance = 400;
};

const scene scenes[] = {
    {"low sun from the side", {0, 2, 0}, {0, 0, 1}, {1, -0.3f, 0.1f}},
    {"sun behind the camera", {10, 2, -5}, {0.3f, -0.1f, 1}, {0.2f, -0.5f, 0.8f}},
    {"sun ahead, looking down", {-3, 30, 4}, {1, -0.6f, 0.2f}, {-0.7f, -0.4f, 0.1f}},
    {"high sun", {0, 1.7f, 0}, {-1, 0, -0.2f}, {0.1f, -1, 0.05f}},
    {"vertical sun", {5, 1.7f, 5}, {0, 0, 1}, {0, -1, 0}},
    {"short view, sun across it", {0, 2, 0}, {0, 0, 1}, {1, -0.05f, 0}, 20},
};

TEST(frustum_corners, finds_the_eight_corners_of_a_perspective_on_their_planes)
{
    struct row {
        float fov, aspect, n, f;
    };
    for (const row& r : {row{60, 16.0f / 9, 16, 400}, row{90, 1, 2, 10000}, row{20, 0.5f, 50, 51}}) {
        const urender::frustum_corners fc(urender::perspective(r.fov, r.aspect, r.n, r.f));
        ASSERT_TRUE(fc.complete()) << r.fov;
        const float t = std::tan(r.fov * 3.14159265f / 360);
        for (u32 i = 0; i < 8; ++i) {
            const _vec3<float>& c = fc.corners[i];
            EXPECT_EQ(c.x > 0, (i & 4) != 0) << i;
            EXPECT_EQ(c.y < 0, (i & 2) != 0) << i;
            EXPECT_NEAR(std::fabs(c.x) / c.z, t * r.aspect, 1e-3f * t * r.aspect) << i;
            EXPECT_NEAR(std::fabs(c.y) / c.z, t, 1e-3f * t) << i;
            if (i & 1)
                EXPECT_NEAR(c.z, r.f, 1e-3f * r.f) << i;
            else
                EXPECT_LT(c.z, r.n) << i;
        }
    }
}

// A projection whose depth is w (no far plane) has planes that do not meet
// at the far corners: those are left unset and the set is incomplete.
TEST(frustum_corners, planes_that_do_not_meet_leave_their_corners_unset)
{
    _matrix no_far = urender::perspective(60, 1, 16, 400);
    no_far.k.z = 1;
    no_far.c.z = 0;
    const urender::frustum_corners fc(no_far);
    EXPECT_FALSE(fc.complete());
    EXPECT_EQ(fc.written, 0x55u);
    const urender::frustum_corners cleared;
    EXPECT_EQ(cleared.written, 0u);
    for (const _plane& p : cleared.planes)
        EXPECT_EQ(p.n.x * p.n.x + p.n.y * p.n.y + p.n.z * p.n.z + p.d * p.d, 0);
}

TEST(tsm_orthographic_fit, holds_the_slice_and_its_casters_toward_the_sun)
{
    for (const scene& s : scenes) {
        const tsm_view v = camera(s.eye, s.forward, s.sun);
        const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
        const _vec3<float> toward_sun = normalized({-s.sun.x, -s.sun.y, -s.sun.z});
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {v.near_distance, v.far_distance}) {
                    const _vec3<float> p = in_view(v, x, y, z);
                    EXPECT_TRUE(on_map(projected(fit.matrix, p))) << s.name;
                    // A caster as far toward the sun as the depth range reaches.
                    const _vec3<float> high = along(p, toward_sun, urender::r_sun_ortho_initial_offs - 1);
                    EXPECT_TRUE(on_map(projected(fit.matrix, high))) << s.name;
                }
        // The caster volume: the slice and anything toward the sun from it,
        // not what lies beyond the slice away from the sun or behind it.
        const _vec3<float> middle = in_view(v, 0.3f, -0.2f, 100);
        u32 mask = ~0u;
        EXPECT_EQ(fit.caster_volume.test_overlap_sphere({middle, 0.5f}, mask), overlap_inside) << s.name;
        mask = ~0u;
        EXPECT_EQ(fit.caster_volume.test_overlap_sphere({along(middle, toward_sun, 2000), 0.5f}, mask), overlap_inside)
            << s.name;
        mask = ~0u;
        const _vec3<float> beyond = along(in_view(v, 0, 0, 1000), toward_sun, -600);
        EXPECT_EQ(fit.caster_volume.test_overlap_sphere({beyond, 0.5f}, mask), overlap_outside) << s.name;
        // The depth range ends r_sun_ortho_initial_offs past the slice.
        EXPECT_LT(projected(fit.matrix, along(middle, toward_sun, 2000)).z, 0) << s.name;
    }
}

TEST(tsm_depth_bounds, spans_every_caster_corner_and_starts_inverted)
{
    const _matrix identity = urender::identity();
    const urender::tsm_depth none = urender::build_tsmprojection_matrix_caster_depth_bounds(identity, identity, {});
    EXPECT_EQ(none.least, 1e32f);
    EXPECT_EQ(none.greatest, -1e32f);
    const _aabb3 boxes[] = {{{0, 0, 5, 0}, {1, 1, 7, 0}}, {{-4, 2, -3, 0}, {-2, 3, 1, 0}}};
    // Depth along world x in the light space.
    const _matrix light = {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    const urender::tsm_depth d = urender::build_tsmprojection_matrix_caster_depth_bounds(light, identity, boxes);
    EXPECT_FLOAT_EQ(d.least, -4);
    EXPECT_FLOAT_EQ(d.greatest, 1);
}

// Boxes scattered over the slice and far toward the sun, kept when the
// caster volume holds them whole or in part, as the gathering keeps them.
struct gathered {
    std::vector<_aabb3> whole, partial;
};

gathered gather(const tsm_view& v, const urender::tsm_fit& fit, u32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    const _vec3<float> toward_sun = normalized({-v.sun_direction.x, -v.sun_direction.y, -v.sun_direction.z});
    gathered out;
    for (int i = 0; i < 600; ++i) {
        const float z = v.near_distance + (v.far_distance - v.near_distance) * unit(random);
        const _vec3<float> c = along(in_view(v, 2.4f * unit(random) - 1.2f, 2.4f * unit(random) - 1.2f, z), toward_sun,
                                     300 * unit(random));
        const float r = 0.2f + 4 * unit(random);
        const _aabb3 box = {{c.x - r, c.y - r, c.z - r, 0}, {c.x + r, c.y + r, c.z + r, 0}};
        u32 mask = ~0u;
        const overlap_t o = fit.caster_volume.test_overlap_aabb(box, mask);
        if (o == overlap_inside)
            out.whole.push_back(box);
        else if (o == overlap_partial)
            out.partial.push_back(box);
    }
    return out;
}

_vec3<float> corner_of(const _aabb3& b, u32 i)
{
    return {i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
}

// With "r_sun_tsm" on, every caster the volume holds lands on the map, and
// every corner of a caster it touches that lands on the map in x and y lands
// within its depth range too. False when the scene's fit was kept.
bool casters_land_on_the_map(const scene& s, float focus)
{
    const tsm_view v = camera(s.eye, s.forward, s.sun, s.far_distance);
    const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
    const gathered casters = gather(v, fit, 7);
    EXPECT_GT(casters.whole.size(), 50u) << s.name;
    std::vector<_aabb3> all = casters.whole;
    all.insert(all.end(), casters.partial.begin(), casters.partial.end());
    const _matrix m = urender::tsm_finish(v, fit.matrix, all, no_box, {true, false, focus});
    for (const _aabb3& box : casters.whole)
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_GT(through(m, corner_of(box, i)).w, 0) << s.name << " " << focus;
            EXPECT_TRUE(on_map(projected(m, corner_of(box, i)))) << s.name << " " << focus;
        }
    for (const _aabb3& box : casters.partial)
        for (u32 i = 0; i < 8; ++i) {
            const _vector p = through(m, corner_of(box, i));
            if (p.w > 0 && on_map({p.x / p.w, p.y / p.w, 0.5f})) {
                EXPECT_TRUE(on_map({p.x / p.w, p.y / p.w, p.z / p.w})) << s.name << " " << focus;
            }
        }
    return std::memcmp(&m, &fit.matrix, sizeof m) != 0;
}

// Every scene has its sun off the view axis, so every one is warped, at
// either end of the focus range too.
TEST(tsm_trapezoid, every_gathered_caster_projects_inside_the_map)
{
    for (float focus : {0.001f, 0.4f, 0.8f})
        for (const scene& s : scenes)
            EXPECT_TRUE(casters_land_on_the_map(s, focus)) << s.name << " " << focus;
}

// The warp gives the near part of the slice more of the map, the more so
// the smaller the focus fraction.
TEST(tsm_trapezoid, a_smaller_focus_gives_the_near_part_more_of_the_map)
{
    const tsm_view v = camera({0, 2, 0}, {0, 0, 1}, {1, -0.3f, 0.1f});
    const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
    const _vec3<float> near = in_view(v, 0, 0, v.near_distance + 10);
    const _vec3<float> far = in_view(v, 0, 0, v.far_distance - 10);
    auto share = [&](const _matrix& m) { return std::fabs(projected(m, near).x - projected(m, far).x) / 2; };
    const float ortho = share(fit.matrix);
    float last = ortho;
    for (float focus : {0.8f, 0.4f, 0.05f, 0.001f}) {
        const _matrix m = urender::tsm_finish(v, fit.matrix, {}, no_box, {true, false, focus});
        const float x_near = projected(m, near).x;
        const float x_far = projected(m, far).x;
        // The near end of the slice is at -1, the far end at 1.
        EXPECT_LT(x_near, x_far) << focus;
        const float near_part = (x_near + 1) / 2;
        EXPECT_GT(near_part, 0) << focus;
        EXPECT_LT(share(m), last + 1e-4f) << focus;
        last = share(m);
    }
}

TEST(tsm_trapezoid, a_sun_along_the_view_axis_keeps_the_orthographic_fit)
{
    struct row {
        const char* name;
        _vec3<float> sun;
        bool warped;
    };
    // The camera looks along +z.
    const row rows[] = {
        {"from behind", {0, 0, 1}, false},
        {"from ahead", {0, 0, -1}, false},
        {"5 degrees off", {0, -0.0875f, 1}, false},
        {"12 degrees off", {0, -0.2126f, 1}, true},
    };
    for (const row& r : rows) {
        const tsm_view v = camera({0, 2, 0}, {0, 0, 1}, r.sun);
        const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
        bool warped = !r.warped;
        const _matrix m = urender::tsm_finish(v, fit.matrix, {}, no_box, {true, false, 0.4f}, &warped);
        EXPECT_EQ(std::memcmp(&m, &fit.matrix, sizeof m) != 0, r.warped) << r.name;
        EXPECT_EQ(warped, r.warped) << r.name;
        EXPECT_EQ(urender::tsm_sun_off_view_axis(v), r.warped) << r.name;
    }
    // Switched off, nothing is warped.
    const tsm_view v = camera({0, 2, 0}, {0, 0, 1}, {1, -0.3f, 0.1f});
    const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
    const _matrix m = urender::tsm_finish(v, fit.matrix, {}, no_box, {false, false, 0.4f});
    EXPECT_EQ(std::memcmp(&m, &fit.matrix, sizeof m), 0);
}

// A slice whose corners cannot all be found keeps the fit rather than
// building a trapezoid from corners that were never set.
TEST(tsm_trapezoid, a_slice_with_unset_corners_keeps_the_orthographic_fit)
{
    const tsm_view v = camera({0, 2, 0}, {0, 0, 1}, {1, -0.3f, 0.1f});
    _matrix no_far = urender::tsm_slice_projection(v);
    no_far.k.z = 1;
    no_far.c.z = 0;
    const _matrix fit = urender::tsm_orthographic_fit(v).matrix;
    _matrix out = fit;
    EXPECT_FALSE(urender::tsm_trapezoid(v, no_far, {}, 0.4f, out));
    EXPECT_EQ(std::memcmp(&out, &fit, sizeof out), 0);
    EXPECT_TRUE(urender::tsm_trapezoid(v, urender::tsm_slice_projection(v), {}, 0.4f, out));
}

// Receivers the analysis saw in the far range, as a box in the fit's space.
_aabb3 analysis_box(const _matrix& fit, const std::vector<_vec3<float>>& receivers)
{
    _aabb3 b = {{1e9f, 1e9f, 1e9f, 0}, {-1e9f, -1e9f, -1e9f, 0}};
    for (const _vec3<float>& r : receivers) {
        const _vec3<float> p = projected(fit, r);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z), 0};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z), 0};
    }
    return b;
}

// The crop keeps the first 20 m of the slice and the analysed receivers
// on the map, also through the trapezoid, and gives them the whole map.
TEST(tsm_focus_crop, keeps_the_first_20_metres_and_the_receivers)
{
    for (const scene& s : scenes) {
        const tsm_view v = camera(s.eye, s.forward, s.sun);
        const urender::tsm_fit fit = urender::tsm_orthographic_fit(v);
        std::vector<_vec3<float>> first;
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {v.near_distance, v.near_distance + 20})
                    first.push_back(in_view(v, x, y, z));
        const std::vector<_vec3<float>> receivers = {in_view(v, -0.2f, -0.9f, 60), in_view(v, 0.5f, -0.5f, 150),
                                                     in_view(v, 0.9f, -0.3f, 390)};
        for (bool trapezoid : {false, true})
            for (bool with_receivers : {false, true}) {
                const _aabb3 box = with_receivers ? analysis_box(fit.matrix, receivers) : no_box;
                const _matrix m = urender::tsm_finish(v, fit.matrix, {}, box, {trapezoid, true, 0.4f});
                float lo_x = 1, hi_x = -1;
                for (const _vec3<float>& p : first) {
                    const _vec3<float> q = projected(m, p);
                    EXPECT_TRUE(on_map(q)) << s.name << " " << trapezoid << with_receivers;
                    lo_x = std::min(lo_x, q.x);
                    hi_x = std::max(hi_x, q.x);
                }
                if (with_receivers)
                    for (const _vec3<float>& r : receivers)
                        EXPECT_TRUE(on_map(projected(m, r))) << s.name << " " << trapezoid;
                else
                    EXPECT_TRUE(lo_x < -0.99f && hi_x > 0.99f) << s.name << " " << trapezoid;
            }
    }
}

} // namespace sun_tsm_cases
