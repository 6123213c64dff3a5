// Ray-cast shapes: entry and exit reports by query flags, rays starting or
// ending inside, every geometry kind, and results from soft vertices.

#include <gtest/gtest.h>

#include <vector>

#include "physics/forms/nx_raycast_shape.h"
#include "uRender/models/soft_model.h"

namespace {

// Keeps reports in the order they arrive; on_hit() appends to both lists, so found[i] and
// normals[i] belong to the same report.
class hits {
public:
    void on_hit(uspatial::rq_result& r) { found.push_back(r.distance), normals.push_back(r.normal); }
    // Binds to this object's address, so the collector must stay in place and outlive the cast it
    // is handed to.
    rq_receiver receiver() { return rq_receiver::bind<&hits::on_hit>(this); }

    std::vector<float> found;
    std::vector<_vec3<float>> normals;
};

uspatial::ray_defs ray(_vec3<float> origin, _vec3<float> dir, float range, u32 flags = 0)
{
    uspatial::ray_defs r;
    r.origin = origin, r.dir = dir, r.range = range, r.query_flags = flags;
    return r;
}

// Half extents of 1 around z = 5 put the faces that the rays cross at z = 4 and z = 6.
const NX_RAYCAST_SHAPE unit_box{{{}, {0, 0, 5}}, px::box_geometry{{1, 1, 1}}};

TEST(raycast_shape, an_empty_ray_hits_nothing)
{
    hits h;
    uspatial::rq_result result;
    EXPECT_FALSE(raycast_shape(unit_box, ray({0, 0, 0}, {0, 0, 1}, 0), result, h.receiver()));
    EXPECT_FALSE(raycast_shape(unit_box, ray({0, 0, 0}, {0, 0, 0}, 10), result, h.receiver()));
    EXPECT_TRUE(h.found.empty());
}

TEST(raycast_shape, a_box_reports_entry_and_exit_unless_told_otherwise)
{
    // Without flags the box gives its entry at 4 and its exit at 6; flag 1, 2 or 4 alone is enough
    // to drop the exit.
    struct flag_case {
        u32 flags;
        std::vector<float> distances;
    } cases[] = {{0, {4, 6}}, {1, {4}}, {2, {4}}, {4, {4}}};
    for (const flag_case& c : cases) {
        hits h;
        uspatial::rq_result result;
        EXPECT_TRUE(raycast_shape(unit_box, ray({0, 0, 0}, {0, 0, 1}, 10, c.flags), result, h.receiver()));
        ASSERT_EQ(h.found.size(), c.distances.size()) << "flags " << c.flags;
        for (size_t i = 0; i < h.found.size(); ++i)
            EXPECT_NEAR(h.found[i], c.distances[i], 1e-4f) << "flags " << c.flags;
    }
}

TEST(raycast_shape, a_ray_starting_inside_reports_only_its_exit)
{
    const NX_RAYCAST_SHAPE sphere{{{}, {0, 0, 0}}, px::sphere_geometry{2}};
    hits h;
    uspatial::rq_result result;
    EXPECT_TRUE(raycast_shape(sphere, ray({0, 0, 0}, {0, 0, 1}, 10), result, h.receiver()));
    ASSERT_EQ(h.found.size(), 1u);
    EXPECT_NEAR(h.found[0], 2, 1e-4f);
    // From the centre of a sphere of radius 2 the surface is met at 2. The exit normal points
    // outward, along the ray, where an entry normal would face against it.
    EXPECT_NEAR(h.normals[0].z, 1, 1e-4f);
    hits one_sided;
    // Flag 1 drops the exit, and a ray that starts inside has no entry, so nothing is left to
    // report and the call returns false.
    EXPECT_FALSE(raycast_shape(sphere, ray({0, 0, 0}, {0, 0, 1}, 10, 1), result, one_sided.receiver()));
    EXPECT_TRUE(one_sided.found.empty());
}

TEST(raycast_shape, a_ray_ending_inside_reports_only_its_entry)
{
    hits h;
    uspatial::rq_result result;
    // The range of 5 stops at the box's centre: the entry at 4 is within reach, the exit at 6 is
    // not.
    EXPECT_TRUE(raycast_shape(unit_box, ray({0, 0, 0}, {0, 0, 1}, 5), result, h.receiver()));
    ASSERT_EQ(h.found.size(), 1u);
    EXPECT_NEAR(h.found[0], 4, 1e-4f);
    EXPECT_TRUE(raycast_shape(unit_box, ray({0, 0, 0}, {0, 0, 1}, 5), result, {}));
}

// Every geometry kind, as a copy of a shape of a real actor, reports where
// a ray down the z axis enters and leaves it.
TEST(raycast_shape, copies_of_each_shape_kind_report_entry_and_exit)
{
    px::physics sdk;
    px::material* mtl = sdk.create_material(0.5f, 0.5f, 0);
    // The corner order matters to the index list below: bit 0 of an index selects +x, bit 1 +y and
    // bit 2 +z, so corner 5 is (1, -1, 1).
    const px::vec3 hull[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                             {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    px::convex_mesh* convex = sdk.create_convex_mesh(hull, 8);
    ASSERT_NE(convex, nullptr);
    // A closed cube of twelve triangles.
    const u32 cube[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    px::triangle_mesh* mesh = sdk.create_triangle_mesh(hull, 8, cube, 12);
    ASSERT_NE(mesh, nullptr);
    // A capsule lies along its local x axis. This turn of -90 degrees about y points it along z,
    // which gives 5 - 1 - 0.5 = 3.5 and 5 + 1 + 0.5 = 6.5.
    const px::quat along_z = px::axis_angle({0, 1, 0}, -1.5707964f);
    struct kind_case {
        const char* name;
        px::geometry_holder geometry;
        px::quat rotation;
        // Moves the mesh's diagonals off the ray.
        px::vec3 offset;
        // Distances for an actor at z = 5. The convex case doubles the hull's z by its mesh scale,
        // which moves the faces to 3 and 7.
        float entry, exit;
    } cases[] = {
        {"sphere", px::sphere_geometry{1}, {}, {}, 4, 6},
        {"box", px::box_geometry{{1, 1, 1}}, {}, {}, 4, 6},
        {"capsule", px::capsule_geometry{0.5f, 1}, along_z, {}, 3.5f, 6.5f},
        {"convex", px::convex_mesh_geometry{{{1, 1, 2}, {}}, convex}, {}, {}, 3, 7},
        {"mesh", px::triangle_mesh_geometry{{}, 0, mesh}, {}, {0.25f, 0.1f, 0}, 4, 6},
    };
    px::rigid_static* actor = sdk.create_rigid_static({{}, {0, 0, 5}});
    for (const kind_case& c : cases) {
        px::shape* s = actor->create_shape(c.geometry, mtl);
        ASSERT_NE(s, nullptr) << c.name;
        s->set_local_pose({c.rotation, c.offset});
        // Taken after the local pose is set, as the expected distances depend on it, and used
        // before the shape is released below.
        NX_RAYCAST_SHAPE copy = nx_raycast_copy(*s);
        hits h;
        uspatial::rq_result result;
        EXPECT_TRUE(raycast_shape(copy, ray({0, 0, 0}, {0, 0, 1}, 10), result, h.receiver())) << c.name;
        ASSERT_EQ(h.found.size(), 2u) << c.name;
        EXPECT_NEAR(h.found[0], c.entry, 1e-3f) << c.name;
        EXPECT_NEAR(h.found[1], c.exit, 1e-3f) << c.name;
        EXPECT_NEAR(h.normals[0].z, -1, 1e-3f) << c.name;
        hits miss;
        EXPECT_FALSE(raycast_shape(copy, ray({5, 0, 0}, {0, 0, 1}, 10), result, miss.receiver())) << c.name;
        actor->release_shape(*s);
    }
    // A plane facing the ray has only an entry: its solid side has no far
    // face.
    px::shape* plane = actor->create_shape(px::plane_geometry{}, mtl);
    // A plane's normal is its local +x; the quarter turn about y points it to -z, against the ray.
    plane->set_local_pose({px::axis_angle({0, 1, 0}, 1.5707964f), {}});
    hits h;
    uspatial::rq_result result;
    EXPECT_TRUE(raycast_shape(nx_raycast_copy(*plane), ray({0, 0, 0}, {0, 0, 1}, 10), result, h.receiver()));
    ASSERT_EQ(h.found.size(), 1u);
    EXPECT_NEAR(h.found[0], 5, 1e-4f);
    actor->release();
    mesh->release();
    convex->release();
}

TEST(raycast_shape, a_soft_vertex_fills_a_result)
{
    vformat::v_soft_vertex v = {};
    v.normal = {0, 3, 4};
    // Texture coordinates are fixed point with 2048 to the unit, so 1024 reads as 0.5 and -2048 as
    // -1.
    v.u = 1024, v.v = -2048;
    uspatial::rq_result result;
    result.user = &result;
    setup_r(v, nullptr, 2.5f, 42, result, 9);
    EXPECT_EQ(result.distance, 2.5f);
    EXPECT_EQ(result.element, 9u);
    EXPECT_FLOAT_EQ(result.bary_u, 0.5f);
    EXPECT_FLOAT_EQ(result.bary_v, -1.0f);
    // The normal (0, 3, 4) has length 5 and comes out at unit length: 3 / 5 and 4 / 5.
    EXPECT_FLOAT_EQ(result.normal.y, 0.6f);
    EXPECT_FLOAT_EQ(result.normal.z, 0.8f);
    EXPECT_EQ(result.material, 42);
    EXPECT_EQ(result.user, nullptr);
}

} // namespace
