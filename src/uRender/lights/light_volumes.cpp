/*
 * Builds five closed unit meshes as indexed triangle lists and hands out read-only views of them.
 * Each build function feeds points and index triples to a builder, which merges coincident points
 * and orients every triangle by an interior point, so the shape code need not care about winding.
 * The finished meshes live in one static store, whose views point straight into the builders'
 * arrays. A caller maps a light type to a mesh kind first, then looks up the view for that kind.
 */
#include "uRender/lights/light_volumes.h"

#include <cmath>
#include <numbers>

#include "core/log/debug.h"
#include "uRender/lights/lights_local.h"

namespace urender {

namespace {

// Both limits are set by the largest mesh, the sphere: 20 faces of 3 * 3 triangles make 180. Finer
// cuts need larger limits.
constexpr u32 most_vertices = 92;
constexpr u32 most_triangles = 180;

using namespace lights_local;

// The point at `t` of the great-circle arc from a to b (unit vectors).
_vec3<float> slerp(const _vec3<float>& a, const _vec3<float>& b, float t)
{
    // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN.
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(a, b))));
    // Equal directions would divide by a zero sine below. Opposite ones must not be passed: their
    // arc is undefined.
    if (angle < 1e-6f)
        return a;
    const float s = std::sin(angle);
    const float wa = std::sin((1 - t) * angle) / s;
    const float wb = std::sin(t * angle) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

// A convex mesh under construction: vertices shared by position, every
// triangle turned to face away from a point inside.
struct mesh_builder {
    explicit mesh_builder(const _vec3<float>& inside) : interior(inside) {}

    // Neighbouring faces compute their shared edge points separately, with slightly different
    // rounding. Points closer than 1e-5 become one vertex, which keeps the mesh closed and the
    // count within the array.
    u16 vertex(const _vec3<float>& p)
    {
        for (u32 i = 0; i < vertex_count; ++i) {
            const _vec3<float> d = sub(vertices[i], p);
            if (dot(d, d) < 1e-10f)
                return u16(i);
        }
        uassert(vertex_count < most_vertices);
        vertices[vertex_count] = p;
        return u16(vertex_count++);
    }

    void triangle(u16 a, u16 b, u16 c)
    {
        uassert(triangle_count < most_triangles);
        // On a convex mesh the normal must point away from the interior point; if it does not,
        // swapping b and c flips it.
        const _vec3<float> normal = cross(sub(vertices[b], vertices[a]), sub(vertices[c], vertices[a]));
        const bool outward = dot(normal, sub(vertices[a], interior)) > 0;
        u16* t = indices + 3 * triangle_count++;
        t[0] = a;
        t[1] = outward ? b : c;
        t[2] = outward ? c : b;
    }

    // The spherical triangle p, q, r (unit directions) cut in n rows from p,
    // at `radius`.
    void spherical_triangle(const _vec3<float>& p, const _vec3<float>& q, const _vec3<float>& r, u32 n, float radius)
    {
        // Row k holds k + 1 vertices, so these arrays allow n up to 7.
        u16 previous[8] = {vertex(scaled(p, radius))};
        for (u32 k = 1; k <= n; ++k) {
            const _vec3<float> from = slerp(p, q, float(k) / float(n));
            const _vec3<float> to = slerp(p, r, float(k) / float(n));
            u16 row[8];
            for (u32 j = 0; j <= k; ++j)
                row[j] = vertex(scaled(slerp(from, to, float(j) / float(k)), radius));
            // Row k adds k triangles standing on the new row and k - 1 filling the gaps between
            // them, 2k - 1 in all; n rows give n * n, such as 1 + 3 + 5 = 9 for n = 3.
            for (u32 j = 0; j < k; ++j) {
                triangle(previous[j], row[j], row[j + 1]);
                if (j + 1 < k)
                    triangle(previous[j], row[j + 1], previous[j + 1]);
            }
            for (u32 j = 0; j <= k; ++j)
                previous[j] = row[j];
        }
    }

    _vec3<float> interior;
    _vec3<float> vertices[most_vertices];
    u32 vertex_count = 0;
    u16 indices[3 * most_triangles];
    u32 triangle_count = 0;
};

void build_sphere(mesh_builder& m)
{
    // Height and ring radius put the corners on the unit sphere: 1/5 + 4/5 = 1. The lower ring is
    // turned by half a step, so lower[i] sits between upper[i] and its successor.
    const float ring_y = 1 / std::sqrt(5.0f);
    const float ring_r = 2 / std::sqrt(5.0f);
    const float step = 2 * std::numbers::pi_v<float> / 5;
    _vec3<float> upper[5], lower[5];
    for (int i = 0; i < 5; ++i) {
        upper[i] = {ring_r * std::cos(step * float(i)), ring_y, ring_r * std::sin(step * float(i))};
        lower[i] = {ring_r * std::cos(step * (float(i) + 0.5f)), -ring_y, ring_r * std::sin(step * (float(i) + 0.5f))};
    }
    const _vec3<float> top = {0, 1, 0};
    const _vec3<float> bottom = {0, -1, 0};
    for (int i = 0; i < 5; ++i) {
        const int next = (i + 1) % 5;
        m.spherical_triangle(top, upper[i], upper[next], 3, 1);
        m.spherical_triangle(upper[i], lower[i], upper[next], 3, 1);
        m.spherical_triangle(upper[next], lower[i], lower[next], 3, 1);
        m.spherical_triangle(bottom, lower[i], lower[next], 3, 1);
    }
}

void build_sphere_part(mesh_builder& m)
{
    u16 grid[9][9];
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            // Steps of 0.25 span -1 to 1 on the plane z = 1, 45 degrees to either side of the
            // axis. Scaling by 0.5 / length then moves each point onto the sphere.
            const _vec3<float> d = {-1 + 0.25f * float(col), -1 + 0.25f * float(row), 1};
            grid[row][col] = m.vertex(scaled(d, 0.5f / std::sqrt(dot(d, d))));
        }
    const u16 centre = m.vertex({0, 0, 0});
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            m.triangle(grid[row][col], grid[row][col + 1], grid[row + 1][col + 1]);
            m.triangle(grid[row][col], grid[row + 1][col + 1], grid[row + 1][col]);
        }
    // Four fans join the window's edges to the centre: 32 triangles beside the cap's 128.
    for (int i = 0; i < 8; ++i) {
        m.triangle(centre, grid[0][i], grid[0][i + 1]);
        m.triangle(centre, grid[8][i], grid[8][i + 1]);
        m.triangle(centre, grid[i][0], grid[i + 1][0]);
        m.triangle(centre, grid[i][8], grid[i + 1][8]);
    }
}

void build_cone(mesh_builder& m)
{
    const u16 apex = m.vertex({0, 0, 0});
    u16 rim[16];
    for (int i = 0; i < 16; ++i) {
        const float angle = std::numbers::pi_v<float> / 8 * float(i);
        rim[i] = m.vertex({0.5f * std::cos(angle), 0.5f * std::sin(angle), 1});
    }
    const u16 base = m.vertex({0, 0, 1});
    for (int i = 0; i < 16; ++i)
        m.triangle(apex, rim[(i + 1) % 16], rim[i]);
    for (int i = 0; i < 16; ++i)
        m.triangle(base, rim[i], rim[(i + 1) % 16]);
}

void build_half_sphere(mesh_builder& m)
{
    const _vec3<float> pole = {0, 0, 1};
    const _vec3<float> axes[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i)
        m.spherical_triangle(pole, axes[i], axes[(i + 1) % 4], 5, 1);
    const u16 centre = m.vertex({0, 0, 0});
    // The rim steps by 18 degrees, matching the five cuts of each 90-degree arc above, so these
    // calls find the existing rim vertices instead of adding new ones. The last step returns to
    // the first vertex.
    for (int i = 0; i < 20; ++i) {
        const float a0 = std::numbers::pi_v<float> / 10 * float(i);
        const float a1 = std::numbers::pi_v<float> / 10 * float(i + 1);
        m.triangle(centre, m.vertex({std::cos(a0), std::sin(a0), 0}), m.vertex({std::cos(a1), std::sin(a1), 0}));
    }
}

void build_box(mesh_builder& m)
{
    u16 corner[8];
    // Bits 0, 1 and 2 of the corner number choose the sign of x, y and z.
    for (int i = 0; i < 8; ++i)
        corner[i] = m.vertex({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Each face as two triangles over corners whose bit `axis` is `side`.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            u16 face[4];
            int n = 0;
            // For axis 0, side 1 this collects corners 1, 3, 5 and 7; 1 and 7 are the ends of the
            // diagonal both triangles share.
            for (int i = 0; i < 8; ++i)
                if (((i >> axis) & 1) == side)
                    face[n++] = corner[i];
            // Corners in bit order: 0 and 3 are opposite.
            m.triangle(face[0], face[1], face[3]);
            m.triangle(face[0], face[3], face[2]);
        }
}

struct volume_store {
    mesh_builder sphere{{0, 0, 0}};
    // The origin is a corner of this mesh and lies in the plane of its side walls, where the
    // outward test would give zero. The interior point must be strictly inside, hence the offset
    // along z; the cone and half sphere need the same.
    mesh_builder sphere_part{{0, 0, 0.25f}};
    mesh_builder cone{{0, 0, 0.5f}};
    mesh_builder half_sphere{{0, 0, 0.3f}};
    mesh_builder box{{0, 0, 0}};
    light_volume volumes[5];

    volume_store()
    {
        build_sphere(sphere);
        build_sphere_part(sphere_part);
        build_cone(cone);
        build_half_sphere(half_sphere);
        build_box(box);
        // This order must match light_volume_kind, whose value indexes volumes. The views keep
        // pointers into this object, so it must not be copied or moved.
        const mesh_builder* all[5] = {&sphere, &sphere_part, &cone, &half_sphere, &box};
        for (int i = 0; i < 5; ++i)
            volumes[i] = {all[i]->vertices, all[i]->vertex_count, all[i]->indices, all[i]->triangle_count};
    }
};

} // namespace

const light_volume& light_volume_of(light_volume_kind kind)
{
    static const volume_store store;
    return store.volumes[u32(kind)];
}

bool light_volume_of_type(u32 type, light_volume_kind& kind)
{
    constexpr light_volume_kind by_type[16] = {
        light_volume_kind::sphere,      light_volume_kind::sphere,      light_volume_kind::sphere_part,
        light_volume_kind::sphere,      light_volume_kind::cone,        light_volume_kind::cone,
        light_volume_kind::cone,        light_volume_kind::sphere_part, light_volume_kind::sphere_part,
        light_volume_kind::sphere_part, light_volume_kind::sphere,      light_volume_kind::sphere,
        light_volume_kind::box,         light_volume_kind::box,         light_volume_kind::half_sphere,
        light_volume_kind::half_sphere,
    };
    // Only the low four bits count: 0x1C selects entry 12, the box. Type 0 still writes the sphere
    // to kind, so callers must go by the result.
    kind = by_type[type & 0xF];
    return (type & 0xF) != 0;
}

} // namespace urender
