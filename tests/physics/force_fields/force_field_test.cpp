// Force fields: the kernels' formulas (noise, falloff, the ring and axis of
// toroidal coordinates, the tornado's band, the attractor's point), the
// record's limits and archive form (the non-finite parameter built
// soundly), and in the working physics world: a field pushes the bodies
// in its volume and leaves kinematic ones alone, interactions switch with
// the record's bits, an explosion field expires, and of 14 active fields
// the 12 nearest to the view act.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "physics/fluids/nx_fluid.h"
#include "physics/force_fields/force_field.h"
#include "physics/force_fields/nx_ff_kernels.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "vEdiroz/engine/cengine.h"

namespace ff_test {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// For floating types min() is the smallest positive normal value, not the most negative one; the
// wake-up limit below is compared with it.
constexpr float min_normal = std::numeric_limits<float>::min();

// Evaluates at position q for a body moving at u. Force and torque start at 9 so that a kernel
// which leaves the force unwritten fails the comparisons instead of passing as zero. The torque is
// not returned.
px::vec3 eval(const NxForceFieldKernel& kernel, const px::vec3& q, const px::vec3& u = {})
{
    px::vec3 force{9, 9, 9}, torque{9, 9, 9};
    EXPECT_TRUE(kernel.evaluate(force, torque, q, u));
    return force;
}

// A record with one sphere about the shape's default centre. The type fills the low byte of the
// word and the flags lie above it; the or promotes to int, hence the cast back.
force_field_data sphere_record(u8 type, float radius, u16 flags = 0)
{
    force_field_data data;
    force_field_data::shape_def* s = data.shapes.emplace_back();
    s->kind = force_field_data::shape_sphere;
    s->radius = radius;
    data.type_word = u16(type | flags);
    return data;
}

// ---- kernels ----

TEST(force_field_kernels, a_linear_kernel_without_terms_gives_its_constant)
{
    NxForceFieldLinearKernelDesc desc;
    desc.constant = {1, -2, 3};
    NxForceFieldLinearKernel kernel(desc);
    // With no falloff, noise or velocity terms the choice of coordinates must not matter, so the
    // same kernel is switched through the three and should give the constant each time.
    for (u32 c : {0u, 1u, 2u}) {
        kernel.set_coordinates(c);
        const px::vec3 f = eval(kernel, {4, 5, 6}, {1, 1, 1});
        EXPECT_EQ(f, (px::vec3{1, -2, 3})) << "coordinates " << c;
    }
}

TEST(force_field_kernels, noise_varies_only_its_component_and_steps_the_state_once)
{
    NxForceFieldLinearKernelDesc desc;
    desc.constant = {10, 10, 10};
    // Noise of 0.5 scales x by a factor between 0.5 and 1.5, so a constant of 10 stays within 5 to
    // 15. The zeros leave y and z exact.
    desc.noise = {0.5f, 0, 0};
    NxForceFieldLinearKernel kernel(desc);
    // The generator's state is global, so a fixed seed makes the 200 draws the same in every run.
    mNpLinearKernelRnd = 42;
    for (int i = 0; i < 200; ++i) {
        const u32 before = mNpLinearKernelRnd;
        const px::vec3 f = eval(kernel, {});
        // The state advances modulo 2^32 by unsigned wrap, and once per evaluation, not once per
        // component. From 42 the first step gives 694878739.
        EXPECT_EQ(mNpLinearKernelRnd, before * 2147001325u + 715136305u);
        EXPECT_GE(f.x, 5.0f);
        EXPECT_LE(f.x, 15.0f);
        EXPECT_EQ(f.y, 10.0f);
        EXPECT_EQ(f.z, 10.0f);
    }
}

TEST(force_field_kernels, a_linear_falloff_of_one_halves_the_force_at_distance_one)
{
    NxForceFieldLinearKernelDesc desc;
    desc.constant = {4, 0, 0};
    desc.falloffLinear = {1, 0, 0};
    NxForceFieldLinearKernel kernel(desc);
    // The force is divided by 1 + 1 * distance: 4 / (1 + 1) = 2 at one metre, and the full 4 at
    // the origin.
    EXPECT_FLOAT_EQ(eval(kernel, {0, 1, 0}).x, 2.0f);
    EXPECT_FLOAT_EQ(eval(kernel, {0, 0, 0}).x, 4.0f);
}

TEST(force_field_kernels, toroidal_force_is_zero_on_the_ring_and_finite_on_its_axis)
{
    NxForceFieldLinearKernelDesc desc;
    desc.constant = {1, 2, 3};
    desc.torusRadius = 2;
    NxForceFieldLinearKernel kernel(desc);
    kernel.set_coordinates(NX_FFC_TOROIDAL);
    // The ring has radius 2 about the y axis, so this point lies on it and has no direction away
    // from it.
    EXPECT_EQ(eval(kernel, {2, 0, 0}), (px::vec3{}));
    // A point on the axis is equally far from the whole ring, so its radial direction would be a
    // division of zero by zero. The nonzero velocity checks that no velocity term leaks in either.
    const px::vec3 axis = eval(kernel, {0, 1, 0}, {1, 1, 1});
    EXPECT_EQ(axis, (px::vec3{})) << "no direction on the axis: zero, never 0/0";
    const px::vec3 off = eval(kernel, {3, 0, 0});
    EXPECT_FLOAT_EQ(off.x, 1.0f) << "away from the ring along x";
}

TEST(force_field_kernels, a_tornado_pushes_only_within_its_height_band)
{
    force_field_data data;
    force_field_data::shape_def* s = data.shapes.emplace_back();
    s->kind = force_field_data::shape_capsule;
    s->height = 4;
    s->radius = 2;
    // Gains of 1 let the expected components below be read without factors.
    for (float& p : data.params)
        p = 1;
    data.params[5] = 0.5f;
    // The capsule's height of 4 spans y = -2 to 2, so 2.5 and -2.5 are both half a metre outside
    // the band.
    EXPECT_EQ(NxForceFieldKernelTemplateAdvTornado::eval(data, {1, 2.5f, 0}, {}), (px::vec3{}));
    EXPECT_EQ(NxForceFieldKernelTemplateAdvTornado::eval(data, {1, -2.5f, 0}, {}), (px::vec3{}));
    // At the top t = 1: target radius r / 2 = 1.
    const px::vec3 top = NxForceFieldKernelTemplateAdvTornado::eval(data, {0, 2, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(top.x, 1.0f);
    EXPECT_FLOAT_EQ(top.y, 1.0f);
    EXPECT_FLOAT_EQ(top.z, 1.0f);
}

TEST(force_field_kernels, an_attractor_at_its_point_only_brakes)
{
    force_field_data data = sphere_record(force_field_data::type_attractor, 1);
    data.shapes[0].center = {1, 2, 3};
    data.params[0] = 2;
    data.params[1] = 5;
    // The force is params[0] * (params[1] * direction - velocity). At the point itself the
    // direction is zero, which leaves 2 * (0 - 1) = -2 along x, a pure brake.
    const px::vec3 f = NxForceFieldKernelTemplateAttractor::eval(data, {1, 2, 3}, {1, 0, 0});
    EXPECT_EQ(f, (px::vec3{-2, 0, 0}));
    // From 3 m away the unit direction is +z and the body is at rest: 2 * (5 * 1 - 0) = 10. The
    // distance itself does not enter.
    const px::vec3 g = NxForceFieldKernelTemplateAttractor::eval(data, {1, 2, 0}, {});
    EXPECT_FLOAT_EQ(g.z, 10.0f) << "unit direction x approach speed x gain";
}

TEST(force_field_kernels, the_movement_control_kernel_pushes_horizontally_outward)
{
    force_field_data data = sphere_record(force_field_data::type_mov_control, 1);
    data.params[0] = 3;
    data.params[1] = 2;
    NxForceFieldLinearKernelDesc desc;
    // The kernel reads its terms from the linear descriptor, not from the record, so the record
    // has to be converted first.
    calculate_linear_kernel(data, desc);
    const px::vec3 f = NxForceFieldKernelTemplateMovControl::eval(desc, {}, {3, 4, 0}, {});
    // The direction of (3, 4, 0) is (0.6, 0.8, 0) and the strength 3 * 2 = 6. The vertical part is
    // dropped without normalizing again, so x gets 0.6 * 6 = 3.6 and not the full 6.
    EXPECT_NEAR(f.x, 0.6f * 6, 1e-5f);
    EXPECT_EQ(f.y, 0.0f);
}

// ---- the record ----

u_archive_ptr reading(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    // The reader is given the address and size of the storage's bytes, so the storage has to be
    // complete by now, and the callers keep it alive while they read.
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(storage->begin(), s32(storage->size())));
    return create_u_archive_stream(reader);
}

// Builds a record by hand in the order load_dynamic reads it, then loads it back. Writing the
// fields directly lets a test put in values that lie outside the limits.
force_field_data loaded(u8 type, std::initializer_list<float> params, u8 flags0, u8 anim = 0)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The inner block ends the writing archive's life before the storage is read.
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        out->w_u8(0, "type", "u8", type);
        // Parameters not given are 1.
        for (u32 i = 0; i < force_field_data::param_count; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "param_%u", i);
            out->w_fp32(0, name, "fp32", i < params.size() ? params.begin()[i] : 1.0f);
        }
        out->w_bool8_bits(0, "flags0", "bool8", flags0);
        out->w_vec3f(0, "rotation_power", "vec3f", {1, 2, 3});
        out->w_u8(0, "anim_type", "u8", anim);
    }
    force_field_data data;
    // Set before loading so that the tests can see whether load_dynamic keeps the active bit,
    // which the written record does not carry.
    data.type_word = force_field_data::flag_active;
    data.load_dynamic(*reading(storage));
    return data;
}

TEST(force_field_data, parameters_load_within_their_types_limits)
{
    // The limits depend on the type. For type 9 a first parameter of -3 is raised to the smallest
    // normal float, so it stays above zero.
    const force_field_data wakeup = loaded(9, {-3, 1, 1, 1, 1, 1, 1, 1, 1}, 0);
    EXPECT_EQ(wakeup.params[0], min_normal);
    // For type 5 the last parameter has a lower limit of 1, so 0.5 is raised to it.
    const force_field_data anim = loaded(5, {1, 1, 1, 1, 1, 1, 1, 1, 0.5f}, 0);
    EXPECT_EQ(anim.params[8], 1.0f);
    // For type 0 both ends are tried: 1e9 comes down to 100000, -600 up to -500 and 60 down to 50.
    const force_field_data vortex = loaded(0, {1e9f, 1, 1, -600, 60, 1, 1, 1, 1}, 0);
    EXPECT_EQ(vortex.params[0], 100000.0f);
    EXPECT_EQ(vortex.params[3], -500.0f);
    EXPECT_EQ(vortex.params[4], 50.0f);
}

TEST(force_field_data, a_parameter_that_is_not_finite_loads_as_the_minimum)
{
    // NaN fails every ordered comparison, so a plain clamp may let it through. Positive infinity
    // also goes to the minimum, not to the maximum, and the minimum is the parameter's own: 0.001
    // for the first two, -500 for the fourth.
    const force_field_data data = loaded(0, {nan, INFINITY, 1, nan, 1, 1, 1, 1, 1}, 0);
    EXPECT_EQ(data.params[0], 0.001f);
    EXPECT_EQ(data.params[1], 0.001f);
    EXPECT_EQ(data.params[3], -500.0f);
}

TEST(force_field_data, flags0_become_the_type_words_bits_and_breaking_needs_rigid)
{
    // Bit 4 asks for breaking and bit 0 for rigid bodies. 0x10 alone therefore leaves the top five
    // bits clear, while 0x11 sets both flags.
    EXPECT_EQ(loaded(1, {}, 0x10).type_word & 0xF800, 0);
    EXPECT_EQ(loaded(1, {}, 0x11).type_word & 0xF800, force_field_data::flag_rigid | force_field_data::flag_break);
    const force_field_data data = loaded(1, {}, 0x0F, 3);
    // The low four bits of flags0 move up by 11: 0x0F becomes 0x7800.
    EXPECT_EQ(data.type_word & 0x7800, 0x7800);
    EXPECT_EQ(data.anim_type(), 3u);
    EXPECT_TRUE(data.has(force_field_data::flag_active)) << "loading keeps the active bit";
    EXPECT_FLOAT_EQ(data.rotation_power.z, 3.0f);

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        data.save_dynamic(*out);
    }
    force_field_data again;
    again.load_dynamic(*reading(storage));
    // The active bit is not part of the saved record. The fresh object starts without it and
    // loading does not set it, so it is masked out of the expected word.
    EXPECT_EQ(again.type_word, data.type_word & ~force_field_data::flag_active);
    for (u32 i = 0; i < force_field_data::param_count; ++i)
        EXPECT_EQ(again.params[i], data.params[i]);
}

TEST(force_field_data, a_short_record_loads_the_limits_and_no_flags)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        // The record ends after the type, so each later read runs past the end.
        out->w_u8(0, "type", "u8", 2);
    }
    force_field_data data;
    // The archive is kept in a variable because its failed state is asked for after the load.
    u_archive_ptr in = reading(storage);
    data.load_dynamic(*in);
    // A failed read marks the archive, yet the record must still come out usable: the type that
    // was present, and finite parameters.
    EXPECT_TRUE(in->failed());
    EXPECT_EQ(data.type(), 2);
    for (float p : data.params)
        EXPECT_TRUE(std::isfinite(p));
}

// ---- in the working world ----

struct ff_world : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        ASSERT_NE(world->main_scene(), nullptr);
    }
    void TearDown() override
    {
        // The bodies made by body() are released here, before the cleanup takes their scene away.
        for (px::rigid_actor* actor : actors)
            world->actor_release(actor);
        physics_world_cleanup(true);
        physics_world_destroy();
    }
    // Makes a 0.5 m cube and enters it in actors, so a test has nothing to release. The kinematic
    // flag is set after creation and, as a change to an actor in the scene, under the write lock.
    px::rigid_dynamic* body(const px::vec3& at, bool kinematic = false)
    {
        px::rigid_actor* actor =
            physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, at, {0.25f, 0.25f, 0.25f});
        EXPECT_NE(actor, nullptr);
        actors.push_back(actor);
        px::rigid_dynamic* dynamic = actor->is_rigid_dynamic();
        if (kinematic) {
            px::scene_write_lock hold(world->main_scene());
            dynamic->set_body_flags(px::body_flag::kinematic);
        }
        return dynamic;
    }
    px::vec3 velocity(px::rigid_dynamic* b)
    {
        px::scene_read_lock hold(world->main_scene());
        return b->linear_velocity();
    }
    // One field step and one scene step of `dt`.
    void step(float dt = 1.0f / 60)
    {
        // The fields go first so that the forces they add are taken up by the simulate call below;
        // in the other order the push would show one step late.
        world->ffs_update(1, 1, 1);
        px::scene* scene = world->main_scene();
        scene->lock_write();
        scene->simulate(dt);
        // True waits for the step to end, so velocities read after step() are the new ones.
        scene->fetch_results(true);
        scene->unlock_write();
    }
    static icform_shape::shape_list sphere(float radius)
    {
        icform_shape::shape_list shapes;
        icform_shape::shape_def* s = shapes.emplace_back();
        s->kind = force_field_data::shape_sphere;
        s->radius = radius;
        return shapes;
    }

    cnxph_world* world = nullptr;
    std::vector<px::rigid_actor*> actors;
};

TEST_F(ff_world, a_field_pushes_the_bodies_in_its_volume_and_never_a_kinematic_one)
{
    gtl::intrusive_ptr<uphysics::i_ph_force_field> field(world->invoke_mc_field(sphere(3), 50, {4, 0, 0}, 1, 0, 0));
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->is_active()) << "a movement-control field waits for activate";
    // The field is made inactive, and without this call the step would push nothing.
    field->activate(1);
    EXPECT_TRUE(field->is_active());
    px::rigid_dynamic* inside = body({2, 0, 0});
    // The nearest face is at x = 4.75, clear of the sphere's radius of 3.
    px::rigid_dynamic* outside = body({5, 0, 0});
    px::rigid_dynamic* kinematic = body({0, 0, 2}, true);
    step();
    EXPECT_GT(velocity(inside).x, 0.1f) << "pushed outward along x";
    EXPECT_NEAR(velocity(inside).z, 0, 1e-3f);
    EXPECT_NEAR(velocity(outside).x, 0, 1e-4f);
    EXPECT_EQ(velocity(kinematic), (px::vec3{}));
    NxForceField* nx = field->is_base_force_field()->first_field();
    // The kinematic body at z = 2 lies inside the sphere as well, so a count of 1 shows that it
    // was filtered out and not merely left unpushed.
    EXPECT_EQ(nx->getIncludeShapeGroup().touched_actors.size(), 1u) << "the kinematic body is never listed";
}

// Two spheres of the field meet the same bodies, and one body has two
// shapes: the gathering lists each shape and each body once.
TEST_F(ff_world, a_gathering_lists_every_touched_shape_and_body_once)
{
    icform_shape::shape_list shapes = sphere(3);
    icform_shape::shape_def* second = shapes.emplace_back();
    second->kind = force_field_data::shape_sphere;
    // Shifted by 1 m, the second sphere still reaches each of the five bodies. The one at x = -2
    // is the closest case: its nearest point is about 2.85 m from this centre, within the radius
    // of 3.
    second->center = {1, 0, 0};
    second->radius = 3;
    gtl::intrusive_ptr<uphysics::i_ph_force_field> field(world->invoke_mc_field(shapes, 50, {4, 0, 0}, 1, 0, 0));
    ASSERT_TRUE(field);
    field->activate(1);
    std::vector<px::rigid_dynamic*> inside;
    for (int i = -2; i <= 2; ++i)
        inside.push_back(body({float(i), 0, 1}));
    {
        px::scene_write_lock hold(world->main_scene());
        px::shape* top = inside[2]->create_shape(px::box_geometry{{0.1f, 0.1f, 0.1f}}, world->mtrl_preset2mtrl(1),
                                                 px::shape_flag::simulation | px::shape_flag::scene_query,
                                                 {{}, {0, 0.3f, 0}});
        ASSERT_NE(top, nullptr);
        // create_shape was given no filter data, so the new shape is put into the body group by
        // hand.
        px::filter_data body_group;
        body_group.word0 = uphysics::clg_body;
        top->set_simulation_filter_data(body_group);
    }
    step();
    const NxForceFieldShapeGroup& group = field->is_base_force_field()->first_field()->getIncludeShapeGroup();
    // Copies, because the checks sort them and the group's own lists are const.
    std::vector<px::rigid_actor*> actors = group.touched_actors;
    std::vector<px::shape*> touched = group.touched_shapes;
    EXPECT_EQ(actors.size(), inside.size());
    // Five bodies with a box each, and the one added box, make six shapes.
    EXPECT_EQ(touched.size(), inside.size() + 1) << "the second shape of the middle body";
    std::sort(actors.begin(), actors.end());
    std::sort(touched.begin(), touched.end());
    // Sorting brings equal pointers together, so adjacent_find reaching the end means no
    // duplicates. The sizes alone would not show a body listed twice while another is missed.
    EXPECT_EQ(std::adjacent_find(actors.begin(), actors.end()), actors.end());
    EXPECT_EQ(std::adjacent_find(touched.begin(), touched.end()), touched.end());
    for (px::rigid_dynamic* b : inside)
        EXPECT_TRUE(std::binary_search(actors.begin(), actors.end(), static_cast<px::rigid_actor*>(b)));
}

TEST_F(ff_world, interactions_follow_the_records_bits)
{
    // No rigid, cloth or fluid bit: activate leaves every type at 4.
    gtl::intrusive_ptr<uphysics::i_ph_force_field> none(world->invoke_mc_field(sphere(1), 1, {1, 0, 0}, 0, 0, 0));
    ASSERT_TRUE(none);
    none->activate(1);
    // With no interaction bit set, activate has nothing to switch on, and the field still reports
    // inactive.
    EXPECT_FALSE(none->is_active());
    const NxForceField* nx = none->is_base_force_field()->first_field();
    EXPECT_EQ(nx->getRigidBodyType(), u32(NX_FF_TYPE_NO_INTERACTION));
    EXPECT_EQ(nx->getFluidType(), u32(NX_FF_TYPE_NO_INTERACTION));

    // update_by_data switches an inactive field with the rigid bit on.
    gtl::intrusive_ptr<uphysics::i_ph_force_field> rigid(world->invoke_mc_field(sphere(1), 1, {1, 0, 0}, 1, 0, 0));
    ASSERT_FALSE(rigid->is_active());
    rigid->update_by_data();
    EXPECT_TRUE(rigid->is_active());
    // The new values go into the record itself: the power to parameter 0 and the x of the velocity
    // to parameter 1.
    rigid->update_power_and_vel(7, {3, 0, 0});
    const force_field_data* data = rigid->is_base_force_field()->_data();
    EXPECT_EQ(data->params[0], 7.0f);
    EXPECT_EQ(data->params[1], 3.0f);
}

// The world's three entry points write these records: the type word (the
// type in the low byte, the flags above; a movement field takes each
// interaction bit from its argument's lowest bit) and parameters 0 and 1,
// the others 0.
TEST_F(ff_world, the_entry_points_write_their_type_words_and_parameters)
{
    using ptr = gtl::intrusive_ptr<uphysics::i_ph_force_field>;
    struct row {
        const char* what;
        ptr field;
        u16 type_word;
        float p0, p1;
    } rows[] = {
        {"explosion", ptr(world->invoke_explosion_field({1, 2, 3}, 4, 10, 5, 1000000)), 0x3401, 10, 5},
        {"wake-up", ptr(world->invoke_wakeup_field(sphere(1), {})), 0x0C09, 0, 0},
        {"movement, rigid and fluid", ptr(world->invoke_mc_field(sphere(1), 2, {3, 4, 5}, 1, 0, 1)), 0x280A, 2, 3},
        {"movement, lowest bits only", ptr(world->invoke_mc_field(sphere(1), 2, {3, 4, 5}, 2, 3, 0)), 0x100A, 2, 3},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(r.field) << r.what;
        const force_field_data* data = r.field->is_base_force_field()->_data();
        ASSERT_NE(data, nullptr) << r.what;
        EXPECT_EQ(data->type_word, r.type_word) << r.what;
        EXPECT_EQ(data->params[0], r.p0) << r.what;
        EXPECT_EQ(data->params[1], r.p1) << r.what;
        for (u32 i = 2; i < force_field_data::param_count; ++i)
            EXPECT_EQ(data->params[i], 0.0f) << r.what << " parameter " << i;
        // The row's pointer still holds a count, so the field is taken out of the world explicitly
        // and not left to the pointer.
        world->destroy_force_field(r.field.get());
    }
}

TEST_F(ff_world, an_explosion_field_acts_at_once_and_is_dropped_when_it_expires)
{
    // The counts below are compared with this one, so the test does not depend on an empty list at
    // the start.
    const u32 before = world->force_field_count();
    gtl::intrusive_ptr<uphysics::i_ph_force_field> blast(world->invoke_explosion_field({0, 0, 0}, 4, 10, 5, 100));
    ASSERT_TRUE(blast);
    EXPECT_TRUE(blast->is_active());
    EXPECT_NE(blast->is_self_destruct_force_field(), nullptr);
    EXPECT_EQ(world->force_field_count(), before + 1);
    // The near box starts 1 m from the centre of a blast of radius 4; the far one begins at 10 on
    // each axis, beyond it.
    _aabb3 near = {{1, -1, -1, 0}, {2, 1, 1, 0}}, far = {{10, 10, 10, 0}, {11, 11, 11, 0}};
    EXPECT_TRUE(blast->in_volume(near));
    EXPECT_FALSE(blast->in_volume(far));
    // Ends the field without waiting for its time. The list loses it only in the next ffs_update,
    // while blast keeps the object alive for the checks that follow.
    blast->is_base_force_field()->force2destruct();
    world->ffs_update(1, 0, 0);
    EXPECT_FALSE(blast->is_contructed());
    EXPECT_EQ(world->force_field_count(), before);
    EXPECT_FALSE(blast->in_volume(near)) << "a destroyed field has the empty box";
}

// The scene's cleanup ends an explosion long before its time and destroys
// a field its owner still holds: no field keeps kernels of a gone scene.
TEST_F(ff_world, scene_cleanup_ends_explosions_and_the_fields_still_held)
{
    gtl::intrusive_ptr<uphysics::i_ph_force_field> blast(world->invoke_explosion_field({0, 0, 0}, 4, 10, 5, 1000000));
    gtl::intrusive_ptr<uphysics::i_ph_force_field> held(world->invoke_mc_field(sphere(1), 1, {1, 0, 0}, 1, 0, 0));
    ASSERT_TRUE(blast && held);
    physics_world_cleanup(true);
    EXPECT_EQ(world->force_field_count(), 0u);
    EXPECT_FALSE(blast->is_contructed());
    EXPECT_FALSE(held->is_contructed());
    // Leaves the world with a scene again, as SetUp did, for TearDown to clean up.
    physics_world_load_cur_scene();
}

TEST_F(ff_world, of_fourteen_active_fields_the_twelve_nearest_act)
{
    std::vector<gtl::intrusive_ptr<uphysics::i_ph_force_field>> fields;
    std::vector<px::rigid_dynamic*> bodies;
    for (int i = 0; i < 14; ++i) {
        fields.emplace_back(world->invoke_mc_field(sphere(1), 20, {4, 0, 0}, 1, 0, 0));
        _matrix at = m4f_identity;
        // The fields stand 5 m apart from x = 10 to x = 75 with a radius of 1, and each body sits
        // 0.5 m from its own centre, so a body is within reach of one field only.
        at.c = {10.0f + 5.0f * float(i), 0, 0, 1};
        fields.back()->update_xform(at);
        fields.back()->activate(1);
        bodies.push_back(body({10.5f + 5.0f * float(i), 0, 0}));
    }
    step();
    for (int i = 0; i < 14; ++i) {
        const bool acted = velocity(bodies[i]).x > 0.01f;
        // Fields 0 to 11, centred up to x = 65, are the twelve nearest; those at 70 and 75 must
        // leave their bodies at rest.
        EXPECT_EQ(acted, i < 12) << "field " << i;
    }
    for (auto& field : fields)
        world->destroy_force_field(field.get());
}

// With the view inside every field's bounding sphere, the fields nearer
// by their centres win. Thirteen fields, each centred d m from the view in
// its own direction with a radius of d + 0.5, and a body in each sphere's
// far side that no other sphere reaches: the field farthest off is the one
// left out.
TEST_F(ff_world, with_the_view_inside_every_field_the_nearer_centres_act)
{
    // The camera belongs to the engine and outlasts the test, so its position is saved here and
    // put back at the end.
    const _vector view = engine.camera().position;
    engine.camera().position = {0, 0, 0, 1};
    constexpr int count = 13;
    std::vector<gtl::intrusive_ptr<uphysics::i_ph_force_field>> fields;
    std::vector<px::rigid_dynamic*> bodies;
    std::vector<px::vec3> outward;
    // Listed farthest first: the list's order does not decide.
    for (int i = count; i-- > 0;) {
        const float angle = 2 * std::numbers::pi_v<float> * float(i) / count;
        const px::vec3 u{std::cos(angle), 0, std::sin(angle)};
        // The distances run from 20 m to 21.2 m. A radius of d + 0.5 takes in the view at the
        // origin with half a metre to spare.
        const float d = 20 + 0.1f * float(i);
        fields.emplace_back(world->invoke_mc_field(sphere(d + 0.5f), 20, {4, 0, 0}, 1, 0, 0));
        _matrix at = m4f_identity;
        at.c = {u.x * d, 0, u.z * d, 1};
        fields.back()->update_xform(at);
        fields.back()->activate(1);
        // At 2d from the view the body is d from its own centre, again half a metre inside. The
        // neighbouring centres are 360 / 13, about 27.7 degrees, round, which leaves it more than
        // 23 m from them and outside their spheres.
        bodies.push_back(body(u * (2 * d)));
        outward.push_back(u);
    }
    step();
    for (int k = 0; k < count; ++k) {
        // The vectors were filled farthest first, so entry k belongs to field 12 - k; entry 0 is
        // field 12, the one left out.
        const int i = count - 1 - k;
        const px::vec3 v = velocity(bodies[k]);
        // The dot product measures the speed along the field's own outward direction, since the
        // bodies are pushed thirteen different ways.
        EXPECT_EQ(v.x * outward[k].x + v.z * outward[k].z > 0.01f, i < 12) << "field " << i;
    }
    for (auto& field : fields)
        world->destroy_force_field(field.get());
    engine.camera().position = view;
}

// The game destroys a field while the physics side updates the fields: the
// update drops fields that are no longer constructed, and with them what may
// be the field's last count. Under AddressSanitizer a second teardown beside
// the game's shows as a use after free.
TEST_F(ff_world, a_field_destroyed_while_the_fields_update_is_torn_down_once)
{
    std::atomic<bool> done = false;
    std::thread physics_side([&] {
        while (!done.load())
            world->ffs_update(1, 1, 0);
    });
    for (int i = 0; i < 300; ++i) {
        // A plain pointer, so the test adds no count of its own that would hide a teardown made
        // twice.
        uphysics::i_ph_force_field* field = world->invoke_mc_field(sphere(1), 1, {1, 0, 0}, 1, 0, 0);
        ASSERT_NE(field, nullptr);
        world->destroy_force_field(field);
    }
    // Set before the join, as the other thread's loop ends only when it sees this.
    done = true;
    physics_side.join();
    // One more update, with the other thread gone, drops fields that were destroyed after its last
    // pass; then the count must be zero.
    world->ffs_update(1, 0, 0);
    EXPECT_EQ(world->force_field_count(), 0u);
}

// A fluid of a few particles that integrates the impulses it receives.
class test_fluid final : public nx_fluid_base {
public:
    void read_lock() const override {}
    void read_unlock() const override {}
    u32 valid_particles_count() const override { return 2; }
    u32 all_particles_count() const override { return 3; }
    // The particle in the middle of the array is the invalid one, so a caller that takes the first
    // valid_particles_count() entries would push the wrong particle. It has to walk all three and
    // ask.
    bool particle_is_valid(u32 index) const override { return index != 1; }
    const float* positions() const override { return &p[0].x; }
    // Positions and velocities are handed out as a float pointer with a stride in bytes, here one
    // whole vec3 from particle to particle.
    u32 positions_stride() const override { return sizeof(px::vec3); }
    const float* velocities() const override { return &v[0].x; }
    u32 velocities_stride() const override { return sizeof(px::vec3); }
    bool is_fluid() const override { return true; }
    px::bounds3 world_bounds(float inflation) const override
    {
        px::bounds3 b;
        for (const px::vec3& each : p)
            b.include(each);
        b.inflate(inflation);
        return b;
    }
    px::filter_data simulation_filter_data() const override { return {uphysics::clg_fluid, 0, 0, 0}; }
    // Indices and forces share one stride in bytes, so both are stepped as byte pointers: entry i
    // starts i * stride bytes after the first. The impulse is added straight to the velocity, as
    // for a mass of 1.
    void add_forces(u32 count, const u32* indices, const px::vec3* forces, u32 stride, px::force_mode mode) override
    {
        last_mode = mode;
        for (u32 i = 0; i < count; ++i) {
            const u32 index = *reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(indices) + i * stride);
            v[index] += *reinterpret_cast<const px::vec3*>(reinterpret_cast<const u8*>(forces) + i * stride);
            ++pushed;
        }
    }

    px::vec3 p[3] = {{1, 0, 0}, {1.5f, 0, 0}, {-1, 0, 0}};
    px::vec3 v[3];
    px::force_mode last_mode = px::force_mode::force;
    u32 pushed = 0;
};

TEST_F(ff_world, an_explosion_pushes_a_fluids_valid_particles_by_impulses_scaled_by_the_step)
{
    test_fluid fluid;
    // Registered by hand, since this fluid is no effect of the world; the field step finds fluids
    // through the scene's list.
    nx_fluid_register(*world->main_scene(), fluid);
    gtl::intrusive_ptr<uphysics::i_ph_force_field> blast(world->invoke_explosion_field({0, 0, 0}, 4, 10, 5, 10000));
    ASSERT_TRUE(blast);
    world->ffs_update(1, 1, 1);
    // Taken off the list before the checks, because the fluid is a local and must not stay listed
    // once the test returns.
    nx_fluid_unregister(*world->main_scene(), fluid);
    EXPECT_EQ(fluid.pushed, 2u) << "the invalid particle is skipped";
    EXPECT_EQ(fluid.last_mode, px::force_mode::impulse);
    // Radial push: gain 10 x (speed 5 - 0) along the direction, times the
    // step.
    EXPECT_NEAR(fluid.v[0].x, 50 * world->step_length(), 1e-4f);
    EXPECT_NEAR(fluid.v[2].x, -50 * world->step_length(), 1e-4f);
    // This particle is 1.5 m from the centre, well within the radius of 4, so its zero velocity
    // comes from being invalid and not from being out of reach.
    EXPECT_EQ(fluid.v[1], (px::vec3{}));
}

} // namespace ff_test
