// Static collision: the level's super-static form made by the world's
// scene load from a collision-mesh file, a static prop's form scaled by its
// owner, rays through the ray front (cache, first hit, nearest), boxes,
// triangles, the rebuild after a partial cleanup and the bottom plane.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fs/package_registry.h"
#include "physics/hit_list.h"
#include "physics/level_doubles.h"
#include "formats/package_writer.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_front.h"
#include "spatial/spatial_db.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "uRender/models/model.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using vfx::collision_mesh_file;
using vfx::collision_mesh_record;

using physics_test::model;
using physics_test::test_level;

// Shader and texture are the same for all records; the material name is what tells the meshes
// apart. With raycast false a mesh still becomes a piece of the form, but rays pass through it.
collision_mesh_record record(vfx::bytes cooked, const char* material, bool raycast = true)
{
    collision_mesh_record r;
    r.shader = "static";
    r.textures = "t\\floor";
    r.material = material;
    r.raycast = raycast;
    r.cooked = std::move(cooked);
    return r;
}

// A 16 m floor at y = 0 (32 triangles), a platform whose top lies at 2.5 m
// over the origin, and a box that takes no rays.
collision_mesh_file level_file()
{
    collision_mesh_file file;
    file.level = true;
    // The order fixes the numbering the tests rely on: triangles count through the pieces, so 0 to
    // 31 are the floor, 32 to 43 the platform and 44 to 55 the box without rays.
    file.meshes = {record(vfx::cooked_grid(4, 16), "concrete"),
                   record(vfx::cooked_box({0, 2, 0}, {1, 0.5f, 1}), "metal"),
                   record(vfx::cooked_box({-6, 1, -6}, {0.5f, 0.5f, 0.5f}), "metal", false)};
    return file;
}

// The crate: a box from -1 to 1.
collision_mesh_file crate_file()
{
    collision_mesh_file file;
    file.meshes = {record(vfx::cooked_box({0, 0, 0}, {1, 1, 1}), "wood")};
    return file;
}

// The default options let the ray meet static geometry; with options 0, as in the cache test, that
// geometry is not asked.
uspatial::ray_defs down_from(float x, float y, float z, u32 options = 0x60000, u32 flags = 0)
{
    uspatial::ray_defs ray;
    ray.origin = {x, y, z};
    ray.dir = {0, -1, 0};
    ray.range = 100;
    ray.options = options;
    ray.query_flags = flags;
    return ray;
}

using physics_test::hit_list;

// The package, the level and the loaded scene are set up once and shared by the whole suite. A
// test that changes them must put them back, as the partial cleanup test does, or later tests see
// a different world.
class static_collision : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new support::temp_folder;
        s_saved_bundle = vfs::bundle_folder();
        vfx::package_writer writer(s_folder->path());
        const std::vector<vfx::content_file> files = {
            {"content\\maps\\flat\\level.nxcform33x", vfx::nxcform_file(level_file())},
            {"content\\meshes\\crate.nxcform33x", vfx::nxcform_file(crate_file())},
        };
        ASSERT_TRUE(writer.write_base({{"content0", {}, files}})) << writer.error();
        vfs::set_bundle_folder(s_folder->path().c_str());
        // A registry left from earlier may describe the previous folder, so it is dropped once the
        // new one is set.
        if (vfs::registry_exists())
            vfs::registry_destroy();
        s_level = new test_level;
        // The name must be in place before the scene load, which uses it to find the collision
        // file in the level's folder under maps.
        s_level->name("flat");
        g_level = s_level;
        physics_world_create();
        physics_world_load_cur_scene();
    }
    // Undoes the setup backwards: the scene and the world go while the level still exists, g_level
    // is cleared before its object is deleted, and the temporary folder goes last, after the
    // bundle folder has stopped pointing at it.
    static void TearDownTestSuite()
    {
        physics_world_cleanup(true);
        physics_world_destroy();
        g_level = nullptr;
        delete s_level;
        vfs::registry_destroy();
        vfs::set_bundle_folder(s_saved_bundle.c_str());
        delete s_folder;
    }

    static cform_nxmesh_static& level()
    {
        icform* form = physics_world()->get_super_static();
        return *form->is_cform_nxmesh_static();
    }
    // A crate scaled by `scale` standing at (x, 0, z).
    static gtl::intrusive_ptr<uobject> crate(float x, float z, float scale)
    {
        gtl::intrusive_ptr<uobject> owner = new uobject;
        owner->model = model("crate");
        // The scale is the length of the axis rows, so the form has to take its size from the
        // owner's matrix: with 2 the crate reaches 2 from its centre instead of 1.
        owner->xform = {{scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, scale, 0}, {x, 0, z, 1}};
        return owner;
    }

    support::log_capture log;
    static inline support::temp_folder* s_folder = nullptr;
    static inline std::string s_saved_bundle;
    static inline test_level* s_level = nullptr;
};

TEST_F(static_collision, the_scene_load_makes_the_level_form_with_a_piece_per_mesh)
{
    icform* form = physics_world()->get_super_static();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->is_cform_nxmesh_static(), nullptr);
    EXPECT_EQ(form->kind, icform::kind_static_mesh);
    EXPECT_TRUE(form->valid());
    EXPECT_TRUE(form->physx__raycast());
    EXPECT_EQ(level().piece_count(), 3u);
    EXPECT_NE(level().database(), nullptr);
    u32 triangles = 0;
    EXPECT_TRUE(form->get_triangle_count(triangles));
    // The floor has 4 by 4 cells of two triangles, and a box has 12; the box that takes no rays
    // counts too.
    EXPECT_EQ(triangles, 32u + 12u + 12u);
}

TEST_F(static_collision, a_ray_from_above_picks_the_floor_with_its_material)
{
    uspatial::rq_result hit;
    ASSERT_TRUE(uspatial::ray_pick(down_from(5, 10, 5), nullptr, hit, gtl::weak_ptr<uobject>()));
    EXPECT_NEAR(hit.distance, 10, 1e-4);
    EXPECT_EQ(hit.form.get(), physics_world()->get_super_static());
    EXPECT_EQ(hit.material, level().mesh_data()->meshes[0]->material());
    EXPECT_LT(hit.element, 32u);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4);
    uphysics::triangle tri;
    // get_triangle() takes the element and user values just as the hit reported them and gives
    // back the floor triangle, whose corners all lie at height 0.
    ASSERT_TRUE(hit.form.get()->get_triangle(hit.element, hit.user, tri));
    for (const _vec3<float>& corner : tri.corners)
        EXPECT_FLOAT_EQ(corner.y, 0);
}

TEST_F(static_collision, the_nearest_hit_is_the_platform_and_first_hit_stops_early)
{
    uspatial::rq_result hit;
    ASSERT_TRUE(uspatial::ray_pick(down_from(0, 10, 0), nullptr, hit, gtl::weak_ptr<uobject>()));
    EXPECT_NEAR(hit.distance, 7.5, 1e-4);
    EXPECT_EQ(hit.material, level().mesh_data()->meshes[1]->material());
    hit_list all;
    uspatial::ray_query(down_from(0, 10, 0), all.receiver(), gtl::weak_ptr<uobject>());
    // A two-sided query that wants more than the entry gets each mesh's exit
    // too: the floor, a plane, has none beyond its entry.
    EXPECT_EQ(all.hits.size(), 3u) << "the platform entered and left, then the floor";
    // A pick shortens its ray to each nearer hit as it comes, so its hit
    // delegate never sees the platform's exit.
    hit_list seen;
    ASSERT_TRUE(uspatial::ray_pick(down_from(0, 10, 0), nullptr, hit,
                                   uspatial::ray_filter(&uspatial::test_callback_t::empty), seen.receiver()));
    EXPECT_NEAR(hit.distance, 7.5, 1e-4);
    ASSERT_FALSE(seen.hits.empty());
    // The platform's bottom lies at 2 - 0.5 = 1.5, a distance of 8.5. By then the ray has been cut
    // to 7.5, so that report must be missing.
    for (const uspatial::rq_result& each : seen.hits)
        EXPECT_GT(std::fabs(each.distance - 8.5f), 1e-3f) << "the platform's bottom, where the ray leaves it";
    all.hits.clear();
    EXPECT_TRUE(
        level()._ray_query(down_from(0, 10, 0, 0x60000, uspatial::ray_defs::flag_first_hit), all.receiver()));
    EXPECT_EQ(all.hits.size(), 1u);
}

TEST_F(static_collision, a_mesh_that_takes_no_rays_is_not_hit)
{
    uspatial::rq_result hit;
    ASSERT_TRUE(uspatial::ray_pick(down_from(-6, 10, -6), nullptr, hit, gtl::weak_ptr<uobject>()));
    // The box's top at 1.5 would give 8.5 if it stopped the ray.
    EXPECT_NEAR(hit.distance, 10, 1e-4) << "through the box to the floor";
}

TEST_F(static_collision, an_occlusion_ray_fills_the_cache_and_the_next_answers_from_it)
{
    uspatial::ray_cache cache;
    const uspatial::ray_defs ray = down_from(3, 10, 3, 0x60000, uspatial::ray_defs::flag_first_hit);
    float distance = 0;
    EXPECT_FALSE(uspatial::cached_triangle_hit(ray, cache, distance)) << "a zeroed cache never hits";
    // The occlusion test stores the triangle it met, here on the floor 10 m down, and the same ray
    // can then be answered from that triangle alone.
    ASSERT_TRUE(uspatial::ray_test(ray, &cache, gtl::weak_ptr<uobject>()));
    ASSERT_TRUE(uspatial::cached_triangle_hit(ray, cache, distance));
    EXPECT_NEAR(distance, 10, 1e-4);
    // Answered from the cache alone: the static geometry is not asked.
    uspatial::ray_defs cached_only = ray;
    cached_only.options = 0;
    EXPECT_TRUE(uspatial::ray_test(cached_only, &cache, gtl::weak_ptr<uobject>()));
    uspatial::rq_result hit;
    // A pick does not take the cached triangle as its answer; it shortens the search to just past
    // it, 10 * 1.001 = 10.01. With static geometry left out nothing is found, so false comes with
    // that limit left in hit.distance.
    EXPECT_FALSE(uspatial::ray_pick(cached_only, &cache, hit, gtl::weak_ptr<uobject>()));
    EXPECT_NEAR(hit.distance, 10 * 1.001f, 1e-3);
}

TEST_F(static_collision, a_box_finds_triangles_only_with_the_static_bit)
{
    hit_list found;
    uspatial::box_defs box;
    // Half a metre to each side of (5, 0, 5) stays inside the floor cell from 4 to 8, so its two
    // triangles are met and no neighbours.
    box.min = {4.5f, -0.5f, 4.5f, 0};
    box.max = {5.5f, 0.5f, 5.5f, 0};
    level()._box_query(box, found.receiver());
    EXPECT_TRUE(found.hits.empty());
    box.options = uspatial::ray_defs::option_static_forms;
    level()._box_query(box, found.receiver());
    EXPECT_EQ(found.hits.size(), 2u) << "the two triangles of one floor cell";
}

TEST_F(static_collision, triangles_count_over_the_pieces_and_end_with_false)
{
    uphysics::triangle tri;
    ASSERT_TRUE(level().get_triangle(32, nullptr, tri)) << "the first triangle of the second piece";
    EXPECT_EQ(tri.material, level().mesh_data()->meshes[1]->material());
    for (const _vec3<float>& corner : tri.corners)
        EXPECT_LE(std::fabs(corner.x), 1.0f);
    const uphysics::triangle before = tri;
    // 32 + 12 + 12 = 56 is one past the last triangle; the call must return false and leave tri as
    // it was.
    EXPECT_FALSE(level().get_triangle(56, nullptr, tri));
    EXPECT_EQ(tri.corners[0].x, before.corners[0].x) << "nothing read";
}

TEST_F(static_collision, a_static_prop_answers_rays_scaled_by_its_owner)
{
    gtl::intrusive_ptr<uobject> owner = crate(20, 20, 2);
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_static_mesh_form(
        gtl::weak_ptr<uobject>(owner.get()), true, icform::default_group, false);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->valid());
    EXPECT_EQ(form->physx__clg(), icform::default_group);
    owner->cform = form;
    ASSERT_TRUE(form->_ray_query(down_from(20, 10, 20), icform::ray_receiver())) << "a hit without a receiver";
    hit_list got;
    form->_ray_query(down_from(20.5f, 10, 20), got.receiver());
    ASSERT_EQ(got.hits.size(), 2u) << "the entry and the exit";
    // Scale 2 puts the top at 2 and the bottom at -2: distances 8 and 12 from a height of 10.
    EXPECT_NEAR(got.hits[0].distance, 8, 1e-3) << "the top of a crate twice its size";
    EXPECT_NEAR(got.hits[1].distance, 12, 1e-3) << "its bottom, 4 m lower, where the ray leaves it";
    // Moved with its owner.
    owner->xform.c = {30, 0, 30, 1};
    // The form takes up the owner's new place in update_form(), so this must run before the ray at
    // x = 30.
    form->update_form(false);
    got.hits.clear();
    form->_ray_query(down_from(30, 10, 30), got.receiver());
    ASSERT_EQ(got.hits.size(), 2u);
    EXPECT_NEAR(got.hits[0].distance, 8, 1e-3);
    _aabb3 bounds = form->compute_bounds();
    EXPECT_NEAR(bounds.max.y, 2, 0.05);
    // owner->cform and form both still hold the object, so it can be asked after destroy();
    // valid() then tells that its collision is gone.
    form->destroy(true);
    EXPECT_FALSE(form->valid());
    owner->cform = nullptr;
}

TEST_F(static_collision, a_partial_cleanup_rebuilds_the_same_form_without_the_file)
{
    icform* before = physics_world()->get_super_static();
    // A prop whose owner outlives the scene loses its pieces with it.
    gtl::intrusive_ptr<uobject> owner = crate(20, 20, 1);
    gtl::intrusive_ptr<icform> prop =
        g_nx_cform_creator->create_static_mesh_form(gtl::weak_ptr<uobject>(owner.get()), true, 4, false);
    ASSERT_EQ(prop->is_cform_nxmesh_static()->piece_count(), 1u);
    // The partial cleanup takes the pieces of both forms and the bottom plane but leaves the form
    // objects, so they can still be asked.
    physics_world_cleanup(false);
    EXPECT_FALSE(before->valid());
    EXPECT_FALSE(prop->valid());
    EXPECT_EQ(prop->is_cform_nxmesh_static()->piece_count(), 0u);
    prop->destroy(true);
    EXPECT_EQ(physics_world()->bottom_plane(), nullptr);
    // The package has no file for this name, so the reload must work from the mesh data kept from
    // before. The name is put back straight after, as the level is shared with the other tests.
    s_level->name("gone");
    physics_world_load_cur_scene();
    s_level->name("flat");
    EXPECT_EQ(physics_world()->get_super_static(), before);
    EXPECT_TRUE(before->valid());
    EXPECT_EQ(level().piece_count(), 3u);
    uspatial::rq_result hit;
    EXPECT_TRUE(uspatial::ray_pick(down_from(5, 10, 5), nullptr, hit, gtl::weak_ptr<uobject>()));
}

TEST_F(static_collision, the_bottom_plane_lies_five_metres_under_the_lowest_point)
{
    uph_shape_base* plane = physics_world()->bottom_plane();
    ASSERT_NE(plane, nullptr);
    EXPECT_FALSE(plane->owner_object().get());
    const px::shape* shape = plane->nx_collide_shape();
    ASSERT_NE(shape, nullptr);
    // The height is measured from the form's own bounds, not from a fixed number, so the check
    // still holds if the level's lowest point changes.
    const _aabb3 bounds = physics_world()->get_super_static()->compute_bounds();
    px::scene* scene = physics_world()->main_scene();
    scene->lock_read();
    const px::transform pose = shape->global_pose();
    scene->unlock_read();
    EXPECT_NEAR(pose.p.y, bounds.min.y - 5, 1e-4);
    // Facing up: the plane's normal (+x) turned to +y.
    const px::vec3 normal = px::rotate(pose.q, {1, 0, 0});
    EXPECT_NEAR(normal.y, 1, 1e-5);
}

} // namespace
