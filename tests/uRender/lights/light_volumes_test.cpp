// The light volume meshes: sizes, closed surfaces wound outwards, vertices
// on the shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "uRender/lights/light_volumes.h"

namespace {

using urender::light_volume_kind;

// Adds a . (b x c) over the triangles, six times the signed volume of the tetrahedron each one
// forms with the origin. For a closed mesh the parts outside cancel, wherever the origin lies, and
// the sign tells the winding: positive is outwards.
float signed_volume(const urender::light_volume& v)
{
    double sum = 0;
    for (u32 t = 0; t < v.triangle_count; ++t) {
        const _vec3<float>& a = v.vertices[v.indices[3 * t]];
        const _vec3<float>& b = v.vertices[v.indices[3 * t + 1]];
        const _vec3<float>& c = v.vertices[v.indices[3 * t + 2]];
        sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return float(sum / 6);
}

// Every directed edge once, and its reverse once: closed and consistently
// wound.
bool closed(const urender::light_volume& v)
{
    // Edges are keyed by vertex index, not position: two vertices at the same place count as
    // different, so a mesh with a split seam is reported as open.
    std::map<std::pair<u16, u16>, int> edges;
    for (u32 t = 0; t < v.triangle_count; ++t)
        for (int e = 0; e < 3; ++e)
            ++edges[{v.indices[3 * t + e], v.indices[3 * t + (e + 1) % 3]}];
    for (const auto& [edge, count] : edges)
        if (count != 1 || edges.count({edge.second, edge.first}) != 1)
            return false;
    return true;
}

TEST(light_volumes, meshes_have_their_sizes_are_closed_and_enclose_their_shapes)
{
    const float pi = std::numbers::pi_v<float>;
    struct row {
        light_volume_kind kind;
        u32 vertices, triangles;
        float volume, tolerance;
    };
    // The counts agree with each other: a closed triangle mesh without holes has 2V - 4 triangles,
    // as 2 * 92 - 4 = 180 for the sphere. The cone has radius 0.5 and height 1, hence pi * 0.25 /
    // 3.
    const row rows[] = {
        // Inscribed polyhedra: a little less than the curved shapes.
        {light_volume_kind::sphere, 92, 180, 4 * pi / 3, 0.3f},
        // A sixth of the ball of radius 0.5 is the 90-degree square window.
        {light_volume_kind::sphere_part, 82, 160, 4 * pi / 3 * 0.125f / 6, 0.01f},
        {light_volume_kind::cone, 18, 32, pi * 0.25f / 3, 0.01f},
        {light_volume_kind::half_sphere, 62, 120, 2 * pi / 3, 0.15f},
        {light_volume_kind::box, 8, 12, 1, 1e-5f},
    };
    for (const row& r : rows) {
        const urender::light_volume& v = urender::light_volume_of(r.kind);
        EXPECT_EQ(v.vertex_count, r.vertices) << int(r.kind);
        EXPECT_EQ(v.triangle_count, r.triangles) << int(r.kind);
        // Checked before the volume, which means something only for a closed mesh.
        EXPECT_TRUE(closed(v)) << int(r.kind);
        const float volume = signed_volume(v);
        EXPECT_GT(volume, 0) << int(r.kind) << ": wound outwards";
        EXPECT_NEAR(volume, r.volume, r.tolerance) << int(r.kind);
    }
}

TEST(light_volumes, curved_vertices_lie_on_their_spheres_and_the_cone_keeps_its_order)
{
    const urender::light_volume& sphere = urender::light_volume_of(light_volume_kind::sphere);
    for (u32 i = 0; i < sphere.vertex_count; ++i) {
        const _vec3<float>& p = sphere.vertices[i];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1, 1e-5f);
    }
    // Vertex 0 is the tip, and from 1 to 5 is a quarter turn, so the ring has 16 steps; with the
    // base vertex 17 that makes 18 vertices.
    const urender::light_volume& cone = urender::light_volume_of(light_volume_kind::cone);
    EXPECT_EQ(cone.vertices[0].z, 0);
    EXPECT_NEAR(cone.vertices[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(cone.vertices[5].y, 0.5f, 1e-6f) << "a quarter turn counter-clockwise";
    EXPECT_EQ(cone.vertices[17].z, 1);
    // The first side runs tip, second ring vertex, first ring vertex: with a counter-clockwise
    // ring at z = 1 this order turns its normal outwards.
    EXPECT_EQ(cone.indices[0], 0);
    EXPECT_EQ(cone.indices[1], 2);
    EXPECT_EQ(cone.indices[2], 1);
}

TEST(light_volumes, each_type_draws_its_mesh_and_type_zero_none)
{
    // Left unset, so it may be read only after a call that returned true; the ASSERT lines stop
    // the test before that goes wrong.
    light_volume_kind kind;
    EXPECT_FALSE(urender::light_volume_of_type(0, kind));
    ASSERT_TRUE(urender::light_volume_of_type(2, kind));
    EXPECT_EQ(kind, light_volume_kind::sphere_part);
    ASSERT_TRUE(urender::light_volume_of_type(5, kind));
    EXPECT_EQ(kind, light_volume_kind::cone);
    ASSERT_TRUE(urender::light_volume_of_type(13, kind));
    EXPECT_EQ(kind, light_volume_kind::box);
    ASSERT_TRUE(urender::light_volume_of_type(14, kind));
    EXPECT_EQ(kind, light_volume_kind::half_sphere);
}

} // namespace
