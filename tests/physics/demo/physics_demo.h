#pragma once
// The real engine of the physics demo tests, started once for every test
// of a binary on the packed demo content, and the box bodies the tests
// drop into its running level. The tests of forces (the command queue's
// pulls and pushes, force fields, particle effects), of contacts and the
// demo statue's breaking, and of shells (falling, ragdoll and cloth shells)
// are binaries of their own, demo_forces/, demo_contacts/ and
// demo_shells/, so that no binary takes a minute on a small machine.

#include <gtest/gtest.h>

#include <string>

#include "core/fs/os_file.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "physics/level_doubles.h"
#include "physics/shells/physics_shell.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/level/igame_level.h"

namespace physics_test {

// The demo content; its level holds the demo ragdoll. No case reads a
// pixel or a light, so the frames draw in the check configuration.
inline bool write_demo_content(const std::string& root)
{
    return support::write_packed_demo_content(root) && support::write_check_config(root);
}

// Reads the world between two simulations.
template <class World, class Read>
auto between_steps(World& world, Read read)
{
    world.lock_simulation();
    auto value = read();
    world.unlock_simulation();
    return value;
}

// The step of the cases' fixed frame times (support::fixed_frame_time),
// where they wait on game time: a slow real frame's length, two of the
// world's substeps of 1/60 s.
inline constexpr u32 frame_step_ms = 33;

// Lets the start-up profile load end, then runs the demo level; a failure
// says which never happened.
inline ::testing::AssertionResult run_demo_level()
{
    if (!support::end_start_up_profile_load())
        return ::testing::AssertionFailure() << "the start-up profile never loaded";
    if (!support::start_demo_level(3))
        return ::testing::AssertionFailure() << "the demo level did not start";
    return ::testing::AssertionSuccess();
}

// Every element of the shell sleeps.
template <class World, class Shell>
bool shell_asleep(World& world, const Shell& shell)
{
    return between_steps(world, [&] { return shell.awake_count == 0; });
}

} // namespace physics_test

// The demo content's engine, started once for every test of a binary.
class physics_demo : public support::demo_engine<&physics_test::write_demo_content> {};

namespace physics_demo_bodies {

// An object of kind `Body` (with a `cphysics_shell* shell` member that its
// slow_physics_shell answers) whose shell is its model's 1 m box, the box's
// lowest point at (x, y, z), in the collision group.
template <class Body>
gtl::intrusive_ptr<Body> box_body(float x, float y, float z, u16 group)
{
    gtl::intrusive_ptr<Body> body(new Body);
    body->model = physics_test::model("demo_box");
    body->model->bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
    body->model->bounding_sphere = {{0, 0.5f, 0}, 0.9f};
    body->xform.c = {x, y, z, 1};
    shell_create_params params;
    params.owner = body.get();
    params.collision_group = group;
    body->shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    return body;
}

// A box body that hears its shell sleep and wake.
class sleeper final : public uobject {
public:
    cphysics_shell* slow_physics_shell() const override { return shell; }
    void on_ph_sleeping_changed(bool awake) override { asleep = !awake; }
    cphysics_shell* shell = nullptr;
    // Written on the thread that drains the world's queues, read between
    // frames.
    bool asleep = false;
};

} // namespace physics_demo_bodies
