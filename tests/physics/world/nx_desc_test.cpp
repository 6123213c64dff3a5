// Description records: defaults, actor creation, shared materials, bone
// lookup by actor name and rays against triangle lists.

#include <gtest/gtest.h>

#include "animation/skeleton/skeleton_value.h"
#include "physics/world/nx_desc.h"
#include "support/log_capture.h"
#include "uRender/models/soft_model.h"

namespace {

// Supplies a scene and one box record that the tests put into their actor records or copy before
// changing. Actors do not go with the scene, so each one a test makes must end up in `made`.
class nx_desc : public ::testing::Test {
protected:
    nx_desc()
    {
        world = sdk.create_scene({});
        // Half sizes, so the box is a cube of 1 m; the inertia and the bounds checked below follow
        // from this.
        box.geom.half_extents = {0.5f, 0.5f, 0.5f};
        box.material = sdk.create_material(0.5f, 0.5f, 0);
    }
    ~nx_desc() override
    {
        // Releasing the scene leaves its actors alive, so they are released one by one afterwards.
        // The SDK is a member and goes only after this body has run.
        world->release();
        for (px::rigid_actor* a : made)
            a->release();
    }

    px::rigid_actor* create(const NX_ACTOR_DESC& desc)
    {
        px::rigid_actor* a = create_nx_actor(*world, desc, "nx_desc_test", 0, 0);
        // A refused record gives null, which is passed on for the test to check but must not reach
        // the releasing loop.
        if (a)
            made.push_back(a);
        return a;
    }

    px::physics sdk;
    px::scene* world;
    // Actor records take this shape by address, so it has to live at least until the actor is
    // created.
    NX_BOX_SHAPE_DESC box;
    // create() fills this; tests that make an actor straight from the SDK add it by hand.
    std::vector<px::rigid_actor*> made;
};

TEST_F(nx_desc, records_start_from_their_defaults)
{
    NX_SPHERE_SHAPE_DESC sphere;
    EXPECT_FLOAT_EQ(sphere.contact_offset, 0.005f);
    EXPECT_EQ(sphere.flags, 3);
    EXPECT_EQ(sphere.local_pose, px::transform{});
    EXPECT_EQ(sphere.geom.radius, 0);
    EXPECT_EQ(sphere.simulation_filter, px::filter_data{});
    NX_ACTOR_DESC actor;
    EXPECT_EQ(actor.actor_flags, 1);
    EXPECT_FLOAT_EQ(actor.max_angular_velocity, 7.0f);
    EXPECT_EQ(actor.mass_space_inertia, (px::vec3{1, 1, 1}));
    // The base record answers with all bits set, which is none of the types the derived records
    // give.
    EXPECT_EQ(NX_JOINT_DESC{}.getType(), 0xFFFFFFFFu);
    EXPECT_EQ(NX_DIST_JOINT_DESC{}.getType(), 260u);
    EXPECT_EQ(NX_D6_JOINT_DESC{}.getType(), 261u);
}

TEST_F(nx_desc, a_dynamic_record_of_mass_2_starts_asleep)
{
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    desc.mass = 2;
    ASSERT_TRUE(desc.shapes.push_back(&box));
    px::rigid_actor* actor = create(desc);
    ASSERT_NE(actor, nullptr);
    px::rigid_dynamic* body = actor->is_rigid_dynamic();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->mass(), 2);
    // A solid box has m * (hy² + hz²) / 3 about x: 2 * (0.25 + 0.25) / 3 = 0.333.
    EXPECT_NEAR(body->mass_space_inertia().x, 2 * 0.5f / 3, 1e-4f) << "from its box, not the record's (1, 1, 1)";
    EXPECT_TRUE(body->is_sleeping());
    EXPECT_EQ(body->wake_counter(), 0);
    EXPECT_FLOAT_EQ(body->max_angular_velocity(), 7.0f);
    EXPECT_EQ(actor->get_scene(), world);
    px::shape* s = nullptr;
    ASSERT_EQ(actor->shapes(&s, 1), 1u);
    EXPECT_FALSE(s->flags() & px::shape_flag::visualization);
}

TEST_F(nx_desc, a_kinematic_record_keeps_its_body_awake)
{
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    // The flag makes the difference to the test above: a dynamic record without it starts asleep
    // with a wake counter of 0.
    desc.body_flags = px::body_flag::kinematic;
    ASSERT_TRUE(desc.shapes.push_back(&box));
    px::rigid_dynamic* body = create(desc)->is_rigid_dynamic();
    EXPECT_FALSE(body->is_sleeping());
    EXPECT_GT(body->wake_counter(), 0);
}

TEST_F(nx_desc, a_collection_record_becomes_a_kinematic_body_without_gravity)
{
    NxuActorDesc desc;
    desc.has_body = 1;
    desc.kinematic = 1;
    desc.mass = 3;
    desc.pose.c = {1, 2, 3, 1};
    // Rows i and j swapped: a half turn about the diagonal between x and y.
    desc.pose.i = {0, 1, 0, 0};
    desc.pose.j = {1, 0, 0, 0};
    // The negated k keeps this a rotation. Swapping i and j alone would be a mirroring, with
    // determinant -1, which no quaternion can express.
    desc.pose.k = {0, 0, -1, 0};
    ASSERT_TRUE(desc.shapes.push_back(&box));
    px::rigid_dynamic* body = create(desc)->is_rigid_dynamic();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->body_flags(), px::body_flag::kinematic);
    // Nothing set above mentions gravity; the body has it switched off all the same.
    EXPECT_TRUE(body->actor_flags() & px::actor_flag::disable_gravity);
    px::transform pose = body->global_pose();
    EXPECT_NEAR(pose.p.y, 2, 1e-5f);
    // Row i is where the x axis ends up, so turning (1, 0, 0) has to give (0, 1, 0).
    px::vec3 x = px::rotate(pose.q, {1, 0, 0});
    EXPECT_NEAR(x.y, 1, 1e-5f);
    EXPECT_FLOAT_EQ(body->mass(), 3);
}

TEST_F(nx_desc, a_record_of_another_type_gives_null_and_a_programming_line)
{
    // Has to exist before the call, as it is there to catch the line that the call logs.
    support::log_capture log;
    NX_ACTOR_DESC desc;
    desc.type = 3;
    EXPECT_EQ(create(desc), nullptr);
    EXPECT_TRUE(log.has_error("!P"));
}

TEST_F(nx_desc, a_contact_offset_not_above_the_rest_offset_keeps_the_layer_offsets)
{
    px::rigid_static* actor = sdk.create_rigid_static({});
    made.push_back(actor);
    NX_BOX_SHAPE_DESC kept = box;
    // Only the rest offset is raised, to a value the default contact offset no longer exceeds.
    // Both offsets of the record are then passed over: the shape has 0 and 0.02, not 0.01 and the
    // record's own.
    kept.rest_offset = 0.01f;
    px::shape* s = nx_create_shape(*actor, kept);
    EXPECT_FLOAT_EQ(s->rest_offset(), 0);
    EXPECT_FLOAT_EQ(s->contact_offset(), 0.02f);
    NX_BOX_SHAPE_DESC taken = box;
    taken.contact_offset = 0.05f;
    taken.simulation_filter = {1, 2, 3, 4};
    s = nx_create_shape(*actor, taken);
    EXPECT_FLOAT_EQ(s->contact_offset(), 0.05f);
    // The record's simulation filter is used for queries too, so one setting decides both.
    EXPECT_EQ(s->query_filter_data(), (px::filter_data{1, 2, 3, 4}));
}

TEST_F(nx_desc, materials_are_shared_by_equal_values)
{
    NX_MTRL_DESC a;
    a.restitution = 0.3f;
    NX_MTRL_DESC b = a;
    // Direction of anisotropy and the second dynamic friction play no part in the comparison, so b
    // still finds the material made for a. The combine mode does count, as c shows.
    b.dir_of_anisotropy = {0, 1, 0};
    b.dynamic_friction_v = 4;
    px::material* first = create_nx_material(*world, a);
    EXPECT_EQ(create_nx_material(*world, b), first);
    EXPECT_EQ(get_nx_material(*world, b), first);
    NX_MTRL_DESC c = a;
    c.restitution_combine = px::combine_mode::max;
    EXPECT_NE(create_nx_material(*world, c), first);
    EXPECT_EQ(first->user_data, nullptr);
}

TEST(nx_desc_functions, combined_parameters)
{
    EXPECT_FLOAT_EQ(get_comb_param(2, 4, px::combine_mode::average), 3);
    EXPECT_FLOAT_EQ(get_comb_param(2, 4, px::combine_mode::min), 2);
    EXPECT_FLOAT_EQ(get_comb_param(2, 4, px::combine_mode::multiply), 8);
    EXPECT_FLOAT_EQ(get_comb_param(2, 4, px::combine_mode::max), 4);
    // 7 is none of the modes, and the answer is 0 rather than one of the two values.
    EXPECT_FLOAT_EQ(get_comb_param(2, 4, px::combine_mode(7)), 0);
}

TEST(nx_desc_functions, bones_are_found_by_actor_name_without_its_suffix)
{
    uskeleton::skeleton_value skeleton;
    skeleton.name = "soldier";
    const char* bones[] = {"spine", "l_forearm", "head"};
    // The stored numbers carry nb_flag, but the lookup below has to return the plain 1.
    for (u16 i = 0; i < 3; ++i)
        ASSERT_TRUE(skeleton.bone_index.push_back({str_shared(bones[i]), u16(i | uskeleton::nb_flag)}));
    // The bones were pushed in no particular order, so the index is put into the order of its own
    // predicate before anything is looked up.
    std::sort(skeleton.bone_index.begin(), skeleton.bone_index.end(), uskeleton::pred_sort_nb{});
    support::log_capture log;
    // Lower case and without the nine characters of "_actor_01", the name becomes "l_forearm",
    // which is bone 1.
    EXPECT_EQ(bone_id(&skeleton, str_shared("L_ForeArm_actor_01")), 1);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(bone_id(&skeleton, str_shared("")), 0xFFFF);
    // Exactly as long as the suffix, so cutting it leaves no bone name to look for. The line
    // logged for this names only the actor and the model, while the one for "pelvis" also gives
    // the bone that was wanted.
    EXPECT_EQ(bone_id(&skeleton, str_shared("123456789")), 0xFFFF);
    EXPECT_TRUE(log.has("E1 PhysX: can't find bone for actor! Actor's name: [123456789], ph model: [soldier]"));
    EXPECT_EQ(bone_id(&skeleton, str_shared("pelvis_actor_01")), 0xFFFF);
    EXPECT_TRUE(log.has("Required bone: [pelvis], ph model: [soldier]"));
}

TEST(nx_desc_functions, triangle_lists_are_hit_only_along_the_segment)
{
    const px::vec3 corners[] = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    const u16 indices[] = {0, 1, 2};
    const _matrix identity = m4f_identity;
    // Starts at a value that is no triangle of the list, so the 0 checked after the loop must have
    // been written by the hit.
    u32 index = 7;
    px::vec3 point;
    struct ray_case {
        const char* name;
        px::vec3 origin, dir;
        float length;
        bool hit;
    } cases[] = {
        {"straight down through it", {0, 1, 0}, {0, -1, 0}, 2, true},
        {"ending short of it", {0, 1, 0}, {0, -1, 0}, 0.5f, false},
        {"behind the origin", {0, -1, 0}, {0, -1, 0}, 2, false},
        {"parallel to its plane", {-2, 0, 0}, {1, 0, 0}, 4, false},
        {"beside it", {3, 1, 0}, {0, -1, 0}, 2, false},
    };
    // Only the first row hits. The rows after it must leave index and point alone, or the two
    // checks behind the loop would fail.
    for (const ray_case& c : cases) {
        EXPECT_EQ(raycast_tri_array(corners, indices, 3, identity, {1, 1, 1}, c.origin, c.dir, c.length, index, point),
                  c.hit)
            << c.name;
    }
    EXPECT_EQ(index, 0u);
    // The ray meets the plane at z = 0, but the point given back is the triangle's centre: (-1 - 1
    // + 1) / 3 = -1/3.
    EXPECT_NEAR(point.z, -1.0f / 3.0f, 1e-6f);
    // The count is of indices, three to a triangle; with 0 there is nothing to hit, even for the
    // ray that hit before.
    EXPECT_FALSE(raycast_tri_array(corners, indices, 0, identity, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}, 2, index, point));
    // Scaled by 4 then moved 10 along x, the triangle lies under x = 11.
    _matrix moved = m4f_identity;
    // Scaling comes first: x from -1 to 1 becomes -4 to 4, then 6 to 14. At z = 0 the triangle
    // spans 8 to 12 and covers 11; unscaled it would span only 9.5 to 10.5, and moving before
    // scaling would put it around 40.
    moved.c = {10, 0, 0, 1};
    EXPECT_TRUE(raycast_tri_array(corners, indices, 3, moved, {4, 1, 4}, {11, 1, 0}, {0, -1, 0}, 2, index, point));
    vformat::v_soft_vertex soft[3] = {};
    for (u32 i = 0; i < 3; ++i)
        soft[i].x = corners[i].x, soft[i].y = corners[i].y, soft[i].z = corners[i].z;
    EXPECT_TRUE(raycast_tri_array(soft, indices, 3, {0, 1, 0}, {0, -1, 0}, 2, index, point));
    EXPECT_FALSE(raycast_tri_array(soft, indices, 3, {0, -1, 0}, {0, -1, 0}, 2, index, point));
}

TEST(nx_desc_functions, copies_scale_their_geometry_by_kind)
{
    NX_SPHERE_SHAPE_DESC sphere, sphere_copy;
    sphere.geom.radius = 1;
    sphere.name = "kept";
    nx_copy_sd(sphere, sphere_copy, {1, 2, 3});
    // A sphere has a single radius, so of the three factors it takes the 3 and stays a sphere.
    EXPECT_FLOAT_EQ(sphere_copy.geom.radius, 3);
    // The name is not carried over, although the source has one.
    EXPECT_EQ(sphere_copy.name, nullptr);
    NX_CAPSULE_SHAPE_DESC capsule, capsule_copy;
    capsule.geom = {1, 2};
    nx_copy_sd(capsule, capsule_copy, {1, 2, 3});
    // The capsule's two sizes scale apart: the half height of 2 takes the factor 1, the radius of
    // 1 takes the factor 3.
    EXPECT_FLOAT_EQ(capsule_copy.geom.half_height, 2);
    EXPECT_FLOAT_EQ(capsule_copy.geom.radius, 3);
    NX_BOX_SHAPE_DESC box, box_copy;
    box.geom.half_extents = {1, 1, 1};
    box.local_pose.p = {5, 0, 0};
    nx_copy_sd(box, box_copy, {1, 2, 3});
    EXPECT_EQ(box_copy.geom.half_extents, (px::vec3{1, 2, 3}));
    EXPECT_EQ(box_copy.local_pose.p, (px::vec3{5, 0, 0}));
}

TEST_F(nx_desc, a_shape_gives_back_its_description_and_world_pose)
{
    // A quarter turn about z and a lift of 1. The shape's own offset (2, 0, 0) turns into (0, 2,
    // 0) and is lifted to (0, 3, 0), the world pose expected below.
    px::rigid_static* actor = sdk.create_rigid_static({px::axis_angle({0, 0, 1}, 1.5707964f), {0, 1, 0}});
    made.push_back(actor);
    NX_BOX_SHAPE_DESC placed = box;
    placed.local_pose.p = {2, 0, 0};
    placed.simulation_filter = {5, 0, 0, 0};
    px::shape* s = nx_create_shape(*actor, placed);
    NX_BOX_SHAPE_DESC back;
    nx_shape2desc(*s, back);
    EXPECT_EQ(back.geom.half_extents, box.geom.half_extents);
    EXPECT_EQ(back.simulation_filter, placed.simulation_filter);
    EXPECT_EQ(back.material, box.material);
    // Asking a box for a sphere's description leaves the record as it was, with its default radius
    // of 0.
    NX_SPHERE_SHAPE_DESC other_kind;
    nx_shape2desc(*s, other_kind);
    EXPECT_EQ(other_kind.geom.radius, 0);
    px::transform world_pose = nx_shape_gpose_unsafe(*s);
    EXPECT_NEAR(world_pose.p.x, 0, 1e-5f);
    EXPECT_NEAR(world_pose.p.y, 3, 1e-5f);
    _aabb3 bounds;
    get_actor_bounds(*actor, bounds);
    // The bounds reach 0.005 m beyond the half size of 0.5, around a centre at y = 3 and x = 0.
    // The quarter turn does not change them, as the box is a cube.
    EXPECT_NEAR(bounds.max.y, 3 + 0.505f, 1e-5f);
    EXPECT_NEAR(bounds.min.x, -0.505f, 1e-5f);
}

} // namespace
