// Frustum construction, culling tests and polygon clipping.

#include "core/math/frustum.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/log/debug.h"
#include "core/math/quat_math.h"

namespace {

using fplane = frustum_base::fplane;
using polygon = frustum_base::polygon;

// How a plane sees an object.
enum side_t { side_outside, side_inside, side_straddling };

// Edges shorter than this in every axis are skipped when clipping: their
// crossing point would be noise.
constexpr float clip_edge_epsilon = 0.001f;

_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

_vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const _vec3<float>& a, const _vec3<float>& b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

// The clip-space inequality of each mask bit: plane = c[column] - c3 when
// positive (outside where coordinate > w), else -(c3 + c[column]) (outside
// where coordinate < -w).
struct clip_plane_rule {
    u32 column;
    bool positive;
};

constexpr clip_plane_rule matrix_planes[6] = {
    {0, false}, {0, true}, {1, true}, {1, false}, {2, true}, {2, false},
};

_plane matrix_plane(const _vector columns[4], const clip_plane_rule& rule)
{
    const _vector& a = columns[rule.column];
    const _vector& w = columns[3];
    _vector v = rule.positive ? _vector{a.x - w.x, a.y - w.y, a.z - w.z, a.w - w.w}
                              : _vector{-(w.x + a.x), -(w.y + a.y), -(w.z + a.z), -(w.w + a.w)};
    float length = std::sqrt(dot(xyz(v), xyz(v)));
    // A zero normal is a plane the matrix makes independent of position:
    // (0, 0, 0, d) already says exactly what is outside, so it stays as is.
    if (length > 0.0f)
        v = {v.x / length, v.y / length, v.z / length, v.w / length};
    return {{v.x, v.y, v.z}, v.w};
}

// A box read as eight floats: minimum x, y, z, w, then maximum x, y, z, w.
struct box_floats {
    float f[8];

    explicit box_floats(const _aabb3& box) { std::memcpy(f, &box, sizeof f); }

    _vec3<float> corner(const u32* index) const { return {f[index[0]], f[index[1]], f[index[2]]}; }
};
static_assert(sizeof(_aabb3) == sizeof(box_floats::f), "the corner table reads the box as eight floats");

side_t sphere_side(const _plane& p, const _sphere& s)
{
    float d = frustum_base::distance(p, s.c);
    if (d > s.r)
        return side_outside;
    // A sphere touching the plane from outside (d == r) counts as inside.
    if (std::fabs(d) >= s.r)
        return side_inside;
    return side_straddling;
}

side_t box_side(const fplane& p, const box_floats& box)
{
    const u32* remap = frustum_aabb_remap[p.code];
    if (frustum_base::distance(p.plane, box.corner(remap + 3)) > 0.0f)
        return side_outside;
    if (frustum_base::distance(p.plane, box.corner(remap)) <= 0.0f)
        return side_inside;
    return side_straddling;
}

// The same rule as box_side: the nearest point outside, or the farthest not.
side_t obb_side(const _plane& p, const _matrix& obb)
{
    float centre = frustum_base::distance(p, xyz(obb.c));
    float extent = std::fabs(dot(p.n, xyz(obb.i))) + std::fabs(dot(p.n, xyz(obb.j))) +
                   std::fabs(dot(p.n, xyz(obb.k)));
    if (centre - extent > 0.0f)
        return side_outside;
    if (centre + extent <= 0.0f)
        return side_inside;
    return side_straddling;
}

template <class Classify>
overlap_t walk_planes(const frustum_base& f, u32& mask, Classify classify)
{
    for (u32 i = 0; i < f.count; ++i) {
        u32 bit = 1u << i;
        if (!(mask & bit))
            continue;
        side_t side = classify(f.planes[i]);
        if (side == side_outside) {
            mask = 0;
            return overlap_outside;
        }
        if (side == side_inside)
            mask &= ~bit;
    }
    u32 plane_bits = (1u << f.count) - 1;
    return (mask & plane_bits) ? overlap_partial : overlap_inside;
}

template <std::size_t... N>
constexpr std::array<frustum::sphere_test, sizeof...(N)> make_sphere_tests(std::index_sequence<N...>)
{
    return {&frustum::template_overlap_sphere<N>...};
}

constexpr auto sphere_test_by_count =
    make_sphere_tests(std::make_index_sequence<frustum_base::max_planes + 1>{});

bool nearly_equal(const _vector& a, const _vector& b)
{
    return std::fabs(a.x - b.x) < clip_edge_epsilon && std::fabs(a.y - b.y) < clip_edge_epsilon &&
           std::fabs(a.z - b.z) < clip_edge_epsilon;
}

// The point where edge a -> b crosses the plane, unless the edge runs
// parallel to it. A full buffer refuses further points, so a result never
// exceeds 48 points.
void append_crossing(polygon& out, const _plane& plane, const _vector& a, const _vector& b, float dist_a)
{
    _vector edge = {b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
    float denominator = dot(plane.n, xyz(edge));
    if (denominator == 0.0f)
        return;
    float t = -dist_a / denominator;
    (void)out.push_back({a.x + t * edge.x, a.y + t * edge.y, a.z + t * edge.z, a.w + t * edge.w});
}

// One step of Sutherland-Hodgman: the part of `in` inside the plane.
void clip_by_plane(const polygon& in, polygon& out, const _plane& plane)
{
    u32 n = in.size();
    uassert(n <= frustum_base::max_poly_points);
    float dist[frustum_base::max_poly_points];
    for (u32 i = 0; i < n; ++i)
        dist[i] = frustum_base::distance(plane, xyz(in[i]));

    out.clear();
    // The closing edge (last point back to the first) is walked like any
    // other, also for a full 48-point polygon.
    for (u32 j = 0; j < n; ++j) {
        u32 next = j + 1 == n ? 0 : j + 1;
        const _vector& a = in[j];
        const _vector& b = in[next];
        if (nearly_equal(a, b))
            continue;
        bool a_inside = dist[j] < 0.0f;
        bool b_inside = dist[next] < 0.0f;
        if (a_inside)
            (void)out.push_back(a);  // a full buffer refuses, see append_crossing
        if (a_inside != b_inside)
            append_crossing(out, plane, a, b, dist[j]);
    }
}

} // namespace

void frustum_base::fplane::cache()
{
    code = 4 * (plane.n.x <= 0.0f) + 2 * (plane.n.y <= 0.0f) + (plane.n.z <= 0.0f);
}

void frustum_base::do_construct_from_matrix44(const _matrix& m, u32 mask)
{
    const _vector columns[4] = {
        {m.i.x, m.j.x, m.k.x, m.c.x},
        {m.i.y, m.j.y, m.k.y, m.c.y},
        {m.i.z, m.j.z, m.k.z, m.c.z},
        {m.i.w, m.j.w, m.k.w, m.c.w},
    };
    count = 0;
    for (u32 bit = 0; bit < 6; ++bit) {
        if (mask & (1u << bit))
            _add(matrix_plane(columns, matrix_planes[bit]));
    }
}

void frustum_base::do_construct_from_points(const _vector* points, int n, const _vector& eye)
{
    count = 0;
    for (int i = 0; i < n; ++i)
        _add(eye, points[i], points[i + 1 == n ? 0 : i + 1]);
}

void frustum_base::_add(const fplane& p)
{
    if (count < max_planes)
        planes[count++] = p;
    planes[count - 1].cache();
}

void frustum_base::_add(const _plane& p)
{
    if (count < max_planes)
        ++count;
    planes[count - 1].plane = p;
    planes[count - 1].cache();
}

void frustum_base::_add(const _vec3<float>& a, const _vec3<float>& b, const _vec3<float>& c)
{
    _vec3<float> n = cross(sub(a, b), sub(a, c));
    float l = dot(n, n);
    if (!std::isnormal(l)) {
        // No plane passes through three points on one line; the plane that
        // has every point inside keeps the other planes' answers intact.
        _add(_plane{{0.0f, 0.0f, 0.0f}, -FLT_MAX});
        return;
    }
    float r = rsqrt_refined(l);
    n = {n.x * r, n.y * r, n.z * r};
    _add(_plane{n, -dot(n, a)});
}

void frustum_base::_add(const _vector& a, const _vector& b, const _vector& c)
{
    _add(xyz(a), xyz(b), xyz(c));
}

frustum_base::polygon* frustum_base::clip_poly(polygon& poly, polygon& scratch, u32 min_points) const
{
    polygon* in = &poly;
    polygon* out = &scratch;
    for (u32 i = 0; i < count; ++i) {
        clip_by_plane(*in, *out, planes[i].plane);
        if (out->size() < min_points)
            return nullptr;
        std::swap(in, out);
    }
    return in;
}

void frustum::_finalize()
{
    uassert(count <= max_planes);
    m_overlap_sphere = sphere_test_by_count[count];
}

overlap_t frustum::test_overlap_sphere(const _sphere& s, u32& mask) const
{
    return walk_planes(*this, mask, [&](const fplane& p) { return sphere_side(p.plane, s); });
}

overlap_t frustum::test_overlap_aabb(const _aabb3& box, u32& mask) const
{
    box_floats corners(box);
    return walk_planes(*this, mask, [&](const fplane& p) { return box_side(p, corners); });
}

overlap_t frustum::test_overlap_sphere_aabb(const _aabb3& box, const _sphere& s, u32& mask) const
{
    box_floats corners(box);
    return walk_planes(*this, mask, [&](const fplane& p) {
        side_t side = sphere_side(p.plane, s);
        return side == side_straddling ? box_side(p, corners) : side;
    });
}

overlap_t frustum::test_overlap_obb(const _matrix& obb, u32& mask) const
{
    return walk_planes(*this, mask, [&](const fplane& p) { return obb_side(p.plane, obb); });
}

overlap_t frustum::test_overlap_sphere_obb(const _matrix& obb, const _sphere& s, u32& mask) const
{
    return walk_planes(*this, mask, [&](const fplane& p) {
        side_t side = sphere_side(p.plane, s);
        return side == side_straddling ? obb_side(p.plane, obb) : side;
    });
}
