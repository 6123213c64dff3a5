// Cooked mesh blobs: what the layer reads and every blob it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "physics/px/px.h"
#include "models/physics_writers.h"

namespace {

using vfx::bytes;

// The offset must leave four bytes inside the blob. The offsets used below give the layout: magic
// at 0, version at 4, then the counts at 8 and 12.
void set_u32(bytes& blob, size_t at, u32 value)
{
    std::memcpy(blob.data() + at, &value, 4);
}

TEST(cooked_meshes, triangle_blobs_read_in_both_index_widths)
{
    px::physics sdk;
    for (bool narrow : {false, true}) {
        const bytes blob = vfx::cooked_box({0, 1, 0}, {1, 1, 1}, narrow);
        px::triangle_mesh* mesh = sdk.create_triangle_mesh_cooked(blob.data(), u32(blob.size()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertex_count(), 8u);
        EXPECT_EQ(mesh->triangle_count(), 12u);
        // The box sits at height 1 with a half size of 1, so its top is at 2.
        EXPECT_EQ(mesh->local_bounds().max.y, 2.0f);
        mesh->release();
    }
}

struct refusal {
    const char* what;
    std::function<void(bytes&)> damage;
};

TEST(cooked_meshes, damaged_triangle_blobs_are_refused)
{
    const float nan = std::nanf("");
    // Each case breaks one thing in an otherwise good blob of 8 vertices, so an index of 8 is the
    // first one out of range. 0x60000000 triangles at 12 bytes each come to more than 32 bits can
    // hold, so a size worked out in 32 bits would be wrong.
    const refusal cases[] = {
        {"short", [](bytes& b) { b.pop_back(); }},
        {"long", [](bytes& b) { b.push_back(0); }},
        {"magic", [](bytes& b) { b[0] = 'X'; }},
        {"version", [](bytes& b) { set_u32(b, 4, 2); }},
        {"no vertices", [](bytes& b) { set_u32(b, 8, 0); }},
        {"no triangles", [](bytes& b) { set_u32(b, 12, 0); }},
        {"huge counts", [](bytes& b) { set_u32(b, 12, 0x60000000); }},
        {"index", [](bytes& b) { set_u32(b, b.size() - 4, 8); }},
        {"not finite", [nan](bytes& b) { std::memcpy(b.data() + 20, &nan, 4); }},
    };
    px::physics sdk;
    for (const refusal& c : cases) {
        bytes blob = vfx::cooked_box({0, 0, 0}, {1, 1, 1});
        c.damage(blob);
        EXPECT_EQ(sdk.create_triangle_mesh_cooked(blob.data(), u32(blob.size())), nullptr) << c.what;
    }
    // 16-bit indices cannot name more than 65,536 vertices.
    bytes wide = vfx::cooked_box({0, 0, 0}, {1, 1, 1}, true);
    set_u32(wide, 8, 65537);
    EXPECT_EQ(sdk.create_triangle_mesh_cooked(wide.data(), u32(wide.size())), nullptr);
    EXPECT_EQ(sdk.create_triangle_mesh_cooked(nullptr, 0), nullptr);
}

TEST(cooked_meshes, convex_blobs_make_a_hull_and_refuse_damage)
{
    px::physics sdk;
    std::vector<px::vec3> points;
    // The three low bits of i choose the signs: 5 is binary 101 and gives (1, -1, 1).
    for (u32 i = 0; i < 8; ++i)
        points.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    points.push_back({0, 0, 0}); // inside: not a hull vertex
    const bytes blob = vfx::cooked_convex_mesh(points);
    px::convex_mesh* hull = sdk.create_convex_mesh_cooked(blob.data(), u32(blob.size()));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->vertex_count(), 8u);
    hull->release();
    // Three points span no volume, and 257 is one more than eight bits can number. Each case
    // damages its own copy of the good blob, so the damages do not add up.
    const refusal cases[] = {
        {"short", [](bytes& b) { b.pop_back(); }},
        {"three points", [](bytes& b) { set_u32(b, 8, 3); }},
        {"257 points", [](bytes& b) { set_u32(b, 8, 257); }},
        {"magic", [](bytes& b) { b[3] = 'T'; }},
    };
    for (const refusal& c : cases) {
        bytes damaged = blob;
        c.damage(damaged);
        EXPECT_EQ(sdk.create_convex_mesh_cooked(damaged.data(), u32(damaged.size())), nullptr) << c.what;
    }
    // Four points with y 0 lie in one plane, so there is no volume to build a hull from.
    const bytes flat = vfx::cooked_convex_mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    EXPECT_EQ(sdk.create_convex_mesh_cooked(flat.data(), u32(flat.size())), nullptr);
}

} // namespace
