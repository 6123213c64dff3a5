// Script attractions and timed forces in the real engine, on the running
// demo level: an entity's attraction (the script's attraction block, its
// satellites found through references by id) pulls
// two crates across the floor toward it while a third, beyond the block's
// far distance, stays; a timed push on a crate moves it and leaves the
// world's command queue once its time is up; releasing one crate's shell
// ends every attraction. The engine's own frames step the world and run
// the queue; every wait is on the state looked for.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/kinds/centity.h"
#include "physics/demo/physics_demo.h"
#include "physics/level_doubles.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "support/engine_frames.h"
#include "u_character/commander.h"
#include "u_character/iaction_force.h"
#include "vs_blocks/actions/world/vs_physics_actions.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// A crate. The attraction aims at a shell's owner, so the test keeps the
// owner on its body between frames, as the owner's own update would.
using crate = physics_demo_bodies::sleeper;

gtl::intrusive_ptr<crate> crate_at(float x, float z)
{
    return physics_demo_bodies::box_body<crate>(x, 1, z, 1);
}

// The crates' ids in the level's registry, which the script block's
// references find them by.
constexpr u16 first_crate_id = 940;

_vec3<float> position(cnxph_world& world, const crate& body)
{
    world.lock_simulation();
    const auto p = body.shell->elements[0]->actor->global_pose().p;
    world.unlock_simulation();
    return {p.x, p.y, p.z};
}

float horizontal_distance(const _vec3<float>& a, const _vector& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

void follow_bodies(const std::vector<crate*>& crates)
{
    for (crate* each : crates)
        if (each->shell)
            each->shell->interpolate_transform(each->xform, 0);
}

TEST_F(physics_demo, an_attraction_pulls_crates_a_timed_push_ends_and_a_release_ends_every_attraction)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cnxph_world& world = *physics_world();
    commander::commander& queue = *world.commander();
    const u32 queued_before = queue.size();
    // The rests, the push and the pull take some seconds of game time.
    const support::fixed_frame_time steps(physics_test::frame_step_ms);

    // Two crates 4 m either side of the attracting entity, a third 12 m
    // off, all on the floor (a body beyond it falls to the bottom plane,
    // which takes it out of the world); all settle first.
    gtl::intrusive_ptr<centity> magnet(new centity);
    magnet->xform.c = {-15, 0.5f, 5, 1};
    gtl::intrusive_ptr<crate> west = crate_at(-19, 5), east = crate_at(-11, 5), far = crate_at(-15, 17);
    ASSERT_TRUE(west->shell && east->shell && far->shell);
    const std::vector<crate*> crates = {west.get(), east.get(), far.get()};
    ASSERT_TRUE(support::frames_until([&] { return west->asleep && east->asleep && far->asleep; }, 20000))
        << "the crates never came to rest";
    follow_bodies(crates);

    // A push of half a second moves the far crate along x and leaves the queue by
    // its end time. How far it has gone when the push ends depends on how many
    // frames the half second held: where it comes to rest is measured.
    const float far_x = position(world, *far).x;
    const u32 end = engine.timing().engine_time() + 500;
    ASSERT_TRUE(queue.add_call(new commander::constant_condition,
                               new commander::force_action(far->shell, {4000, 0, 0}, false, 500, false)));
    ASSERT_TRUE(support::frames_until([&] { return queue.size() == queued_before; }, 20000))
        << "the timed push never ended";
    EXPECT_GE(engine.timing().engine_time(), end) << "ended before its time";
    ASSERT_TRUE(support::frames_until([&] { return far->asleep; }, 20000)) << "the pushed crate never stopped";
    EXPECT_GT(position(world, *far).x, far_x + 0.1f) << "the push moved nothing: " << position(world, *far).x - far_x;
    follow_bodies(crates);

    // The script's attraction block: 8,000 N falling to 6,000 N from 1.5 m
    // to 8 m, none nearer or farther; its satellites are the crates, behind
    // its "satellite" output.
    vs::action_attraction block;
    block.min_distance = 1.5f, block.max_distance = 8;
    block.near_power = 0, block.min_power = 8000, block.max_power = 6000, block.far_power = 0;
    block.start_time = 0, block.finish_time = 1000;
    block.early_modif = 1, block.start_modif = 1, block.finish_modif = 1, block.later_modif = 0;
    vs::entity_ref refs[3];
    for (u16 i = 0; i < 3; ++i) {
        ASSERT_TRUE(g_entities->e_register(uobject::object_ref(crates[i]), u16(first_crate_id + i)));
        refs[i].e_set_target(u16(first_crate_id + i));
        vs::input_pins inputs;
        vs::collect_inputs(refs[i], inputs);
        ASSERT_FALSE(inputs.empty());
        ASSERT_TRUE(block.satellite.link(inputs[0]));
    }
    ASSERT_EQ(block.get_satellites_count(), 3u);
    const _vec3<float> far_rest = position(world, *far);
    ASSERT_GT(horizontal_distance(far_rest, magnet->xform.c), 8.5f);
    block.execute(gtl::weak_ptr<uobject>(magnet.get()));
    ASSERT_EQ(queue.size(), queued_before + 1);
    const auto pulled_in = [&] {
        follow_bodies(crates);
        return horizontal_distance(position(world, *west), magnet->xform.c) < 3.0f &&
               horizontal_distance(position(world, *east), magnet->xform.c) < 3.0f;
    };
    ASSERT_TRUE(support::frames_until(pulled_in, 20000)) << "the crates were not pulled in";
    // Caught on their way in, before they meet: each on its own side,
    // pulled straight along x.
    EXPECT_LT(position(world, *west).x, -15.0f);
    EXPECT_GT(position(world, *east).x, -15.0f);
    for (crate* each : {west.get(), east.get()})
        EXPECT_NEAR(position(world, *each).z, 5, 0.2f) << "pulled straight toward the entity";
    const _vec3<float> far_now = position(world, *far);
    EXPECT_NEAR(far_now.x, far_rest.x, 0.05f) << "beyond the far distance nothing pulls";
    EXPECT_NEAR(far_now.z, far_rest.z, 0.05f);

    // Releasing one crate's shell ends the attraction for all of them.
    cphysics_shell::destroy(west->shell, 0);
    west->shell = nullptr;
    ASSERT_TRUE(support::frames_until([&] { return queue.size() == queued_before; }, 20000))
        << "the attraction outlived a released shell";

    cphysics_shell::destroy(east->shell, 0);
    cphysics_shell::destroy(far->shell, 0);
    for (crate* each : crates)
        g_entities->e_unregister(uobject::object_ref(each), 0);
    support::frames(2);
}

} // namespace
