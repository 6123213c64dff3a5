// The demo level's breakable statue in the real engine: its shell, built
// from the statue's physics model, is one element of the skeleton's 15
// bones; wound hits sent through the entity registry gather on it and the
// third breaks it along the skeleton; a game saved with the statue broken
// loads back with the same pieces in the same places; an explosion's hit
// breaks the pieces it reaches further. The engine's own frames deliver
// the hits and step the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fs/compression.h"
#include "core/u_core.h"
#include "level/level_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "physics/demo/physics_demo.h"
#include "physics/shells/nx_element.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr ehit_type wound = 3;

// One piece of a shell: its root bone, its bones and where its body lies.
struct piece {
    u16 root = 0;
    std::vector<u16> bones;
    px::vec3 at;
};

centity* statue()
{
    uobject* found = g_entities->e_find(str_shared("demo_statue")).get();
    return found ? found->dcast_centity() : nullptr;
}

std::vector<piece> pieces_of(cnxph_world& world, const cphysics_shell& shell)
{
    return physics_test::between_steps(world, [&] {
        std::vector<piece> pieces;
        for (const cnxph_element* element : shell.elements) {
            piece p{element->root_bid(), element->shape_bones(), element->actor->global_pose().p};
            std::sort(p.bones.begin(), p.bones.end());
            pieces.push_back(p);
        }
        std::sort(pieces.begin(), pieces.end(), [](const piece& a, const piece& b) { return a.root < b.root; });
        return pieces;
    });
}

std::vector<u16> roots_of(const std::vector<piece>& pieces)
{
    std::vector<u16> roots;
    for (const piece& p : pieces)
        roots.push_back(p.root);
    return roots;
}

float break_impulse(cnxph_world& world, const cphysics_shell& shell)
{
    return physics_test::between_steps(
        world, [&] { return shell.elements.empty() ? -1.0f : shell.elements[0]->get_break_impulse(); });
}

hit_info wound_hit(u16 bone)
{
    hit_info h;
    h.type = wound;
    h.power = 5;
    // The entity hands its shell only pushes of 20 and more.
    h.impulse = 20;
    h.bone = bone;
    h.direction = compression::compress::normal({1, 0, 0});
    return h;
}

TEST_F(physics_demo, the_demo_statue_breaks_under_three_wound_hits_loads_back_broken_and_an_explosion_breaks_it_more)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cnxph_world& world = *physics_world();
    centity* body = statue();
    ASSERT_NE(body, nullptr) << "the demo level holds the statue";
    ASSERT_NE(body->physics_shell, nullptr) << "a physics entity of a skeletal model has a shell";
    cphysics_shell* shell = body->physics_shell;
    EXPECT_TRUE(shell->is_breakable());
    EXPECT_FALSE(shell->breaking_blocked());
    EXPECT_FLOAT_EQ(shell->break_impulse_threshold, vfx::demo_statue_threshold);
    std::vector<piece> whole = pieces_of(world, *shell);
    ASSERT_EQ(whole.size(), 1u) << "no joints: one element";
    EXPECT_EQ(whole[0].bones.size(), 15u);

    // Two hits gather 40, which does not pass the threshold of 40; the
    // third breaks the spine off along the skeleton.
    body->ph_hit(wound_hit(2));
    ASSERT_TRUE(support::frames_until([&] { return break_impulse(world, *shell) == 20; }, 2000))
        << "the first hit never reached the shell";
    body->ph_hit(wound_hit(2));
    ASSERT_TRUE(support::frames_until([&] { return break_impulse(world, *shell) == 40; }, 2000));
    EXPECT_EQ(pieces_of(world, *shell).size(), 1u);
    body->ph_hit(wound_hit(2));
    ASSERT_TRUE(support::frames_until([&] { return pieces_of(world, *shell).size() > 1; }, 2000))
        << "the third hit did not break the statue";
    EXPECT_EQ(roots_of(pieces_of(world, *shell)), (std::vector<u16>{0, 2, 3, 5, 7}));
    EXPECT_FLOAT_EQ(body->health, 85) << "each hit's power came off its health";

    // Saved once the pieces lie still, loaded back: the same pieces where
    // they lay.
    {
        // The pieces fall and settle for some seconds of game time.
        const support::fixed_frame_time steps(physics_test::frame_step_ms);
        ASSERT_TRUE(support::frames_until([&] { return physics_test::shell_asleep(world, *shell); }, 20000))
            << "the pieces never settled";
    }
    const std::vector<piece> broken = pieces_of(world, *shell);
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave statue");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_statue";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload statue");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    body = statue();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->physics_shell, nullptr);
    shell = body->physics_shell;
    const std::vector<piece> loaded = pieces_of(world, *shell);
    ASSERT_EQ(roots_of(loaded), roots_of(broken));
    for (size_t i = 0; i < broken.size(); ++i) {
        EXPECT_EQ(loaded[i].bones, broken[i].bones) << "piece of bone " << broken[i].root;
        EXPECT_NEAR(loaded[i].at.x, broken[i].at.x, 0.02f);
        EXPECT_NEAR(loaded[i].at.y, broken[i].at.y, 0.02f);
        EXPECT_NEAR(loaded[i].at.z, broken[i].at.z, 0.02f);
    }

    // An explosion beside the pieces: its hit breaks what it reaches.
    hit_info blast;
    blast.flags = hit_info::explosion;
    blast.impulse = 100;
    blast.bone = 0;
    blast.point = {loaded[0].at.x, loaded[0].at.y, loaded[0].at.z};
    blast.explosion_radius = 500;
    body->on_explosion(blast.point, 5, 100, 0, 100);
    body->ph_hit(blast);
    ASSERT_TRUE(support::frames_until([&] { return pieces_of(world, *shell).size() > loaded.size(); }, 2000))
        << "the explosion broke nothing";
    console()->execute("disconnect");
    support::frames(3);
}

} // namespace
