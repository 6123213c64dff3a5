// A physics shell's hits, the removal of an element and the joints and
// links it holds, on the demo ragdoll and on box bodies in the working
// world.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/fs/compression.h"
#include "physics/ragdoll_fixture.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_simple_joint.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "support/test_clock.h"

namespace {

using namespace physics_test;

constexpr u16 head_bone = 4;

class shell_hits : public physics_models_fixture {
protected:
    cphysics_shell* ragdoll_shell()
    {
        loading();
        return build(ragdoll(vfx::demo_ragdoll_model, {0, 1, 0}));
    }
    // A free box body of 1 m whose lowest point is at `at`.
    cphysics_shell* box(const _vec3<float>& at)
    {
        ragdoll_owner& owner = ragdoll("none", at);
        owner.model = physics_test::model("box");
        owner.model->bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
        shell_create_params params;
        params.owner = &owner;
        params.collision_group = 1;
        owner.shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
        return owner.shell;
    }
    _vec3<float> velocity(const cnxph_element& element)
    {
        px::scene_read_lock hold(world->main_scene());
        const px::vec3 v = element.dynamic()->linear_velocity();
        return {v.x, v.y, v.z};
    }
    _vec3<float> position(const cnxph_element& element)
    {
        px::scene_read_lock hold(world->main_scene());
        const px::vec3 p = element.actor->global_pose().p;
        return {p.x, p.y, p.z};
    }
    void frames(int count, u32 ms = 16)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(ms);
            world->frame_step(float(ms) / 1000);
        }
    }
    static hit_info hit_of(ehit_type type, float impulse, u16 bone, const _vec3<float>& at)
    {
        hit_info h;
        h.type = type;
        h.impulse = impulse;
        h.bone = bone;
        h.point = at;
        h.direction = compression::compress::normal({1, 0, 0});
        return h;
    }

    level_test::manual_clock clock;
};

// ---- hits ----

TEST_F(shell_hits, a_hit_pushes_the_element_of_its_bone_unless_its_type_or_bone_says_otherwise)
{
    cphysics_shell* shell = ragdoll_shell();
    ASSERT_NE(shell, nullptr);
    cnxph_element& head = *shell->element_by_root_bone(head_bone);
    const _vec3<float> at = nx_com(*head.actor);
    struct row {
        const char* what;
        ehit_type type;
        u16 bone;
        u16 flags;
        bool pushes;
    } rows[] = {
        {"collision", 2, head_bone, 0, false},
        {"ignore", 6, head_bone, 0, false},
        {"an explosion's", 3, head_bone, hit_info::explosion, false},
        {"no bone", 3, 0xFFFF, 0, false},
        {"wound", 3, head_bone, 0, true},
    };
    for (const row& r : rows) {
        hit_info h = hit_of(r.type, 2, r.bone, at);
        h.flags = r.flags;
        const float before = velocity(head).x;
        EXPECT_FALSE(shell->hit(h)) << r.what;
        EXPECT_NEAR(velocity(head).x - before, r.pushes ? 2 / head.mass() : 0.0f, 1e-3f) << r.what;
    }
    // mul_by_mass: the power times the whole shell's mass.
    const float before = velocity(head).x;
    shell->hit(hit_of(9, 2, head_bone, at));
    EXPECT_NEAR(velocity(head).x - before, 2 * shell->mass() / head.mass(), 1e-2f);
}

TEST_F(shell_hits, a_shell_without_a_skeleton_takes_collision_hits_as_impulses)
{
    cphysics_shell* body = box({0, 3, 0});
    ASSERT_NE(body, nullptr);
    cnxph_element& element = *body->elements[0];
    element.root_geom()->bone_id(0);
    element.set_bone_root(0);
    body->hit(hit_of(2, 50, 0, nx_com(*element.actor)));
    EXPECT_NEAR(velocity(element).x, 50 / element.mass(), 1e-3f);
}

// ---- removing an element ----

TEST_F(shell_hits, kill_element_takes_the_element_its_joints_and_tells_the_owner)
{
    cphysics_shell* shell = ragdoll_shell();
    ASSERT_NE(shell, nullptr);
    ragdoll_owner& owner = *owners.back();
    EXPECT_FALSE(shell->element_canbesplited(shell->element_by_root_bone(head_bone)));
    shell->kill_element(99, true, false);
    EXPECT_EQ(shell->elements.size(), 15u) << "no element roots bone 99";

    shell->kill_element(head_bone, false, false);
    EXPECT_EQ(shell->elements.size(), 14u);
    EXPECT_EQ(shell->element_by_root_bone(head_bone), nullptr);
    EXPECT_EQ(shell->joints.size(), 13u) << "the neck's joint went with the head";
    for (cphysics_joint* joint : shell->joints)
        EXPECT_NE(joint->first(), nullptr);
    EXPECT_EQ(owner.break_sounds, 1);
    frames(5);
}

// ---- building while a step runs ----

// The game builds shells while the simulator thread steps (a body dying in
// a frame). Here a second thread steps the main scene without a pause, as
// the simulator thread does in a slow frame, while ragdolls piled on one
// spot are built: their first touches (the floor, each other) are delivered
// while later elements are still being made. A step must never meet an
// element's shapes before they are wrapped, while their user data still
// holds bone numbers.
TEST_F(shell_hits, ragdolls_built_while_the_scene_steps_deliver_their_first_touches)
{
    px::scene* scene = world->main_scene();
    std::atomic<bool> building{true};
    std::atomic<int> steps{0};
    std::thread stepper([&] {
        while (building.load()) {
            scene->lock_write();
            scene->simulate(1.0f / 60);
            scene->unlock_write();
            scene->lock_write();
            scene->fetch_results(false);
            scene->unlock_write();
            ++steps;
        }
    });
    // The builds must meet a stepping scene: a busy machine may start the
    // stepper only after six quick builds.
    while (steps.load() == 0)
        std::this_thread::yield();
    constexpr int piled = 6;
    for (int i = 0; i < piled; ++i)
        ASSERT_NE(build(ragdoll(vfx::demo_ragdoll_model, {0, 0.05f, 0})), nullptr);
    building = false;
    stepper.join();
    EXPECT_GT(steps.load(), 0);
    for (const auto& owner : owners)
        EXPECT_FALSE(owner->shell->elements.empty());
}

// ---- joints ----

TEST_F(shell_hits, a_spherical_joint_holds_an_element_at_a_point_the_game_moves)
{
    cphysics_shell* body = box({0, 3, 0});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->create_spherical_joint(7), nullptr);
    EXPECT_TRUE(body->links.empty());
    cphysics_joint* joint = body->create_spherical_joint(0xFFFF);
    ASSERT_NE(joint, nullptr);
    ASSERT_EQ(body->links.size(), 1u);
    EXPECT_EQ(body->links[0].kind, shell_link::kind_world);
    EXPECT_EQ(body->links[0].bone, 0xFFFF);
    cnxph_element& element = *body->elements[0];
    const _vec3<float> start = position(element);
    frames(60);
    EXPECT_NEAR(position(element).y, start.y, 0.1f) << "held up by its anchor";

    _matrix to = m4f_identity;
    to.c = {start.x + 1, start.y, start.z, 1};
    // The anchor moves in frames of at least one physics step.
    for (int i = 0; i < 30; ++i) {
        body->move_elem_by_mover(joint, to);
        frames(1, 20);
    }
    EXPECT_NEAR(position(element).x, start.x + 1, 0.1f) << "follows its anchor";
    body->destroy_joint(joint);
    EXPECT_TRUE(body->links.empty());
    frames(60);
    EXPECT_LT(position(element).y, start.y - 1) << "falls once let go";
}

// The game moves an anchor once, in a frame shorter than one physics step
// (a pin's pull on its timer): the move waits for the next step instead of
// being lost.
TEST_F(shell_hits, an_anchor_moved_once_in_a_frame_shorter_than_a_step_still_takes_its_element_along)
{
    cphysics_shell* body = box({0, 3, 0});
    ASSERT_NE(body, nullptr);
    cphysics_joint* joint = body->create_spherical_joint(0xFFFF);
    ASSERT_NE(joint, nullptr);
    cnxph_element& element = *body->elements[0];
    frames(60);
    const _vec3<float> start = position(element);
    _matrix to = m4f_identity;
    to.c = {start.x + 1, start.y, start.z, 1};
    frames(1, 2);
    body->move_elem_by_mover(joint, to);
    frames(1, 2);
    frames(60);
    EXPECT_NEAR(position(element).x, start.x + 1, 0.1f) << "the move waited for the next step";
    body->destroy_joint(joint);
}

// ---- links ----

TEST_F(shell_hits, distance_links_between_two_shells_are_recorded_in_both_and_released_once)
{
    cphysics_shell* a = box({0, 5, 0});
    cphysics_shell* b = box({2, 5, 0});
    ASSERT_TRUE(a && b);
    a->_link_to_shell(0xFFFF, b, 0xFFFF, -1);
    a->_link_to_shell(0xFFFF, b, 0xFFFF, -1);
    ASSERT_EQ(a->links.size(), 1u) << "the same pair of bones is linked once";
    ASSERT_EQ(b->links.size(), 1u);
    EXPECT_EQ(b->links[0].shell, a);
    auto* joint = static_cast<cnxph_distance_joint*>(a->links[0].joint);
    float range[2];
    joint->px_joint()->distance_range(range);
    EXPECT_NEAR(range[0], 1.975f, 1e-4f);
    EXPECT_NEAR(range[1], 2.025f, 1e-4f);
    frames(30);
    EXPECT_NEAR(px::length(a->elements[0]->actor->global_pose().p - b->elements[0]->actor->global_pose().p), 2.0f,
                0.05f);

    b->destroy_link(b->links[0]);
    EXPECT_TRUE(a->links.empty());
    EXPECT_TRUE(b->links.empty());

    a->_link_to_shell(0xFFFF, b, 0xFFFF, 0.01f);
    ASSERT_EQ(a->links.size(), 1u);
    static_cast<cnxph_distance_joint*>(a->links[0].joint)->px_joint()->distance_range(range);
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_FLOAT_EQ(range[1], 0.035f);
}

TEST_F(shell_hits, link_to_obj_reaches_the_targets_shell_and_unlink_from_obj_ends_it)
{
    cphysics_shell* a = box({0, 5, 0});
    cphysics_shell* b = box({3, 5, 0});
    ASSERT_TRUE(a && b);
    ragdoll_owner& target = *owners.back();
    world->physics_shell_link_to_obj(a, 0xFFFF, &target, 0xFFFF, 2.5f);
    ASSERT_EQ(a->links.size(), 1u);
    EXPECT_EQ(cphysics_shell::link_target(a->links[0]), &target);
    EXPECT_FLOAT_EQ(a->links[0].distance, 2.5f);
    a->unlink_from_obj(0xFFFF, &target, 0xFFFF);
    EXPECT_TRUE(a->links.empty());
    EXPECT_TRUE(b->links.empty());
    // A destroyed shell's links leave the other shell too.
    a->_link_to_shell(0xFFFF, b, 0xFFFF, -1);
    a->destruct();
    EXPECT_TRUE(b->links.empty());
}

} // namespace
