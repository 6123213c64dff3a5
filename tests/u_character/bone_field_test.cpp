// Bone force fields of movement controls in the working world: built on
// the bones and locators a character's records name (a name the skeleton
// lacks gives none), off at 20 m from the view and on at 14 m in the same
// step, posed on the bone with the record's offset, powered only above
// the velocity threshold, never built for a type 4 body, and destroyed
// with the control.

#include <gtest/gtest.h>

#include "objects/base/object_doubles.h"
#include "objects/base/uobject.h"
#include "physics/controllers/cct_scene.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace bone_field_test {

using namespace cct_test;

constexpr float dt = 1.0f / 60;

// A control whose owner's skeleton is the test's.
class boned_control final : public mov_control_nx {
public:
    using mov_control_nx::mov_control_nx;
    uskeleton::skeleton* owner_skeleton() const override { return skeleton; }
    uskeleton::skeleton* skeleton = nullptr;
};

struct bone_fields : scene_fixture {
    void SetUp() override
    {
        console()->command_find("ph_advanced_physX")->execute("1");
        scene_fixture::SetUp();
        using ffp = mov_control::static_params::ff_params;
        params.box_size[0] = {0.3f, 0.9f, 0.3f};
        params.box_center[0] = {0, 0.9f, 0};
        params.mass = 80;
        ASSERT_TRUE(params.force_fields.push_back(
            {str_shared("foot"), ffp::flag_is_bone | ffp::flag_use_mc_vel, 0.5f, {0, 0.25f, 0}, 6, 0.05f}));
        ASSERT_TRUE(params.force_fields.push_back({str_shared("nowhere"), ffp::flag_is_bone, 0.5f}));
        ASSERT_TRUE(params.force_fields.push_back({str_shared("loc_hand"), 0, 0.3f, {}, 2, 1}));
    }
    void TearDown() override
    {
        for (auto& control : controls)
            control->destroy();
        world->update_queues();
        controls.clear();
        scene_fixture::TearDown();
        console()->command_find("ph_advanced_physX")->execute("0");
        world_view({0, 0, 0});
    }
    static void world_view(const px::vec3& at) { engine.camera().position = {at.x, at.y, at.z, 1}; }

    boned_control& make(u32 type, const px::vec3& at)
    {
        owner = new uobject;
        owner->xform.c = {at.x, at.y, at.z, 1};
        gtl::intrusive_ptr<boned_control> control(new boned_control(type, gtl::weak_ptr<uobject>(owner.get())));
        control->skeleton = &skeleton;
        control->params = &params;
        control->on_load_static_data();
        control->setup();
        world->frame_step(dt);
        world->frame_step(dt);
        controls.push_back(control);
        return *control;
    }

    mov_control::static_params params;
    object_test::test_skeleton skeleton{{"root", "foot"}, {"loc_hand"}};
    gtl::intrusive_ptr<uobject> owner;
    std::vector<gtl::intrusive_ptr<boned_control>> controls;
};

TEST_F(bone_fields, are_off_at_20_m_and_on_at_14_m_posed_on_their_bones)
{
    world_view({20, 0, 0});
    boned_control& control = make(mov_control::type_human, {0, 0, 0});
    ASSERT_EQ(control.bone_fields().size(), 2u) << "the record naming no bone gives no field";
    EXPECT_EQ(control.bone_fields()[0].attach, 1);
    EXPECT_EQ(control.bone_fields()[1].attach, 2) << "locators follow the bones";
    EXPECT_EQ(control.bone_fields()[1].record, 2u);
    world->frame_step(dt);
    for (const auto& each : control.bone_fields())
        EXPECT_FALSE(each.field->is_active());

    world_view({14, 0, 0});
    world->frame_step(dt);
    for (const auto& each : control.bone_fields())
        EXPECT_TRUE(each.field->is_active());
    // The foot's field: at the bone (identity) plus the offset, in the world.
    const NxForceField* foot = control.bone_fields()[0].field->is_base_force_field()->first_field();
    EXPECT_NEAR(foot->getPose().p.y, 0.25f, 1e-4f);
    // Standing still: 0.05 x 0 is below 0.1, so no power; the hand's
    // coefficient of 1 gives its full power.
    EXPECT_EQ(control.bone_fields()[0].field->is_base_force_field()->_data()->params[0], 0.0f);
    EXPECT_EQ(control.bone_fields()[1].field->is_base_force_field()->_data()->params[0], 2.0f);

    const u32 fields = world->force_field_count();
    control.destroy();
    EXPECT_TRUE(control.bone_fields().empty());
    // The world's next field update drops them (run here rather than on
    // the simulator thread, which a frame step only starts).
    world->ffs_update(1, 0, 0);
    EXPECT_EQ(world->force_field_count(), fields - 2);
}

TEST_F(bone_fields, are_never_built_for_a_type_4_body)
{
    boned_control& control = make(mov_control::type_special, {0, 0, 0});
    world->frame_step(dt);
    EXPECT_TRUE(control.bone_fields().empty());
    EXPECT_FALSE(control._ffs_enabled());
}

} // namespace bone_field_test
