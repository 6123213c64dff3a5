// The demo level's placed player in the real engine: it becomes the level's
// player, a human the HUD is shown for, hears the events of a camera track
// the game plays, looks through its first-eye camera as the level's view,
// stands at its eye height (lower crouched), moves by its command word
// alone given a body, and keeps the game
// difficulty through a save and its load.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "core/fs/os_file.h"
#include "core/u_core.h"
#include "demo/demo_player_walk.h"
#include "game/player/player_cameras.h"
#include "game/player/player_static_params.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

class player_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
        console()->execute_deferred("map 000");
        ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->frames > 8; }, 20000))
            << "the demo level did not start";
    }
};

TEST_F(player_demo, the_placed_player_is_the_level_player_and_a_human)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr) << "the level has a player";
    EXPECT_EQ(player->name(), str_shared("demo_player"));
    EXPECT_EQ(player->dcast_human(), static_cast<human*>(player));
    EXPECT_TRUE(player->hud_visible()) << "the living level player is shown with the HUD";
}

TEST_F(player_demo, the_player_hears_the_event_of_a_track_the_game_plays)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    player->last_track_event = str_shared();
    // The benchmark flight's one event is at its half (5 s of 10).
    ASSERT_NE(g_game->cameras->play_track(str_shared("levels_tracks\\000_benchmark"), false, 0.45f, {}, 0, 0),
              nullptr);
    const bool heard =
        support::frames_until([&] { return player->last_track_event == str_shared("benchmark_half"); }, 20000);
    g_game->cameras->stop_tracks();
    EXPECT_TRUE(heard) << "heard: '" << player->last_track_event.c_str() << "'";
}

// The demo player's standing eye: 0.92 of its 1.8 m standing box over its
// feet; crouched, of its 1.2 m box.
constexpr float standing_eye = 0.92f * 1.8f;
constexpr float crouching_eye = 0.92f * 1.2f;

// In single play the placed player is the view entity (the demo's puppet
// keeps the control it takes) and its first-eye camera gives the engine's
// view each frame: turned a quarter to the right, then back, the view
// follows from the player's eyes, which stand at its standing eye height
// over its feet; an exclusive track takes the view over.
TEST_F(player_demo, the_players_first_eye_camera_gives_the_engines_view)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(g_level->viewed_entity(), static_cast<uobject*>(player));
    EXPECT_NE(g_level->controlled_entity(), static_cast<uobject*>(player)) << "the puppet keeps the control";
    ASSERT_NE(player->cameras(), nullptr) << "the viewed player has its camera set";
    g_game->cameras->stop_tracks();
    struct turn {
        float yaw;
        _vec3<float> ahead;
    };
    const turn turns[] = {{1.5707964f, {1, 0, 0}}, {0, {0, 0, 1}}};
    for (const turn& t : turns) {
        player->head_angles(0, t.yaw, 0);
        support::frames_for(std::chrono::milliseconds(50));
        const engine_camera& view = engine.camera();
        const _vector feet = player->xform.c;
        EXPECT_NEAR(view.position.x, feet.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(view.position.y, feet.y + standing_eye, 1e-3f);
        EXPECT_NEAR(view.position.z, feet.z, 1e-3f);
        EXPECT_NEAR(view.direction.x, t.ahead.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(view.direction.y, t.ahead.y, 1e-3f);
        EXPECT_NEAR(view.direction.z, t.ahead.z, 1e-3f);
        // The torch's two queries answer the same view.
        const gtl::weak_ptr<uobject> named(player);
        const _vector dir = player_dir(named);
        EXPECT_NEAR(dir.x, t.ahead.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(dir.z, t.ahead.z, 1e-3f);
        _vector at = {};
        ASSERT_TRUE(player_camera_pos(named, at));
        EXPECT_NEAR(at.y, feet.y + standing_eye, 1e-3f);
    }
    _vector ignored = {};
    EXPECT_FALSE(player_camera_pos(gtl::weak_ptr<uobject>(g_level->controlled_entity()), ignored))
        << "the puppet is no player";
    const _vector none = player_dir(gtl::weak_ptr<uobject>(g_level->controlled_entity()));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    // The benchmark flight owns the view while it plays.
    ASSERT_NE(g_game->cameras->play_track(str_shared("levels_tracks\\000_benchmark"), false, 0.2f, {}, 0, 0),
              nullptr);
    player->head_angles(0, 1.5707964f, 0);
    support::frames_for(std::chrono::milliseconds(100));
    EXPECT_GT(std::fabs(engine.camera().direction.x - 1), 1e-3f) << "the track's view, not the player's";
    g_game->cameras->stop_tracks();
    player->head_angles(0, 0, 0);
}

// The walk's legs (tools/lib/demo/demo_player_walk.h): each command word gives
// its state bits and its speed, the player goes on along +x while it moves,
// and sprinting costs stamina.
TEST_F(player_demo, the_player_moves_by_its_command_word)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    const vfx::demo_player_report report = vfx::demo_player_walk(*player, support::frame);
    ASSERT_TRUE(report.built) << "the player's body was built";
    namespace ps = player_state;
    const struct {
        u32 bits;
        float speed;
        bool moves;
    } legs[5] = {
        {ps::forward | ps::walk, 4 * 1.25f, true},      // walk_accel × the console's scale
        {ps::forward, 4 * 1.25f * 1.5f, true},          // × run_coef
        {ps::forward | ps::sprint, 4 * 1.25f * 1.5f * 2, true},  // × sprint_koef
        {ps::jump, -1, false},
        {ps::crouch, -1, false},
    };
    float x = report.start_x;
    for (u32 i = 0; i < 5; ++i) {
        const vfx::demo_player_leg& leg = report.legs[i];
        EXPECT_EQ(leg.states_seen & legs[i].bits, legs[i].bits) << leg.name;
        if (legs[i].speed > 0)
            EXPECT_NEAR(leg.speed, legs[i].speed, 0.05f) << leg.name;
        if (legs[i].moves)
            EXPECT_GT(leg.x, x + 0.3f) << leg.name;
        x = leg.x;
    }
    EXPECT_LT(report.legs[2].stamina, report.legs[1].stamina) << "sprinting costs stamina";
    EXPECT_EQ(report.legs[3].states_seen & ps::sprint, 0u) << "a jump command alone does not sprint";
}

// Crouching lowers the view to the crouching box's eye height over a few
// frames, not at once; standing up brings it back.
TEST_F(player_demo, crouching_lowers_the_eye_over_a_few_frames_and_standing_raises_it)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    g_game->cameras->stop_tracks();
    mov_control* control = player->physics_body()->controller();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return control->is_initialized(); }, 20000)) << "the body was built";
    // The control stays with the puppet: the player's update is asked for
    // in every frame.
    const auto step = [player] {
        g_entity_scheduler.run_once(centityscheduler::object_ref(player));
        support::frame();
    };
    const auto eye_height = [player] { return engine.camera().position.y - player->xform.c.y; };
    const auto steps_until = [&](float height) {
        for (int i = 0; i < 300; ++i, step())
            if (std::fabs(eye_height() - height) < 2e-3f)
                return true;
        return false;
    };
    ASSERT_TRUE(steps_until(standing_eye)) << "standing, the eye is at " << eye_height();
    player->state_target = player_state::crouch;
    step();
    step();
    EXPECT_GT(eye_height(), crouching_eye + 0.05f) << "not at once";
    EXPECT_LT(eye_height(), standing_eye - 1e-3f) << "on its way down";
    EXPECT_TRUE(steps_until(crouching_eye)) << "crouched, the eye is at " << eye_height();
    player->state_target = 0;
    EXPECT_TRUE(steps_until(standing_eye)) << "stood up, the eye is at " << eye_height();
}

// The program's network core keeps the difficulty in the local player's
// record, which the loaded player reads back; without it every load set
// the difficulty to 1.
TEST_F(player_demo, the_difficulty_survives_a_save_and_its_load)
{
    ASSERT_NE(unet, nullptr) << "the program runs with a network core";
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    console()->execute("g_game_difficulty 3");
    ASSERT_EQ(net_core::net_difficulty(), 3);
    // The placement's line has run: the difficulty stays as it was set.
    support::frames(3);
    ASSERT_EQ(net_core::net_difficulty(), 3);

    console()->execute("gamesave difficulty");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_difficulty";
    ASSERT_TRUE(support::frames_until([&] { return vfs::exist_safe(file.c_str()); }, 60000)) << "no save file";
    console()->execute("gameload difficulty");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    // The loaded player's placement defers its line to the main thread.
    support::frames(3);
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr) << "the loaded level has its player";
    EXPECT_EQ(player->difficulty_id(), 3);
    EXPECT_EQ(player->stored_difficulty(), 3);
}

// A hit on the demo player a second into the ramp after a load does the
// ramp's share of its power: the ramp grows from nothing over the class's
// "after_load_damage_restore_timeout" (a script's hit, so that no
// difficulty scales it).
TEST_F(player_demo, a_hit_a_second_after_a_load_does_the_ramps_share)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    const cplayer::static_params* record = player->player_params();
    ASSERT_NE(record, nullptr);
    const u32 ramp = record->after_load_damage_restore_timeout;
    ASSERT_GT(ramp, 1000u);
    const float kept_health = player->health;
    const u32 kept_end = player->after_load_damage_restore;
    player->health = 1;
    player->after_load_damage_restore = engine.timing().engine_time() + ramp - 1000;
    hit_info h;
    h.power = 0.5f;
    h.flags = hit_info::scripted;
    EXPECT_TRUE(player->hit(h));
    EXPECT_NEAR(1 - player->health, 0.5f * 1000.0f / float(ramp), 1e-4f);
    player->health = kept_health;
    player->after_load_damage_restore = kept_end;
}

} // namespace
