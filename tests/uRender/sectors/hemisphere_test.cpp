// The hemisphere tables: counts by level, unit (or half) vectors of the
// upper half, indices in range, every edge shared by at most two
// triangles, and every triangle wound toward the centre.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "uRender/sectors/hemisphere.h"

namespace {

// Each call returns a count and points its argument at the table. The counts at level 2 are for
// 160 triangles, four times the 40 of level 1.
TEST(hemisphere, each_level_has_its_counts_and_other_levels_none)
{
    const _vec3<float>* vertices = nullptr;
    const u16* indices = nullptr;
    EXPECT_EQ(hemisphere::vertices(1, vertices), 26u);
    EXPECT_EQ(hemisphere::vertices(2, vertices), 91u);
    EXPECT_EQ(hemisphere::vertices(3, vertices), 196u);
    EXPECT_EQ(hemisphere::indices(1, indices), 120u);
    EXPECT_EQ(hemisphere::indices(2, indices), 480u);
    // Level 3 has vertices but no indices. A level without a table must give 0 and leave the
    // caller's pointer as it was.
    const u16* untouched = indices;
    EXPECT_EQ(hemisphere::indices(3, indices), 0u);
    EXPECT_EQ(indices, untouched);
    const _vec3<float>* kept = vertices;
    EXPECT_EQ(hemisphere::vertices(4, vertices), 0u);
    EXPECT_EQ(hemisphere::vertices(0, vertices), 0u);
    EXPECT_EQ(vertices, kept);
}

TEST(hemisphere, vertices_lie_on_the_upper_half_at_their_radius)
{
    for (u32 level : {1u, 2u, 3u}) {
        const _vec3<float>* vertices = nullptr;
        const u32 count = hemisphere::vertices(level, vertices);
        const float radius = level == 3 ? 0.5f : 1.0f;
        for (u32 i = 0; i < count; ++i) {
            const _vec3<float>& v = vertices[i];
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), radius, 1e-5f) << level << " " << i;
            // The tolerance lets through rim vertices whose y is rounded to just below zero.
            EXPECT_GE(v.y, -1e-6f) << level << " " << i;
        }
    }
}

TEST(hemisphere, triangles_are_wound_toward_the_centre_and_close_up_edge_to_edge)
{
    for (u32 level : {1u, 2u}) {
        const _vec3<float>* v = nullptr;
        const u16* indices = nullptr;
        const u32 vertex_count = hemisphere::vertices(level, v);
        const u32 count = hemisphere::indices(level, indices);
        // Keyed with the smaller index first, so that two triangles running along an edge in
        // opposite directions count as the same edge.
        std::map<std::pair<u16, u16>, int> edges;
        for (u32 t = 0; t < count; t += 3) {
            const u16 a = indices[t], b = indices[t + 1], c = indices[t + 2];
            // Must stop the test here, since the indices are used to read the vertex table just
            // below.
            ASSERT_LT(std::max({a, b, c}), vertex_count);
            const _vec3<float> u = {v[b].x - v[a].x, v[b].y - v[a].y, v[b].z - v[a].z};
            const _vec3<float> w = {v[c].x - v[a].x, v[c].y - v[a].y, v[c].z - v[a].z};
            const _vec3<float> n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            // The cross product n is the face normal and the sum of the corners points from the
            // centre out to the triangle, so a negative dot product means the face looks inward.
            // Only the sign matters, so neither is normalised. Corners (1,0,0), (0,1,0), (0,0,1)
            // in that order give n = (1,1,1) and +3, which fails; swapping the last two gives -3.
            EXPECT_LT(n.x * (v[a].x + v[b].x + v[c].x) + n.y * (v[a].y + v[b].y + v[c].y) +
                          n.z * (v[a].z + v[b].z + v[c].z),
                      0.0f)
                << level << " triangle " << t / 3;
            for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
                ++edges[{std::min(p, q), std::max(p, q)}];
        }
        for (const auto& [edge, uses] : edges)
            EXPECT_LE(uses, 2) << level;
        // At level 1 the 120 triangle sides make 65 edges: 55 shared by two triangles and 10 used
        // once, on the rim. At level 2 it is 230 shared and 20 used once. Doubled vertices along a
        // seam would raise the number.
        EXPECT_EQ(edges.size(), level == 1 ? 65u : 250u);
    }
}

} // namespace
