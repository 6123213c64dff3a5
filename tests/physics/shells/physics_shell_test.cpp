// Physics shells in the working world: the box built from the visual
// model, falling, sleeping and telling the owner; release through the
// world's queue; body operations, attachment, elements' forces, velocity
// and break impulse; the shell's collision form; water events and
// buoyancy.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/shell_cform.h"
#include "physics/level_doubles.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_joint.h"
#include "physics/world/hit_info.h"
#include "physics/world/iwaterzone.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_query.h"
#include "physics/world_box.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// An object that counts what its body and the water tell it.
class body_owner : public uobject {
public:
    // Keeps every notice in order, so a test can catch a repeated or missing change as well as a
    // wrong final state.
    void on_ph_sleeping_changed(bool awake) override { changes.push_back(awake); }
    bool enter_to_water(const hit_info& h) override
    {
        // The hit is copied, because the tests look at it after the call that delivered it has
        // returned.
        entered.push_back(h);
        return true;
    }
    bool exit_from_water(const hit_info& h) override
    {
        left.push_back(h);
        return true;
    }
    cphysics_shell* slow_physics_shell() const override { return shell; }

    std::vector<bool> changes;
    std::vector<hit_info> entered;
    std::vector<hit_info> left;
    cphysics_shell* shell = nullptr;
};

// Both a recorder of water events and the water itself: answering the cast with itself is what
// makes a zone count as water. The surface stands at y 2, which the water tests below rely on.
class water_owner final : public body_owner, public iwaterzone {
public:
    // The query is const but hands out a mutable interface, hence the cast.
    iwaterzone* dcast_iwaterzone() const override { return const_cast<water_owner*>(this); }
    float surface_level() const override { return 2.0f; }
};

// The trigger shape's side of a crossing: a piece whose owner is the zone.
class zone_shape final : public cnx_shape {
public:
    // The zone is held weakly, so the test must keep its owner alive for as long as events name
    // this shape.
    explicit zone_shape(uobject* zone) : m_owner(zone) {}
    const gtl::weak_ptr<uobject>& owner_object() const override { return m_owner; }

private:
    gtl::weak_ptr<uobject> m_owner;
};

// Each test gets its own world with a floor whose top is at y 0, a clock it moves by hand, and a
// list of the shells that teardown must destroy. A test that destroys a shell itself has to take
// it off that list first or straight after.
struct shell_fixture : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        floor = physics_test::add_box(*world, NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {20, 0.5f, 20});
    }
    void TearDown() override
    {
        // The loop goes by reference because destroy() sets the pointer it is given to null.
        for (cphysics_shell*& shell : shells)
            cphysics_shell::destroy(shell, 0);
        // Destroying a shell only queues it, so the queue must run before the world that holds it
        // is taken down.
        world->flush_queues();
        world->actor_release(floor);
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    // An owner at `at` with a model whose box is 1 x 1 x 1 m, from y 0.
    gtl::intrusive_ptr<body_owner> owner_at(const _vec3<float>& at, body_owner* made = nullptr)
    {
        // `made` lets a test pass an owner of a derived class; without it a plain body_owner is
        // created.
        gtl::intrusive_ptr<body_owner> owner(made ? made : new body_owner);
        owner->model = physics_test::model("box");
        // The box stands on the owner's origin instead of being centred on it, so the centre of
        // mass is half a metre higher: an owner at y 3 has its centre at 3.5.
        owner->model->bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
        owner->xform.c = {at.x, at.y, at.z, 1};
        return owner;
    }
    // Makes a shell through the normal creation path. Only a shell that was really made is listed
    // for teardown, while the owner's pointer is set either way and becomes null on failure.
    // Several calls for one owner leave it pointing at the last shell, but all of them are torn
    // down.
    cphysics_shell* shell_for(body_owner& owner, int type = cphysics_shell::st_body, int own_group = 0, u16 group = 1)
    {
        shell_create_params params;
        params.owner = &owner;
        params.collision_group = group;
        params.own_group = own_group;
        params.type = type;
        cphysics_shell* shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
        if (shell)
            shells.push_back(shell);
        owner.shell = shell;
        return shell;
    }
    // The clock moves before each step and by the same amount, so code that reads the clock and
    // code that takes the step's length agree on the time passed.
    void frames(int count, u32 ms = 16)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(ms);
            world->frame_step(float(ms) / 1000);
        }
    }
    // The height is that of the actor's origin, which is the bottom of the box and not its centre.
    // The pose is read under the simulation lock.
    float height(const cnxph_element& element)
    {
        world->lock_simulation();
        const float y = element.actor->global_pose().p.y;
        world->unlock_simulation();
        return y;
    }

    level_test::manual_clock clock;
    cnxph_world* world = nullptr;
    px::rigid_actor* floor = nullptr;
    std::vector<cphysics_shell*> shells;
};

// ---- life ----

TEST_F(shell_fixture, a_shell_without_physics_model_is_its_models_box_that_falls_sleeps_and_tells_its_owner)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->elements.size(), 1u);
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_from_visual_model));
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_mt_safe));
    EXPECT_EQ(shell->get_clg(), 1);
    cnxph_element& box = *shell->elements[0];
    // The mass comes from the product of the half extents, 3000 * 0.125 = 375, although the box is
    // a full cubic metre. Later tests use 375 to turn impulses into speeds.
    EXPECT_NEAR(shell->mass(), 3000 * 0.5f * 0.5f * 0.5f, 0.01f);
    EXPECT_TRUE(box.read_flag(cphysics_base::phf_bone_driven));
    EXPECT_NEAR(height(box), 1.0f, 1e-5f) << "the body starts where its owner stands";

    // 300 frames of 16 ms are 4.8 s. The fall of 1 m takes under half a second, which leaves the
    // rest for the body to settle and fall asleep.
    frames(300);
    EXPECT_NEAR(height(box), 0.0f, 0.05f) << "resting on the floor";
    EXPECT_FALSE(box.is_nx_awake());
    EXPECT_EQ(shell->awake_count, 0u);
    // The whole list is compared: one waking and one falling asleep, with nothing repeated in
    // between.
    EXPECT_EQ(owner->changes, (std::vector<bool>{true, false}));
    // The owner follows the root element.
    _matrix m = owner->xform;
    // The matrix goes in with the owner's old height of 1, so a result near 0 must have come from
    // the body.
    shell->interpolate_transform(m, 0.016f);
    EXPECT_NEAR(m.c.y, 0.0f, 0.05f);
}

// A thrown object (the build option) whose shell is its model's box sweeps
// its body's steps, as one built from a physics model does; others do not.
TEST_F(shell_fixture, a_thrown_objects_box_from_its_model_sweeps_its_steps)
{
    for (const int option : {0, 1}) {
        gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
        // The parameters are filled in by hand because shell_for() has no argument for the build
        // option.
        shell_create_params params;
        params.owner = owner.get();
        params.collision_group = 1;
        params.type = cphysics_shell::st_body;
        params.build_option = option;
        cphysics_shell* shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
        ASSERT_NE(shell, nullptr);
        shells.push_back(shell);
        owner->shell = shell;
        ASSERT_TRUE(shell->read_flag(cphysics_base::phf_from_visual_model));
        ASSERT_EQ(shell->elements.size(), 1u);
        const px::rigid_dynamic* body = shell->elements[0]->actor->is_rigid_dynamic();
        ASSERT_NE(body, nullptr);
        // The flag is compared with the option in both rounds, so an ordinary object that sweeps
        // its steps fails just as a thrown one that does not.
        EXPECT_EQ((body->body_flags() & px::body_flag::swept_contacts) != 0, option != 0) << option;
    }
}

TEST_F(shell_fixture, a_destroyed_shell_is_empty_at_once_and_gone_when_the_world_releases_it)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
    cphysics_shell* shell = shell_for(*owner);
    // This test destroys the shell itself, so it leaves the list first; otherwise teardown would
    // destroy it a second time.
    shells.clear();
    ASSERT_NE(shell, nullptr);
    // The actor is remembered now because destroying the shell empties its element list, and the
    // actor is looked at once more before the queue runs.
    px::rigid_actor* actor = shell->elements[0]->actor;
    // A weak pointer shows when the shell is gone without keeping it alive.
    const gtl::weak_ptr<cphysics_shell> watch(shell);
    cphysics_shell::destroy(shell, 0);
    EXPECT_EQ(shell, nullptr);
    cphysics_shell* left = watch.get();
    ASSERT_NE(left, nullptr) << "alive until the release queue runs";
    EXPECT_TRUE(left->elements.empty());
    // Asking with all bits set returns the whole flag word, so equality also proves that the other
    // flags, such as the one for a box from the visual model, were cleared.
    EXPECT_EQ(left->read_flag(~0u), cphysics_base::phf_mt_safe | cphysics_base::phf_destroyed);
    world->lock_simulation();
    // The actor still exists while it waits for release, and its link back is cut so that nothing
    // reached through it finds a dead element.
    EXPECT_EQ(actor->user_data, nullptr);
    world->unlock_simulation();
    cphysics_shell::reload_model(left);
    EXPECT_TRUE(left->elements.empty()) << "a destroyed shell is never rebuilt";
    world->flush_queues();
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(shell_fixture, an_unknown_type_makes_no_shell_and_a_breakable_type_is_flagged)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
    // Creation fails with null for type 9, so nothing is added to the teardown list.
    EXPECT_EQ(shell_for(*owner, 9), nullptr);
    cphysics_shell* breakable = shell_for(*owner, cphysics_shell::st_breakable);
    ASSERT_NE(breakable, nullptr);
    EXPECT_TRUE(breakable->read_flag(cphysics_base::phf_breakable_type));
    cphysics_shell* additional = shell_for(*owner, cphysics_shell::st_additional);
    ASSERT_NE(additional, nullptr);
    EXPECT_TRUE(additional->read_flag(cphysics_base::phf_additional_shell));
}

TEST_F(shell_fixture, own_inclusion_groups_are_drawn_in_turn_per_collision_group_and_none_past_the_table)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
    // Reads the group from the second filter word of the element's first shape, where the
    // simulation's filter finds it.
    auto drawn = [](cphysics_shell* shell) {
        px::shape* first = nullptr;
        shell->elements[0]->actor->shapes(&first, 1);
        return first->simulation_filter_data().word1;
    };
    cphysics_shell* a = shell_for(*owner, cphysics_shell::st_body, 1, 7);
    cphysics_shell* b = shell_for(*owner, cphysics_shell::st_body, 1, 7);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->read_flag(cphysics_base::phf_own_inclusion_group));
    // Only the difference of the two is checked, because the table outlives a single draw and the
    // first number may depend on what was drawn before.
    EXPECT_EQ(drawn(b), drawn(a) + 1);
    support::log_capture log;
    // Group 200 lies outside the table. The shell is still made, but its filter word stays 0,
    // meaning that no group was drawn.
    cphysics_shell* outside = shell_for(*owner, cphysics_shell::st_body, 1, 200);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(drawn(outside), 0u);
}

// ---- body operations ----

TEST_F(shell_fixture, kinematic_attach_and_detach_switch_the_elements)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];

    shell->kinematic(true);
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_kinematic));
    // A kinematic element no longer drives its bone, so the flag drops with the switch and returns
    // with the switch back.
    EXPECT_FALSE(box.read_flag(cphysics_base::phf_bone_driven));
    shell->kinematic(false);
    EXPECT_TRUE(box.read_flag(cphysics_base::phf_bone_driven));

    _matrix parent = owner->xform;
    // The parent stands 5 m along x from the body, so the position read after two frames shows
    // that the body followed the parent and did not stay at x 0.
    parent.c = {5, 3, 0, 1};
    shell->attach(parent);
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_attached));
    EXPECT_TRUE(box.is_fixed()) << "an attached body hangs from its root";
    frames(2);
    world->lock_simulation();
    EXPECT_NEAR(box.actor->global_pose().p.x, 5.0f, 1e-3f);
    world->unlock_simulation();

    // Detaching with 1 lets go of the parent but leaves the body kinematic, and with 0 hands it
    // back to the simulation. The shell is attached again in between because detaching needs
    // something to undo.
    shell->detach(1);
    EXPECT_FALSE(shell->read_flag(cphysics_base::phf_attached));
    EXPECT_FALSE(box.is_fixed());
    EXPECT_FALSE(box.read_flag(cphysics_base::phf_bone_driven)) << "kept kinematic";
    shell->attach(parent);
    shell->detach(0);
    EXPECT_TRUE(box.read_flag(cphysics_base::phf_bone_driven));
}

TEST_F(shell_fixture, whole_shell_forces_below_a_millinewton_do_nothing_and_masses_are_set_per_element)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    // With one element the whole mass of 90 lands on it, so an impulse of 90 must give exactly 1
    // m/s.
    shell->mass(90);
    EXPECT_NEAR(shell->mass(), 90, 1e-3f);
    shell->wake_up();
    // Were it applied, 0.0005 / 90 would give about 5.6e-6 m/s, which is more than the tolerance
    // of 1e-6, so the check can tell an ignored impulse from a tiny one.
    shell->apply_fi({0.0005f, 0, 0}, true, 0xFFFF);
    EXPECT_NEAR(shell->elements[0]->dynamic()->linear_velocity().x, 0, 1e-6f);
    shell->apply_fi({90, 0, 0}, true, 0xFFFF);
    EXPECT_NEAR(shell->elements[0]->dynamic()->linear_velocity().x, 1, 1e-4f);
    _vec3<float> centre;
    EXPECT_EQ(shell->get_nx_avrg_pos(centre), 1);
    // The average position is that of the centre of mass, half a metre above the owner's origin at
    // 3.
    EXPECT_NEAR(centre.y, 3.5f, 1e-4f);
}

TEST_F(shell_fixture, bone_addressed_operations_name_no_bone_in_their_messages)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    support::log_capture log;
    // The shell has no element for bone 42. Each call must log and return without touching the one
    // element that exists.
    shell->element_fix(42);
    shell->element_unfix(42);
    shell->element_lin_vel(42, {1, 0, 0});
    shell->element_ang_vel(42, {1, 0, 0});
    EXPECT_TRUE(log.has("!G invalid bone id passed to fix!"));
    EXPECT_TRUE(log.has("!G invalid bone id passed to unfix!"));
    EXPECT_TRUE(log.has("!G invalid bone id passed to element_lin_vel!"));
    EXPECT_TRUE(log.has("!G invalid bone id passed to element_ang_vel!"));
    _matrix out;
    EXPECT_FALSE(shell->pose_for_bone(42, out));
    // A model without a skeleton has no root bone, so its single element is filed under 0xFFFF and
    // answers to that number.
    EXPECT_TRUE(shell->element_get_u_xform(0xFFFF, out)) << "the box is the root bone's (none: 0xFFFF)";
    EXPECT_NEAR(out.c.y, 3.0f, 1e-4f);
}

TEST_F(shell_fixture, a_sleep_change_reported_twice_counts_once)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    // One frame lets the shell report its first state, so the count compared below is a settled
    // one.
    frames(1);
    const u32 awake = shell->awake_count;
    const gtl::weak_ptr<cnxph_element> box(shell->elements[0]);
    // The element's state has not changed since the last report, so neither call may move the
    // count. A count that moved with every call would drift and the shell would never seem fully
    // asleep.
    shell->on_sleeping_changed(box);
    shell->on_sleeping_changed(box);
    EXPECT_EQ(shell->awake_count, awake);
}

// ---- elements ----

TEST_F(shell_fixture, break_impulses_stay_within_sixteen_bits_and_bad_sums_count_as_nothing)
{
    // The sum needs neither an actor nor a shell, so a bare element is enough.
    cnxph_element element;
    support::log_capture log;
    // 40000 + 40000 is 80000, over the largest value of sixteen bits. The sum stops at 65535 in
    // place of wrapping to 14464, and the message comes once, for the call that went over.
    element.add_break_impulse(40000);
    element.add_break_impulse(40000);
    EXPECT_EQ(element.get_break_impulse(), 65535.0f);
    EXPECT_EQ(log.count("too high impulse accumulated"), 1);
    element.reset_break_impulse();
    // The sum is kept in whole numbers, so 12.4 reads back as 12.
    element.add_break_impulse(12.4f);
    EXPECT_EQ(element.get_break_impulse(), 12.0f);
    // 12 - 100 is below zero and counts as nothing, since a negative sum would wrap to a large one
    // in an unsigned field.
    element.add_break_impulse(-100);
    EXPECT_EQ(element.get_break_impulse(), 0.0f);
    // Every ordered comparison with NaN is false, so a plain range check can let it through. It
    // has to end as 0 as well.
    element.add_break_impulse(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(element.get_break_impulse(), 0.0f);
}

TEST_F(shell_fixture, an_impulse_trace_takes_the_hits_world_position)
{
    // The owner stands 10 m along x so that world and local positions differ. If the point were
    // taken as local, the push would act far from the centre and spin the box.
    gtl::intrusive_ptr<body_owner> owner = owner_at({10, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    box.wake_up();
    // Through the centre of mass: a push without any turn.
    box.apply_impulse_trace(box.com(), {1, 0, 0}, 375);
    // The box keeps its built mass of 375, so an impulse of 375 gives 1 m/s.
    EXPECT_NEAR(box.dynamic()->linear_velocity().x, 1, 1e-4f);
    EXPECT_NEAR(px::length(box.dynamic()->angular_velocity()), 0, 1e-4f);
}

TEST_F(shell_fixture, pulling_an_element_sets_its_damping_by_distance)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    struct pull_case {
        float distance, linear, angular;
    };
    // Close to the target the linear damping is high and the angular one low; farther away the
    // linear damping halves and the angular one rises.
    for (pull_case c : {pull_case{1, 32, 0.6f}, pull_case{3, 16, 1.6f}}) {
        _matrix target = m4f_identity;
        // The target has the element's own height, so the offset along x is the whole distance. No
        // frame runs between the cases, so both are measured from the same place.
        target.c = {c.distance, 3, 0, 1};
        box.try_move_to(target);
        EXPECT_NEAR(box.dynamic()->linear_damping(), c.linear, 1e-4f) << c.distance;
        EXPECT_NEAR(box.dynamic()->angular_damping(), c.angular, 1e-4f) << c.distance;
    }
}

TEST_F(shell_fixture, moves_within_a_millimetre_leave_the_actor_and_a_long_pause_zeroes_the_velocity)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    const px::transform before = box.actor->global_pose();
    // Starts from the element's present pose, so the offsets added below are the exact lengths of
    // the moves.
    _matrix near = box.bone_pose();
    near.c.x += 0.0005f;
    box.move_to(near, 1);
    // The poses are compared exactly: half a millimetre must cause no write at all, not merely a
    // small one.
    EXPECT_EQ(box.actor->global_pose(), before);
    // The matrix still carries the first half millimetre, which is why the actor ends at 0.5005.
    near.c.x += 0.5f;
    box.move_to(near, 1);
    EXPECT_NEAR(box.actor->global_pose().p.x, 0.5005f, 1e-4f);

    box.kinematic(true);
    // The first call only gives the next one a time to measure from.
    box.update_velocity({0, 0, 0}, {0, 0, 0});
    clock.advance(10);
    box.update_velocity({0, 0, 0}, {0.1f, 0, 0});
    // 0.1 m in 10 ms is 10 m/s.
    EXPECT_NEAR(box.velocity.x, 10, 1e-3f);
    clock.advance(200), clock.advance(50);
    // The same 0.1 m over 0.25 s would be 0.4 m/s, but after so long a gap the motion is not taken
    // as a speed and the result is exactly 0.
    box.update_velocity({0, 0, 0}, {0.1f, 0, 0});
    EXPECT_EQ(box.velocity.x, 0) << "0.25 s since the last";
}

TEST_F(shell_fixture, fixing_leaves_an_element_with_a_saved_velocity_alone)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    // While this flag is up fix() returns without fixing anything. The second half of the test
    // clears it and makes the same call, so the flag alone explains the difference.
    box.raise_flag(cphysics_base::phf_saved_velocity);
    box.fix();
    EXPECT_FALSE(box.is_fixed());
    box.reset_flag(cphysics_base::phf_saved_velocity);
    box.fix();
    EXPECT_TRUE(box.is_fixed());
}

// ---- the shell's form ----

TEST_F(shell_fixture, the_shell_form_answers_rays_through_the_shell_until_it_is_destroyed)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    // The form is given the owner and not the shell, so it can be asked before a shell exists and
    // after it is gone.
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_shell_form(gtl::weak_ptr<uobject>(owner.get()));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->valid());
    const _aabb3 bounds = form->compute_bounds();
    // Its minimum lies above its maximum, so joining it to another box leaves that box as it was.
    EXPECT_GT(bounds.min.x, bounds.max.x) << "the empty box";

    uspatial::ray_defs ray;
    ray.origin = {0, 3.5f, -5};
    ray.dir = {0, 0, 1};
    ray.range = 10;
    // A negative distance marks that no hit has come in yet; the receiver keeps the first one and
    // ignores those after it.
    float distance = -1;
    struct receiver {
        float* distance;
        void take(uspatial::rq_result& r)
        {
            if (*distance < 0)
                *distance = r.distance;
        }
    } take{&distance};
    EXPECT_TRUE(form->_ray_query(ray, fastdelegate::MakeDelegate<&receiver::take>(&take)));
    // The ray starts 5 m in front of the axis at the height of the box's centre and meets the face
    // at z -0.5, so it travels 4.5.
    EXPECT_NEAR(distance, 4.5f, 1e-3f);
    // The box ends at x 0.5, so a ray at x 3 passes it. Nothing is hit, so the empty callback has
    // nothing to receive.
    ray.origin = {3, 3.5f, -5};
    EXPECT_FALSE(form->_ray_query(ray, {}));

    // An owner that never got a shell: its form exists but is not valid and answers no ray.
    gtl::intrusive_ptr<body_owner> bare = owner_at({0, 3, 0});
    gtl::intrusive_ptr<icform> empty = g_nx_cform_creator->create_shell_form(gtl::weak_ptr<uobject>(bare.get()));
    EXPECT_FALSE(empty->valid());
    EXPECT_FALSE(empty->_ray_query(ray, {}));

    cphysics_shell::destroy(shell, 0);
    // destroy() cleared only the local pointer. The list still holds its own copy, which teardown
    // must not destroy again.
    shells.clear();
    EXPECT_FALSE(form->valid()) << "no call on the form needed";
    form->destroy(false);
    empty->destroy(false);
}

// ---- water ----

TEST(shell_water, the_volume_of_a_box_is_three_tenths_of_its_grown_box)
{
    // This test runs without the fixture because it needs one plain actor and no shell, so it
    // brings the world up and down itself.
    physics_world_create();
    cnxph_world* world = physics_world();
    physics_world_load_cur_scene();
    px::rigid_actor* body = physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, {0, 5, 0}, {0.5f, 0.5f, 0.5f});
    world->lock_simulation();
    body->is_rigid_dynamic()->set_mass(100);
    world->unlock_simulation();
    // Each side of the 1 m box grows by one hundredth, and 0.3 of the result is about 0.309 cubic
    // metres. With a mass of 100 the density is then about 323.5.
    const float volume = 0.3f * 1.01f * 1.01f * 1.01f;
    EXPECT_NEAR(calc_actor_volume(*body), volume, 1e-4f);
    EXPECT_NEAR(calc_actor_density_unsafe(*body), 100 / volume, 0.1f);
    world->actor_release(body);
    physics_world_cleanup(true);
    physics_world_destroy();
}

TEST_F(shell_fixture, a_point_below_the_surface_is_pushed_up_and_damped_by_its_depth)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    box.mass(10);
    box.wake_up();
    // The generator is shared by the whole game, so a needless draw here would shift every random
    // value after it. The seed shows whether one was drawn.
    const u32 seed = urandom::game.seed;
    shell->_calculate_buoyancy(box, 2.0f, {0, 2, 0}, 1.0f);
    EXPECT_EQ(urandom::game.seed, seed) << "a point at the surface draws nothing";
    // The point at y 0 is 2 m under the surface, so it is pushed and draws. The damping values
    // below belong to this depth.
    shell->_calculate_buoyancy(box, 2.0f, {0, 0, 0}, 1.0f);
    EXPECT_NE(urandom::game.seed, seed);
    EXPECT_NEAR(box.dynamic()->linear_damping(), 8.2f, 1e-4f);
    EXPECT_NEAR(box.dynamic()->angular_damping(), 1.2f, 1e-4f);
}

TEST_F(shell_fixture, resting_bodies_in_water_get_no_buoyancy)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 0, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    // The flag is raised by hand, which puts the element in water without a zone or an event.
    box.raise_flag(cphysics_base::phf_in_water);
    const float damping = box.dynamic()->linear_damping();
    box.dynamic()->set_linear_velocity({0.1f, 0, 0});
    // The surface at 5 is well above the whole box, so depth cannot be why nothing happens: at 0.1
    // m/s the body counts as resting. The same call at 1 m/s does change the damping.
    shell->_update_in_water(5.0f);
    EXPECT_EQ(box.dynamic()->linear_damping(), damping);
    box.dynamic()->set_linear_velocity({1, 0, 0});
    shell->_update_in_water(5.0f);
    EXPECT_GT(box.dynamic()->linear_damping(), damping);
}

TEST_F(shell_fixture, a_body_in_a_water_zone_hears_both_sides_floats_and_hears_its_exit)
{
    gtl::intrusive_ptr<water_owner> water(new water_owner);
    gtl::intrusive_ptr<zone_shape> trigger(new zone_shape(water.get()));
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 1, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    // 300 over the buoyancy volume of about 0.309 is roughly 971, light enough to float. The built
    // mass of 375 would give about 1213, more than the 1200 on which the test of a denser body is
    // based.
    box.mass(300);
    box.wake_up();
    box.lin_vel({0, -1, 0});
    // The event is made by hand and given straight to the world, so no zone has to stand in the
    // scene. Kind 0 is an entry and kind 1, used below, an exit.
    trigger_event event{trigger, gtl::weak_ptr<uph_shape_base>(box.raycast_shapes[0].geom), 0};
    world->on_event(event);
    ASSERT_EQ(owner->entered.size(), 1u);
    ASSERT_EQ(water->entered.size(), 1u);
    // Each side is told of the other: the body hears the water as initiator and the water hears
    // the body.
    EXPECT_EQ(owner->entered[0].initiator.get(), water.get());
    EXPECT_EQ(water->entered[0].initiator.get(), owner.get());
    // The point is put at the height of the surface, not at the body, which stands at y 1.
    EXPECT_EQ(owner->entered[0].point.y, 2.0f);
    EXPECT_TRUE(box.read_flag(cphysics_base::phf_in_water));
    // Gravity goes off and the body is enrolled together. From here on its rise and fall come from
    // the buoyancy that the world applies in each frame.
    EXPECT_FALSE(box.gravity_enabled());
    EXPECT_EQ(world->buoyancy_record_count(), 1u);
    // The flag set by the first entry makes a second one count for nothing, so a body is not
    // enrolled or announced twice.
    world->on_event(event);
    EXPECT_EQ(owner->entered.size(), 1u) << "already in water";

    // Without gravity, pushed up while under the surface and damped by its
    // depth, a sinking body stops in the water, off the floor.
    box.lin_vel({0, -1, 0});
    // 240 frames are 3.84 s. An undamped body sinking at 1 m/s from y 1 would reach the floor
    // after one second, so a height above 0.2 shows that the water held it.
    frames(240);
    EXPECT_GT(height(box), 0.2f);
    EXPECT_LT(height(box), 2.0f);
    world->lock_simulation();
    EXPECT_LT(std::fabs(box.dynamic()->linear_velocity().y), 0.2f);
    world->unlock_simulation();

    event.kind = 1;
    // The exit has to undo all that the entry did: flag, gravity and enrolment. A record left
    // behind would go on pushing a body that is out of the water.
    world->on_event(event);
    EXPECT_EQ(owner->left.size(), 1u);
    EXPECT_EQ(water->left.size(), 1u);
    EXPECT_FALSE(box.read_flag(cphysics_base::phf_in_water));
    EXPECT_TRUE(box.gravity_enabled());
    EXPECT_EQ(world->buoyancy_record_count(), 0u);
}

TEST_F(shell_fixture, a_body_denser_than_water_is_slowed_and_not_enrolled)
{
    gtl::intrusive_ptr<water_owner> water(new water_owner);
    gtl::intrusive_ptr<zone_shape> trigger(new zone_shape(water.get()));
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 5, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    cnxph_element& box = *shell->elements[0];
    // One tenth more than 1200 times the buoyancy volume, about 408, so the density comes out
    // above that of water by a clear margin.
    box.mass(1200 * 1.01f * 1.01f * 1.01f * 0.3f * 1.1f);
    box.wake_up();
    box.lin_vel({0, -10, 0});
    world->on_event(trigger_event{trigger, gtl::weak_ptr<uph_shape_base>(box.raycast_shapes[0].geom), 0});
    // The entry cuts the speed from 10 to a tenth of it at once. Gravity stays on and no record is
    // made, so the body goes on sinking by itself.
    EXPECT_NEAR(box.dynamic()->linear_velocity().y, -1, 1e-4f);
    EXPECT_TRUE(box.gravity_enabled());
    EXPECT_EQ(world->buoyancy_record_count(), 0u);
    EXPECT_EQ(owner->entered.size(), 1u) << "the enter events still fire";
}

TEST_F(shell_fixture, other_triggers_reach_the_owner_as_trigger_contacts)
{
    gtl::intrusive_ptr<body_owner> zone(new body_owner);
    gtl::intrusive_ptr<zone_shape> trigger(new zone_shape(zone.get()));
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 5, 0});
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    // The zone's owner here is a plain body_owner with no water side, so a crossing must not reach
    // the water methods of either object.
    world->on_event(trigger_event{trigger, gtl::weak_ptr<uph_shape_base>(shell->elements[0]->raycast_shapes[0].geom), 0});
    EXPECT_TRUE(owner->entered.empty());
    EXPECT_TRUE(zone->entered.empty());
}

} // namespace

namespace {

// ---- joints ----

px::rigid_actor* bone_body(cnxph_world& world, const px::vec3& at, u16 bone)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {0.25f, 0.25f, 0.25f};
    box.material = world.mtrl_preset2mtrl(1);
    // The pointer field carries the bone number itself and must never be followed as an address.
    // The lookups by bone later find the shape through it.
    box.user_data = reinterpret_cast<void*>(uintptr_t(bone));
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    desc.global_pose.p = at;
    desc.density = 1;
    // The shape is handed over by address, so it has to stay in scope until the actor has been
    // created.
    EXPECT_TRUE(desc.shapes.push_back(&box));
    return world.actor_create(world.main_scene(), &desc, "physics_shell_test::bone_body", 0, 0);
}

struct bone_at {
    px::vec3 at;
    u16 bone;
};

// A new shell of the owner's (kept in `shells`) with one element per bone
// body, in the order given.
cphysics_shell* bone_shell(cnxph_world& world, std::vector<cphysics_shell*>& shells, uobject& owner,
                           std::initializer_list<bone_at> bones, std::vector<cnxph_element*>& elements)
{
    // Put together by hand, as the normal creation path would build a single box from the owner's
    // model. It joins the list at once, so teardown also covers a test that stops early.
    cphysics_shell* shell = new cphysics_shell;
    shells.push_back(shell);
    shell->owner_set(&owner);
    // Elements are added under the shell's write lock, which is held until the function returns.
    ph_write_lock hold(*shell);
    for (const bone_at& b : bones)
        elements.push_back(shell->_create_element(bone_body(world, b.at, b.bone), b.bone, m43f_identity, 0));
    return shell;
}

TEST_F(shell_fixture, element_joints_know_their_elements_and_bone_and_release_their_joint_once)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    std::vector<cnxph_element*> made;
    cphysics_shell* shell = bone_shell(*world, shells, *owner, {{{0, 4, 0}, 1}, {{0, 3, 0}, 2}}, made);
    cnxph_element* upper = made[0];
    cnxph_element* lower = made[1];
    px::physics& sdk = *world->sdk();
    // Joints are created under the simulation lock. A null actor stands for the world.
    auto joint_of = [&](px::rigid_actor* a, px::rigid_actor* b) {
        world->lock_simulation();
        px::joint* made = sdk.create_d6_joint(a, {}, b, {});
        world->unlock_simulation();
        return made;
    };

    cnx_6dof_joint_base* both = new cnx_6dof_joint_base;
    // create() is not told which shell it belongs to, so the joint is added first and what it
    // needs of the shell is known by then.
    shell->add_joint(both);
    both->create(joint_of(upper->actor, lower->actor), nullptr, nullptr);
    EXPECT_EQ(both->first(), upper);
    EXPECT_EQ(both->second(), lower);
    // With an element on both sides the joint takes the bone of the first.
    EXPECT_EQ(both->bone, 1);
    EXPECT_EQ(both->my_actor(1), lower->actor);
    EXPECT_EQ(both->is_6dof_joint(), both);
    EXPECT_EQ(both->is_6dof_joint_interp(), nullptr);

    // Held to the world: the layer keeps the world as the second side.
    cnx_6dof_joint_interp* held = new cnx_6dof_joint_interp;
    shell->add_joint(held);
    held->create(joint_of(nullptr, lower->actor), floor, nullptr);
    // Only the second side was an element, and it is moved to the first place, so the joint's bone
    // is 2. The floor is kept apart as the actor it is linked to.
    EXPECT_EQ(held->first(), lower);
    EXPECT_EQ(held->second(), nullptr);
    EXPECT_EQ(held->bone, 2);
    EXPECT_EQ(held->get_world_link_actor(), floor);

    // No element on either side: the skeleton's root (none here).
    cnx_6dof_joint_base* loose = new cnx_6dof_joint_base;
    shell->add_joint(loose);
    // The cast picks the overload that takes a ready joint; a bare null could not tell the
    // overloads apart.
    loose->create(static_cast<px::joint*>(nullptr), nullptr, nullptr);
    EXPECT_EQ(loose->bone, 0xFFFF);

    // Destroying gives the layer's joint up for release and clears the pointer. The second call
    // finds the pointer empty and must queue nothing, or the same joint would be released twice.
    both->destroy();
    EXPECT_EQ(both->px_joint(), nullptr);
    const u32 pending = world->pending_releases(*world->main_scene());
    both->destroy();
    EXPECT_EQ(world->pending_releases(*world->main_scene()), pending) << "nothing swept at once";
    // A destroyed joint stays in the shell's list; only destruct() empties the lists.
    EXPECT_EQ(shell->joints.size(), 3u);
    shell->destruct();
    EXPECT_TRUE(shell->joints.empty());
    EXPECT_TRUE(shell->elements.empty());
}

TEST_F(shell_fixture, bone_lookups_find_shapes_joints_links_and_connections_and_a_preset_sets_every_material)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    std::vector<cnxph_element*> made;
    cphysics_shell* shell =
        bone_shell(*world, shells, *owner, {{{0, 4, 0}, 1}, {{0, 3, 0}, 2}, {{3, 3, 0}, 5}}, made);
    cnxph_element* upper = made[0];
    cnxph_element* lower = made[1];
    cnxph_element* apart = made[2];
    world->lock_simulation();
    px::joint* d6 = world->sdk()->create_d6_joint(upper->actor, {}, lower->actor, {});
    world->unlock_simulation();
    cnx_6dof_joint_base* joint = new cnx_6dof_joint_base;
    shell->add_joint(joint);
    joint->create(d6, nullptr, nullptr);

    // What each bone should find. The joint is filed under its first side alone, so bone 2 has no
    // joint of its own although it is connected. Bone 5 has an element without a joint, and bone 7
    // has nothing.
    struct row {
        u16 bone;
        cnxph_element* element;
        cphysics_joint* joint;
        bool connected;
    } rows[] = {{1, upper, joint, true}, {2, lower, nullptr, true}, {5, apart, nullptr, false},
                {7, nullptr, nullptr, false}};
    for (const row& r : rows) {
        EXPECT_EQ(shell->geom_by_bone(r.bone), r.element ? r.element->geom_by_bone(r.bone) : nullptr) << r.bone;
        // The line above would also pass if both lookups wrongly gave null, so this one asks that
        // a shape is found exactly when the bone has an element.
        EXPECT_EQ(r.element == nullptr, shell->geom_by_bone(r.bone) == nullptr) << r.bone;
        EXPECT_EQ(cphysics_shell::get_link_element(shell, r.bone), r.element) << r.bone;
        EXPECT_EQ(shell->joint_by_bone(r.bone), r.joint) << r.bone;
        if (r.element) {
            EXPECT_EQ(shell->is_connected(r.element), r.connected) << r.bone;
        }
    }
    EXPECT_EQ(cphysics_shell::get_link_element(nullptr, 1), nullptr);
    EXPECT_FALSE(shell->is_connected(nullptr));

    shell->set_mtrl_preset(2);
    for (cnxph_element* element : {upper, lower, apart}) {
        px::shape* shape = element->root_geom()->nx_collide_shape();
        EXPECT_EQ(shape->get_material(), world->mtrl_preset2mtrl(2));
    }
    // Preset 4 does not exist, and asking for it must leave the materials of preset 2 in place and
    // not clear them.
    shell->set_mtrl_preset(4);
    EXPECT_EQ(upper->root_geom()->nx_collide_shape()->get_material(), world->mtrl_preset2mtrl(2))
        << "no such preset";
    shell->destruct();
}

} // namespace

namespace {

// ---- the skeleton's callback ----

using physics_test::skeletal_model;

TEST_F(shell_fixture, a_simulated_shell_is_its_skeletons_callback_until_it_turns_kinematic)
{
    // The owner is put together by hand because owner_at() gives a model without the skeleton
    // instance that this test watches.
    gtl::intrusive_ptr<body_owner> owner(new body_owner);
    gtl::intrusive_ptr<skeletal_model> model(new skeletal_model);
    model->bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
    owner->model = model;
    owner->xform.c = {0, 3, 0, 1};
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->ready());
    EXPECT_TRUE(shell->elements[0]->read_flag(cphysics_base::phf_bone_callback_on));
    // The element stops driving its bone and drops its callback. As it was the only one, the
    // skeleton's pointer back to the shell is cleared too.
    shell->kinematic(true);
    EXPECT_FALSE(shell->ready()) << "the last element's callback gone: the skeleton has none";
    EXPECT_EQ(model->instance.bone_callback, nullptr);
}

TEST_F(shell_fixture, a_callback_for_a_bone_without_element_logs_and_leaves_the_matrix)
{
    gtl::intrusive_ptr<body_owner> owner = owner_at({0, 3, 0});
    owner->name(str_shared("crate_7"));
    cphysics_shell* shell = shell_for(*owner);
    ASSERT_NE(shell, nullptr);
    uskeleton::bone_def bone;
    bone.name = str_shared("hand");
    // The shell's only element is filed under 0xFFFF, so bone 5 finds none.
    bone.id = 5;
    _matrix m = m4f_identity;
    m.c = {1, 2, 3, 1};
    support::log_capture log;
    // The matrix must come out as it went in, so the bone keeps its animated place. The height of
    // 2 could not come from the body, which is at 3.
    shell->callback(m, &bone, 0);
    EXPECT_EQ(log.count("!P: physics callback - no element for bone [hand] found! Object: [crate_7]"), 1);
    EXPECT_EQ(m.c.y, 2.0f);
    // Without a bone there is no name to print, and the message says "unknown" in its place.
    shell->callback(m, nullptr, 0);
    EXPECT_TRUE(log.has("no element for bone [unknown] found"));
}

} // namespace

namespace {

TEST(shell_water, ph_buoyancy_params_asks_for_an_entity_and_changes_nothing)
{
    uconsole::command* command = console()->command_find("ph_buoyancy_params");
    ASSERT_NE(command, nullptr);
    support::log_capture log;
    command->execute("");
    EXPECT_TRUE(log.has("! Need entity name as argument!"));
    // With a name given the command has nothing to ask for, so the count of the message stays at
    // the one from the empty call.
    command->execute("crate_7");
    EXPECT_EQ(log.count("! Need entity name as argument!"), 1);
}

} // namespace
