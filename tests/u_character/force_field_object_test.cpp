// Force-field level objects in the working physics world: the spawn data
// the writer makes load into a record, volumes and a field around the
// object; a damaged volume count refuses the volumes; the script toggle
// keeps the active bit and switches the field; the script action copies
// its record into an object of the same type and has the field rewrite
// its kernel; unloading gives the field back.

#include <gtest/gtest.h>

#include "level/entity_list_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/kinds/force_field.h"
#include "physics/force_fields/nx_ff_kernels.h"
#include "physics/force_fields/nx_ff_kernels.h"
#include "physics/world/nx_world.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/vs_action_force_field.h"

namespace ff_object_test {

// Loads force-field objects in a physics world made anew for each test and checks that the
// object's record and its engine field stay in step. The fixture's loader writes spawn data into
// an archive and reads it back into a new object. The tests then drive that object by the script
// toggle, the script action, a new transform and unloading. After each they compare ff_data with
// the field reached through counted_field. A field lives in the world, so the scene must be up
// before anything is loaded.
struct ff_objects : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        physics_world_load_cur_scene();
        world = physics_world();
        ASSERT_NE(world->main_scene(), nullptr);
    }
    void TearDown() override
    {
        physics_world_cleanup(true);
        physics_world_destroy();
    }
    gtl::intrusive_ptr<force_field> loaded(const vfx::force_field_fields& fields)
    {
        // The common object part goes into the stream before the force-field part, and one
        // load_dynamic call reads both, so the two writers must keep this order.
        u_archive_ptr in = object_test::round_trip(storage, [&](u_archive& out) {
            vfx::write_object_spawn(out, {.name = "vortex"});
            vfx::write_force_field_spawn(out, fields);
        });
        gtl::intrusive_ptr<force_field> object(new force_field);
        object->load_dynamic(*in, 30);
        return object;
    }

    cnxph_world* world = nullptr;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

TEST_F(ff_objects, spawn_data_load_a_record_volumes_and_a_field_around_the_object)
{
    vfx::force_field_fields fields;
    fields.volumes = {{.type = 2, .radius = 3, .height = 4}};
    gtl::intrusive_ptr<force_field> vortex = loaded(fields);
    // The writer's defaults, which the tests below lean on: type 0 is the one type_vortex selects,
    // and 50 is the gain an action of another type must leave alone.
    EXPECT_EQ(vortex->ff_data.type(), 0);
    EXPECT_EQ(vortex->ff_data.params[0], 50.0f);
    EXPECT_TRUE(vortex->ff_data.has(force_field_data::flag_rigid));
    EXPECT_TRUE(vortex->ff_data.has(force_field_data::flag_fluid));
    ASSERT_EQ(vortex->ff_data.shapes.size(), 1u);
    EXPECT_EQ(vortex->ff_data.shapes[0].kind, force_field_data::shape_capsule);
    uphysics::i_ph_force_field* field = vortex->counted_field();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->is_active()) << "the active bit is the script's";
    EXPECT_EQ(field->is_base_force_field()->first_field()->getCoordinates(), NX_FFC_CYLINDRICAL);

    // Argument 0 switches an inactive field on, 2 switches an active one off. Each time the
    // record's bit and the engine field must change together.
    vortex->vs_action_toggle(0);
    EXPECT_TRUE(vortex->ff_data.has(force_field_data::flag_active));
    EXPECT_TRUE(field->is_active());
    vortex->vs_action_toggle(2);
    EXPECT_FALSE(vortex->ff_data.has(force_field_data::flag_active));
    EXPECT_FALSE(field->is_active());

    // The field follows the object.
    _matrix moved = m4f_identity;
    moved.c = {3, 4, 5, 1};
    vortex->force_transform(moved, 0);
    // 3, 4 and 5 have exact float values, so the pose is compared without a tolerance.
    EXPECT_EQ(field->is_base_force_field()->first_field()->getPose().p, (px::vec3{3, 4, 5}));

    u32 whole = 0, active = 0;
    world->ffs_count(whole, active);
    EXPECT_GE(whole, 1u);
    EXPECT_EQ(active, 0u);
    // Unloading clears the object's own reference at once. The world's count is compared only
    // after ffs_update has run, and must then be one lower.
    const u32 fields_before = world->force_field_count();
    vortex->unload_dynamic();
    EXPECT_EQ(vortex->counted_field(), nullptr);
    world->ffs_update(1, 0, 0);
    EXPECT_EQ(world->force_field_count(), fields_before - 1);
}

TEST_F(ff_objects, a_volume_count_beyond_the_data_or_65535_refuses_the_volumes)
{
    // The two ways a count is refused: 3 fits 16 bits but exceeds the records written, 70000 is
    // above 65535.
    for (u32 claimed : {3u, 70000u}) {
        support::log_capture log;
        vfx::force_field_fields fields;
        fields.volume_count = claimed;
        gtl::intrusive_ptr<force_field> object = loaded(fields);
        EXPECT_TRUE(object->ff_data.shapes.empty()) << claimed;
        EXPECT_EQ(object->counted_field(), nullptr) << "no volume, no field";
        EXPECT_TRUE(log.has("! force field:")) << claimed;
    }
}

TEST_F(ff_objects, the_script_action_retunes_an_object_of_its_type_only)
{
    gtl::intrusive_ptr<force_field> vortex = loaded({});
    ASSERT_NE(vortex->counted_field(), nullptr);
    const auto* kernel =
        static_cast<const NxForceFieldLinearKernel*>(vortex->counted_field()->is_base_force_field()->first_field()->getForceFieldKernel());
    // The kernel pointer and this counter are kept across the action, so the checks below also
    // show that the same kernel is rewritten in place.
    const u32 counter = kernel->change_counter;

    vs::action_force_field action;
    action.record.type_word = u16(force_field_data::type_radial | force_field_data::flag_rigid);
    action.record.params[0] = 99;
    action.execute(gtl::weak_ptr<uobject>(vortex.get()));
    EXPECT_EQ(vortex->ff_data.params[0], 50.0f) << "another type is left alone";

    // The word carries type, flags and animation type together: 0x200 reads back as anim_type 2.
    // The loaded object had flag_rigid and this word has not, so its absence afterwards shows that
    // flags are replaced, not added.
    action.record.type_word = u16(force_field_data::type_vortex | force_field_data::flag_cloth | 0x200);
    action.record.rotation_power = {0, 1, 0};
    action.execute(gtl::weak_ptr<uobject>(vortex.get()));
    EXPECT_EQ(vortex->ff_data.params[0], 99.0f);
    EXPECT_EQ(vortex->ff_data.rotation_power.y, 1.0f);
    EXPECT_EQ(vortex->ff_data.anim_type(), 2u);
    EXPECT_TRUE(vortex->ff_data.has(force_field_data::flag_cloth));
    EXPECT_FALSE(vortex->ff_data.has(force_field_data::flag_rigid));
    EXPECT_EQ(kernel->change_counter, counter + 5) << "five groups rewritten";
    EXPECT_EQ(kernel->desc.velocityMultiplier.m[8], 99.0f) << "the tangential gain is p0";
    EXPECT_TRUE(vortex->counted_field()->is_active()) << "an inactive field is switched on";
}

// The simulator thread reads the object's record while the game frame goes
// on: retuning it then must not tear what a substep reads.
TEST_F(ff_objects, the_script_action_retunes_a_field_the_simulation_is_reading)
{
    gtl::intrusive_ptr<force_field> vortex = loaded({});
    ASSERT_NE(vortex->counted_field(), nullptr);
    // The field is switched on so that the steps below have an active field to evaluate while the
    // record changes.
    vortex->counted_field()->activate(1);
    vs::action_force_field action;
    action.record.type_word = u16(force_field_data::type_vortex | force_field_data::flag_rigid | force_field_data::flag_break);
    for (int i = 0; i < 40; ++i) {
        world->frame_step(1.0f / 60);
        action.record.params[0] = float(i);
        action.execute(gtl::weak_ptr<uobject>(vortex.get()));
    }
    // The last step may still be running, so the record is read under the simulation lock. The
    // loop ends at i = 39, hence 39.
    world->lock_simulation();
    EXPECT_EQ(vortex->ff_data.params[0], 39.0f);
    world->unlock_simulation();
}

} // namespace ff_object_test
