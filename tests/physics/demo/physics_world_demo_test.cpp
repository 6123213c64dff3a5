// The physics world in the real engine: the demo level "000" loads its
// scenes; a box dropped 1.8 m onto another lands and sleeps; a released
// actor leaves queries at once and goes five timestamps later; a saved
// game's load cleans the scene up partially and loads it again; leaving the
// level with "disconnect" leaves the library its one default material.

#include <gtest/gtest.h>

#include <string>

#include "core/u_core.h"
#include "physics/demo/physics_demo.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Far from the demo level's own geometry.
constexpr float site = 500;

using physics_test::add_box;

using physics_test::between_steps;

// Whether a box at `p` overlaps anything of the main scene.
bool something_at(cnxph_world& world, const px::vec3& p)
{
    return between_steps(world, [&] {
        px::scene& scene = *world.main_scene();
        scene.lock_read();
        const bool found = scene.overlap(px::box_geometry{{0.1f, 0.1f, 0.1f}}, px::transform{{}, p}, px::filter_data{},
                                         px::query_flag::statics | px::query_flag::dynamics, nullptr);
        scene.unlock_read();
        return found;
    });
}

TEST_F(physics_demo, the_level_steps_its_scene_through_a_load_and_a_disconnect)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cnxph_world* world = physics_world();
    ASSERT_NE(world, nullptr) << "the game made the world at its start";
    ASSERT_NE(world->main_scene(), nullptr);
    ASSERT_NE(world->second_scene(), nullptr);
    ASSERT_NE(world->static_callback(), nullptr) << "the level's contact callback";
    const u32 materials = world->sdk()->material_count();

    // A box 1.8 m above another falls for about 0.6 s of simulated time
    // and comes to rest asleep. Simulated, not game time: the stepper
    // carries time a loaded frame could not simulate over to later frames,
    // so the fall may end sooner after the drop in game time.
    px::rigid_actor* ground = between_steps(
        *world, [&] { return add_box(*world, NX_ACTOR_DESC::type_static, {site, -0.5f, site}, {2, 0.5f, 2}); });
    px::rigid_actor* body = between_steps(*world, [&] {
        return add_box(*world, NX_ACTOR_DESC::type_dynamic, {site, 1.8f + 0.25f, site}, {0.25f, 0.25f, 0.25f});
    });
    ASSERT_TRUE(ground && body);
    const auto substeps_now = [&] { return between_steps(*world, [&] { return world->substep_total(); }); };
    const u64 dropped = substeps_now();
    auto height = [&] { return between_steps(*world, [&] { return body->global_pose().p.y; }); };
    {
        // The fall and the rest take some seconds of game time.
        const support::fixed_frame_time steps(physics_test::frame_step_ms);
        ASSERT_TRUE(support::frames_until([&] { return height() < 0.3f; }, 20000)) << "it never landed";
        EXPECT_GE(float(substeps_now() - dropped) * world->step_length(), 0.55f);
        ASSERT_TRUE(support::frames_until(
            [&] { return between_steps(*world, [&] { return body->is_rigid_dynamic()->is_sleeping(); }); }, 20000))
            << "it never slept";
    }
    EXPECT_NEAR(height(), 0.25f, 0.05f);

    // Released: gone from queries at once, destroyed five timestamps on.
    const px::vec3 on_ground{site, 0.25f, site};
    EXPECT_TRUE(something_at(*world, on_ground));
    const u32 released_at = between_steps(*world, [&] {
        const u32 stamp = world->main_scene()->timestamp();
        world->actor_release(body);
        return stamp;
    });
    EXPECT_FALSE(something_at(*world, on_ground));
    EXPECT_EQ(between_steps(*world, [&] { return world->pending_releases(*world->main_scene()); }), 1u);
    u32 gone_at = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            return between_steps(*world, [&] {
                gone_at = world->main_scene()->timestamp();
                return world->pending_releases(*world->main_scene()) == 0;
            });
        },
        20000));
    EXPECT_GE(gone_at - released_at, 5u);
    between_steps(*world, [&] {
        world->actor_release(ground);
        return 0;
    });

    // A saved game's load takes the scene down partially and builds it
    // again, with the same materials.
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave physics");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_physics";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    {
        support::log_capture log;
        console()->execute("gameload physics");
        ASSERT_TRUE(support::frames_until(
            [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
            << "the load did not finish";
        EXPECT_TRUE(log.has("* [PhysX] scene loaded"));
        EXPECT_FALSE(log.has("[PhysX] initialization started")) << "the world itself stays";
    }
    ASSERT_NE(world->main_scene(), nullptr);
    EXPECT_EQ(world->sdk()->material_count(), materials);
    const u64 substeps = world->substep_total();
    {
        // Once the load's loading screen has stood its second of the
        // engine's clock.
        const support::fixed_frame_time steps(physics_test::frame_step_ms);
        ASSERT_TRUE(support::frames_until([&] { return world->substep_total() > substeps; }, 20000))
            << "the reloaded scene steps";
    }

    // Leaving the level takes its scene down fully.
    console()->execute("disconnect");
    EXPECT_EQ(world->main_scene(), nullptr);
    EXPECT_EQ(world->second_scene(), nullptr);
    EXPECT_EQ(world->sdk()->material_count(), 1u);
    support::frames(3);
}

} // namespace
