// The random chooser: its defaults and script fields, the likeliest source
// without randomize, the game generator's draws with cycle marks and the
// fade-in of recent choices (against an independent model of the scores),
// the movement check, the shortest-path fallback and the world target on
// the ground.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/urandom.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::graph_context;
using graph_doubles::link_pin;
using graph_doubles::probe;
using graph_doubles::score_model;
using graph_test::in_place;

class as_random_chooser : public ::testing::Test {
protected:
    as_random_chooser() { graph_test::ensure_registry(); }

    // `count` sources linked to the probes, with these probabilities.
    void sources_of(const std::vector<float>& probs, u32 unconnected = 0xFFFFFFFFu)
    {
        // sources and probs are parallel lists and are rebuilt to one length, at most four because
        // probes has four entries. The default for unconnected matches no index, so every source
        // is linked. run is left alone, and with it the marks of earlier choices.
        ASSERT_TRUE(chooser.sources.resize(u32(probs.size())));
        chooser.probs.clear();
        for (u32 i = 0; i < probs.size(); ++i) {
            chooser.sources[i].block = i == unconnected ? nullptr : &probes[i];
            ASSERT_TRUE(chooser.probs.push_back(probs[i]));
        }
        chooser.reset_last_chosen();
        // The moments start again with the list.
        as::base_random_chooser copy(chooser);
        for (u32 i = 0; i < probs.size(); ++i)
            EXPECT_EQ(copy.last_chosen(i), 0u);
    }
    // Gives the index of the chosen source, or -1 when there is none. The index is a pointer
    // difference, so it holds only while the sources link to entries of probes. The marks in run
    // carry over from call to call.
    s32 choose(u32 moment)
    {
        as::block_data* chosen = nullptr;
        uskeleton::motion_key key;
        if (!chooser.choose(run, chosen, key, env.object.get(), moment, env.context, str_shared()))
            return -1;
        return s32(static_cast<probe*>(chosen) - probes);
    }

    graph_context env;
    as::base_random_chooser chooser;
    as::base_random_chooser::runtime_data run;
    probe probes[4];
};

TEST_F(as_random_chooser, a_new_chooser_has_two_open_sources_and_the_default_settings)
{
    EXPECT_EQ(chooser.sources.size(), 2u);
    EXPECT_EQ(chooser.sources[0].block, nullptr);
    ASSERT_EQ(chooser.probs.size(), 2u);
    EXPECT_EQ(chooser.probs[0], 0.1f);
    EXPECT_EQ(chooser.probs[1], 0.1f);
    EXPECT_EQ(chooser.last_chosen(0), 0u);
    EXPECT_EQ(chooser.use_movement, 0u);
    EXPECT_EQ(chooser.move_shape, 1u);
    EXPECT_TRUE(chooser.choose_once);
    EXPECT_TRUE(chooser.randomize);
    EXPECT_EQ(chooser.fade, 10000);
    EXPECT_TRUE(chooser.block_exists(nullptr)) << "an unconnected source equals null";
    u_vector16<const as::block_data*> targets;
    chooser.enum_targets(targets);
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_EQ(choose(10), -1) << "nothing connected: nothing chosen";
}

// The loop asks at 100, 200, 300, 400 and 500, so the last moment noted for source 0 is 500. Being
// chosen again and again does not hold a source back here; otherwise one of its equals would get a
// turn.
TEST_F(as_random_chooser, without_randomize_the_likeliest_source_is_always_taken_the_first_of_equals)
{
    chooser.randomize = false;
    sources_of({0.1f, 0.1f, 0.1f});
    const u32 seed = urandom::game.seed;
    for (u32 moment = 100; moment < 600; moment += 100)
        EXPECT_EQ(choose(moment), 0);
    EXPECT_EQ(urandom::game.seed, seed) << "nothing drawn";
    EXPECT_EQ(chooser.last_chosen(0), 500u);
    sources_of({0.1f, 0.3f, 0.2f});
    EXPECT_EQ(choose(700), 1);
    sources_of({0.1f, 0.3f, 0.2f}, 1);
    EXPECT_EQ(choose(800), 2) << "an unconnected source is passed over";
}

TEST_F(as_random_chooser, randomized_choices_follow_the_game_generator_the_cycle_marks_and_the_fade)
{
    sources_of({0.2f, 0.5f, 0.3f});
    chooser.fade = 1000;
    score_model model{{0.2f, 0.5f, 0.3f}, 1000, 4242, 0, {0, 0, 0}};
    // The chooser draws from the global generator and the model from its own seed field. They stay
    // in step only if both start at 4242 and draw equally often, which the seed comparison after
    // every choice checks.
    urandom::game.seed = 4242;
    std::vector<s32> seen;
    for (u32 k = 0; k < 40; ++k) {
        // At steps of 170 the last five choices, up to 850 old, are still inside the fade of 1000,
        // so the ages matter to the scores.
        const u32 moment = 100 + 170 * k;
        const s32 want = model.choose(moment);
        ASSERT_EQ(choose(moment), want) << "choice " << k;
        EXPECT_EQ(urandom::game.seed, model.seed) << "one draw per source";
        // Forty choices make 13 whole cycles of three; the fortieth opens another one, which the
        // loop below leaves out.
        seen.push_back(want);
    }
    // Each cycle of three takes every source once.
    for (u32 k = 0; k + 3 <= seen.size(); k += 3)
        EXPECT_EQ((1 << seen[k]) | (1 << seen[k + 1]) | (1 << seen[k + 2]), 7) << "cycle at " << k;
}

TEST_F(as_random_chooser, a_source_closing_a_cycle_is_faded_in_by_the_smoothstep_of_its_age)
{
    // Two sources: after both were chosen the marks clear; the one chosen
    // last is then held back by 3t² − 2t³ of its age.
    sources_of({0.5f, 0.5f});
    chooser.fade = 1000;
    score_model model{{0.5f, 0.5f}, 1000, 99, 0, {0, 0}};
    urandom::game.seed = 99;
    // The gaps place the preceding choice at different points of the fade: 100 of 1000 gives t =
    // 0.1 and 0.03 − 0.002 = 0.028, 500 gives 0.5, and 1100 lies past the fade. The last two steps
    // of 10 leave a factor of about 0.0003.
    for (u32 moment : {1000u, 1100u, 1150u, 1400u, 1900u, 3000u, 3010u, 3020u})
        ASSERT_EQ(choose(moment), model.choose(moment)) << moment;
}

// ---- movement ----------------------------------------------------------------------

class as_random_chooser_moves : public as_random_chooser {
protected:
    void SetUp() override
    {
        chooser.use_movement = 1;
        chooser.randomize = false;
        // Falling probabilities with randomize off make source 0 the first choice whenever its
        // movement fits, so another result means that it was turned down.
        sources_of({0.3f, 0.2f, 0.1f});
        // Source 0 walks 3 forward, source 1 one to the side, source 2 has
        // no movement.
        probes[0].moves = probes[1].moves = true;
        probes[0].whole_move = {0, 0, 3, 0};
        probes[1].whole_move = {1, 0, 0, 0};
        // The four points are spread evenly and end at the whole move: z = 0, 1, 2, 3 for source 0
        // and x = 0, 1/3, 2/3, 1 for source 1.
        for (u32 i = 0; i < 4; ++i) {
            probes[0].points[i] = {0, 0, float(i), 0};
            probes[1].points[i] = {float(i) / 3.0f, 0, 0, 0};
        }
    }
};

TEST_F(as_random_chooser_moves, a_source_that_fits_the_level_is_chosen_with_its_world_target_on_the_ground)
{
    // The movement is local to the object: 3 forward from x = 10 ends at x = 10, z = 3. The ground
    // lies below the object's own height of 0, so y = -0.5 cannot have come from the object.
    env.object->xform.c = {10, 0, 0, 1};
    env.object->ground_height = -0.5f;
    as::block_data* chosen = nullptr;
    uskeleton::motion_key target;
    ASSERT_TRUE(chooser.choose(run, chosen, target, env.object.get(), 50, env.context, str_shared()));
    EXPECT_EQ(chosen, &probes[0]);
    EXPECT_EQ(env.object->last_shape, 1) << "with the movement shape";
    EXPECT_NEAR(target.position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(target.position.y, -0.5f, 1e-5f) << "snapped to the ground";
    EXPECT_NEAR(target.position.z, 3.0f, 1e-5f);
}

TEST_F(as_random_chooser_moves, when_no_moving_source_fits_a_still_one_passes_at_once_else_the_shortest_path)
{
    // With navigation off neither moving source can pass. Source 2 has no path to check, so it is
    // taken and marked although it is the least likely.
    env.object->navigates = false;
    ground::pos pos;
    uskeleton::motion_key key;
    as::block_data* chosen = nullptr;
    EXPECT_EQ(chooser.choose_local_mov(run, chosen, key, pos, env.object.get(), 10, env.context, str_shared()), 2);
    EXPECT_EQ(run.chosen_mask, 1u << 2);

    chooser.sources[2].block = nullptr;
    // Cleared so that the 0 expected below shows that the fallback sets no bit. With source 2
    // gone, the shorter movement wins, 1 against 3, although source 0 is likelier, and key holds
    // that local movement and not a place in the world.
    run.chosen_mask = 0;
    EXPECT_EQ(chooser.choose_local_mov(run, chosen, key, pos, env.object.get(), 20, env.context, str_shared()), 1);
    EXPECT_EQ(chosen, &probes[1]);
    EXPECT_NEAR(key.position.x, 1.0f, 1e-6f) << "its whole movement";
    EXPECT_EQ(run.chosen_mask, 0u) << "a fallback is not marked";
    EXPECT_FALSE(pos.valid()) << "the tolerant checks reach nothing either";
    EXPECT_GT(env.object->tries, 0u);
}

TEST_F(as_random_chooser_moves, the_movement_check_without_an_object_passes_and_writes_nothing)
{
    uskeleton::motion_key key;
    // Recognisable values go into all three outputs. Without an object they must come back
    // untouched; with an object and a source that does not move, the check passes as well but
    // resets them.
    key.position = {7, 7, 7, 7};
    ground::pos pos;
    pos.cell = 5;
    as::movement_points4 points = {{1, 2, 3, 4}};
    EXPECT_TRUE(as::base_chooser::check_movement(nullptr, &probes[0], env.context, key, pos, points, 1));
    EXPECT_EQ(key.position.x, 7.0f);
    EXPECT_EQ(pos.cell, 5);
    EXPECT_EQ(points[0].x, 1.0f);

    EXPECT_TRUE(as::base_chooser::check_movement(env.object.get(), &probes[2], env.context, key, pos, points, 1));
    EXPECT_EQ(key.position.x, 0.0f) << "no movement: the identity";
    EXPECT_EQ(key.rotation.w, 1.0f);
    EXPECT_FALSE(pos.valid());
    EXPECT_EQ(points[0].x, 0.0f);
}

// ---- the script --------------------------------------------------------------------

as::chooser* chooser_of(as::state& root)
{
    // Good only for scripts whose first block is a chooser, since the cast is not checked.
    return static_cast<as::chooser*>(root.block_by_idx(0));
}

TEST_F(as_random_chooser, fewer_stored_probabilities_than_sources_are_filled_with_the_default)
{
    vfx::anim_state script;
    vfx::chooser_settings settings;
    settings.sources = 5;
    settings.probs = {0.5f, 0.25f, 0.125f};
    settings.choose_once = false;
    settings.randomize = false;
    settings.use_movement = true;
    settings.move_shape = false;
    settings.fade = 250;
    script.graph.add(vfx::chooser_block(settings));
    for (u8 options : {in_place, u8(in_place | 0x04)}) {
        auto root = graph_test::load_root(vfx::anim_script(script, options));
        ASSERT_NE(root, nullptr);
        const as::base_random_chooser& loaded = chooser_of(*root)->choice();
        ASSERT_EQ(loaded.sources.size(), 5u);
        ASSERT_EQ(loaded.probs.size(), 5u);
        // The three stored values keep their places, and the two missing at the end get 0.1, the
        // value a new chooser starts with.
        const float want[] = {0.5f, 0.25f, 0.125f, 0.1f, 0.1f};
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(loaded.probs[i], want[i]);
        EXPECT_FALSE(loaded.choose_once);
        EXPECT_FALSE(loaded.randomize);
        EXPECT_EQ(loaded.use_movement, 1u);
        EXPECT_EQ(loaded.move_shape, 0u);
        EXPECT_EQ(loaded.fade, 250);
    }
    // Saved, it writes one probability per source.
    settings.probs = {0.5f, 0.25f, 0.125f, 0.1f, 0.1f};
    vfx::anim_state full;
    full.graph.add(vfx::chooser_block(settings));
    auto root = graph_test::load_root(vfx::anim_script(script));
    EXPECT_EQ(graph_test::save_root(*root), vfx::anim_script(full));
}

TEST_F(as_random_chooser, a_probability_count_beyond_the_data_fails_the_script)
{
    support::log_capture log;
    vfx::anim_state script;
    script.graph.add({"chooser/random", [](u_archive& out) {
                          out.w_str(0, "caption", "stringz", str_shared());
                          out.w_u32(0, "source_cnt", "u32", 2);
                          out.w_bool8_bits(0, "flags0", "bool8", 2);
                          // The data ends right after this count. 0x40000000 floats of 4 bytes
                          // make 2^32 bytes, which is 0 in 32 bits, so a limit on a 32-bit byte
                          // size would not notice it.
                          out.w_u32(0, "source_cnt_pre", "u32", 0x40000000u);
                      }});
    EXPECT_EQ(graph_test::load_root(vfx::anim_script(script)), nullptr);
    EXPECT_GE(log.count("1073741824 probabilities"), 1);
}

} // namespace
