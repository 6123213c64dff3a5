// The layer's sweeps and mesh reads: a capsule swept against each convex
// kind and against triangles stops where it first touches, with the
// normal facing it; touching shapes answer distance 0 only when the
// motion closes them; mesh box queries and hull triangles cover what is
// there.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "physics/px/px.h"

namespace {

using namespace px;

// An upright capsule (radius 0.3, segment 1): its lowest point is 0.8
// below its centre.
const geometry_holder capsule = capsule_geometry{0.3f, 0.5f};
// A quarter turn about z (the sine and cosine of 45 degrees), which stands the capsule up: its own
// segment runs along its local x.
constexpr quat upright{0, 0, 0.7071068f, 0.7071068f};

// One sweep of the capsule and what it must answer. A negative `expected` leaves the distance
// unchecked and a zero `normal` leaves the direction unchecked, so a case without a simple closed
// answer still gets the general checks.
struct sweep_case {
    const char* name;
    geometry_holder other;
    transform other_pose;
    vec3 start;
    vec3 direction;
    float distance;
    bool hits;
    float expected;
    vec3 normal;
};

TEST(px_sweep, a_capsule_stops_at_the_first_touch_of_each_convex_kind)
{
    const quat turned = axis_angle({0, 1, 0}, 0.5f);
    // Distances follow from the capsule's reach, 0.8 below its centre and 0.3 sideways. The floor
    // case is 2 - 0.8 = 1.2, the sphere 4 - 0.5 - 0.3 = 3.2, and the lying capsule's top at -1.3
    // is 1.5 below the start's lowest point. The low box's face at x 2 is 0.7 from the capsule's
    // side at 1.3. The two touch cases start 0.1 deep, since 0.7 is less than 0.5 + 0.3, so only
    // the direction decides them.
    const sweep_case cases[] = {
        {"floor box", box_geometry{{5, 0.5f, 5}}, {{}, {0, -0.5f, 0}}, {0, 2, 0}, {0, -1, 0}, 3, true, 1.2f, {0, 1, 0}},
        {"turned wall", box_geometry{{0.2f, 2, 2}}, {turned, {3, 0, 0}}, {0, 0, 0}, {1, 0, 0}, 5, true, -1, {}},
        {"sphere ahead", sphere_geometry{0.5f}, {{}, {0, 0, 4}}, {0, 0, 0}, {0, 0, 1}, 5, true, 3.2f, {0, 0, -1}},
        {"lying capsule", capsule_geometry{0.2f, 1}, {{}, {0, -1.5f, 0}}, {0, 1, 0}, {0, -1, 0}, 3, true, 1.5f,
         {0, 1, 0}},
        {"low box ahead", box_geometry{{2, 0.3f, 1}}, {{}, {4, 0.3f, 0}}, {1, 0.85f, 0}, {1, 0, 0}, 1, true, 0.7f,
         {-1, 0, 0}},
        {"out of reach", sphere_geometry{0.5f}, {{}, {0, 0, 4}}, {0, 0, 0}, {0, 0, 1}, 3, false, 0, {}},
        {"passing by", sphere_geometry{0.5f}, {{}, {2, 0, 4}}, {0, 0, 0}, {0, 0, 1}, 8, false, 0, {}},
        {"moving away from a touch", sphere_geometry{0.5f}, {{}, {0, 0, 0.7f}}, {0, 0, 0}, {0, 0, -1}, 2, false, 0, {}},
        {"closing on a touch", sphere_geometry{0.5f}, {{}, {0, 0, 0.7f}}, {0, 0, 0}, {0, 0, 1}, 2, true, 0, {}},
    };
    for (const sweep_case& c : cases) {
        SCOPED_TRACE(c.name);
        sweep_hit hit;
        const bool hits = sweep(capsule, {upright, c.start}, c.direction, c.distance, c.other, c.other_pose, hit);
        ASSERT_EQ(hits, c.hits);
        if (!hits)
            continue;
        EXPECT_GE(hit.distance, 0);
        EXPECT_LE(hit.distance, c.distance);
        // The facing test is strict, so a normal at right angles to the motion fails too, also in
        // the case that starts in touch.
        EXPECT_LT(dot(hit.normal, c.direction), 0) << "the normal faces the moving capsule";
        if (c.expected >= 0) {
            EXPECT_NEAR(hit.distance, c.expected, 2e-3f);
        }
        if (c.normal != vec3{}) {
            EXPECT_NEAR(dot(hit.normal, c.normal), 1, 1e-3f);
        }
    }
}

TEST(px_sweep, the_nearest_triangle_wins_and_the_hint_is_only_a_start)
{
    // Two floors, the upper one at y = 0.5, and a wall triangle beside.
    const triangle triangles[] = {
        {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}}},
        {{{-5, 0.5f, -5}, {-5, 0.5f, 5}, {5, 0.5f, -5}}},
        {{{3, -5, -5}, {3, 5, 0}, {3, -5, 5}}},
    };
    // The hints name each triangle in turn and then 9, which is past the three given, and none may
    // change the answer. From y 2 the lowest point is at 1.2, so the floor at 0.5 is met after
    // 0.7, before the one at 0 after 1.2. The wall is 4 m to the side.
    for (u32 hint : {0u, 1u, 2u, 9u}) {
        SCOPED_TRACE(hint);
        sweep_hit hit;
        ASSERT_TRUE(sweep(capsule, {upright, {-1, 2, -1}}, {0, -1, 0}, 3, triangles, 3, hint, hit));
        EXPECT_EQ(hit.face_index, 1u);
        EXPECT_NEAR(hit.distance, 0.7f, 2e-3f);
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    }
    // Upward from above both floors the motion meets nothing, even with a hint that names a floor.
    sweep_hit none;
    EXPECT_FALSE(sweep(capsule, {upright, {-1, 2, -1}}, {0, 1, 0}, 3, triangles, 3, 0, none));
}

// Keeps the reported indices as a set, so the order of the reports and repeats of a triangle do
// not matter to the comparison.
class collect : public triangle_receiver {
public:
    void on_triangle(u32 index) override { seen.insert(index); }
    std::set<u32> seen;
};

TEST(px_sweep, a_mesh_box_query_finds_the_triangles_under_the_box_with_32_bit_indices)
{
    physics sdk;
    // A strip of 40 squares along x, each two triangles, under a scale of 2.
    std::vector<vec3> vertices;
    std::vector<u32> indices;
    // Column i holds vertex 2i at z 0 and vertex 2i + 1 at z 1, so 40 squares need 41 columns.
    for (u32 i = 0; i <= 40; ++i)
        vertices.push_back({float(i), 0, 0}), vertices.push_back({float(i), 0, 1});
    for (u32 i = 0; i < 40; ++i) {
        const u32 a = 2 * i;
        // Square i becomes triangles 2i and 2i + 1, both wound to face up. The expected indices
        // below rest on this order.
        indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    triangle_mesh* mesh = sdk.create_triangle_mesh(vertices.data(), u32(vertices.size()), indices.data(), 80);
    ASSERT_NE(mesh, nullptr);
    triangle_mesh_geometry geometry{{{2, 2, 2}, {}}, 0, mesh};
    const transform pose{{}, {10, 0, 0}};
    bounds3 box;
    // The box reaches a metre above and below the flat strip, so only its x and z extents choose
    // triangles.
    box.include({19, -1, 0}), box.include({21, 1, 1});
    collect found;
    mesh_overlap_box(geometry, pose, box, found);
    // World x 19..21 is mesh x 4.5..5.5: squares 4 and 5.
    EXPECT_EQ(found.seen, (std::set<u32>{8, 9, 10, 11}));
    // Triangle 10 is the first of square 5, with mesh corners (5, 0, 0) and (5, 0, 1). Scaling
    // comes before the pose: 5 * 2 + 10 = 20 in x, and z 1 becomes 2.
    const triangle t = mesh_triangle(geometry, pose, 10);
    EXPECT_EQ(t.v[0], (vec3{20, 0, 0}));
    EXPECT_EQ(t.v[1], (vec3{20, 0, 2}));
    mesh->release();
}

TEST(px_sweep, a_hull_gives_its_faces_as_fans)
{
    physics sdk;
    const vec3 cube[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                         {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    convex_mesh* mesh = sdk.create_convex_mesh(cube, 8);
    ASSERT_NE(mesh, nullptr);
    const convex_mesh_geometry geometry{{{0.5f, 0.5f, 0.5f}, {}}, mesh};
    // With no room given the call only counts, which lets the caller size its buffer. A cube has
    // six square faces, and each fan of four corners gives two triangles.
    const u32 count = convex_triangles(geometry, {{}, {0, 3, 0}}, nullptr, 0);
    EXPECT_EQ(count, 12u);
    std::vector<triangle> out(count);
    ASSERT_EQ(convex_triangles(geometry, {{}, {0, 3, 0}}, out.data(), count), count);
    float area = 0;
    for (const triangle& t : out) {
        // Half the length of the cross product is a triangle's area. The scaled cube has sides of
        // 1, so the sum is 6; a missing or doubled triangle would shift it by 0.5.
        area += length(cross(t.v[1] - t.v[0], t.v[2] - t.v[0])) * 0.5f;
        for (const vec3& corner : t.v)
            EXPECT_NEAR(std::fabs(corner.y - 3), 0.5f, 1e-5f) << "corners are scaled and posed";
    }
    EXPECT_NEAR(area, 6, 1e-4f);
    mesh->release();
}

} // namespace
