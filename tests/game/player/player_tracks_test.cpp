// The camera tracks the player's state and vitals play through the game's
// camera manager when the player is the level's control entity: sprint,
// crouch and the ladder follow the movement state, a teleport ends the
// sprint's at once, the animation's jump signals play the jump's, a health
// band plays its track while the health is in it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "level/camera_track_writer.h"
#include "core/math/constants.h"
#include "game/camera/camera_track_data.h"
#include "game/camera/track_doubles.h"
#include "game/cameras/ccamera_track_game.h"
#include "game/player/lean_doubles.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/sight/cplayer_lean.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/player/sight/cplayer_use.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "vEdiroz/game/camera_manager.h"

namespace player_tracks_cases {

namespace ps = player_state;

class test_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return carried; }
    ::inventory* carried = nullptr;
};

class player_level final : public support::level_double {
public:
    uobject* player() const override { return own; }
    uobject* own = nullptr;
};

vfx::camera_track_record looped_track(const std::string& name)
{
    return track_test::still_track(name, 60, track_relative | track_looped);
}

class player_tracks : public track_test::services {
protected:
    void SetUp() override
    {
        services::SetUp();
        tracks.emplace(vfx::anims_file(
            {looped_track("sprint"), looped_track("crouch"), looped_track("ladder"), looped_track("hurt"),
             looped_track("jump_in"), looped_track("jump_idle"), looped_track("jump_out"), looped_track("jump_end"),
             looped_track("lean_left"), looped_track("lean_right")},
            0, 1, false));
        record.sprint_camera_track = str_shared("sprint");
        record.sprint_camera_track_accrue = 1;
        record.sprint_camera_track_falloff = -1;
        record.crouch_camera_track = str_shared("crouch");
        record.ladder_camera_track = str_shared("ladder");
        record.jump_in_track = str_shared("jump_in");
        record.jump_idle_track = str_shared("jump_idle");
        record.jump_idle_track_falloff = -1;
        record.jump_out_track = str_shared("jump_out");
        record.fall_in_track = str_shared("jump_in");
        record.jump_end_track = str_shared("jump_end");
        record.jump_end_track_min_speed = 4;
        record.jump_end_track_max_speed = 10;
        cplayer::static_params::health_set_rec& band = record.health_sets.emplace_back();
        band.threshold = 0.5f;
        band.track = str_shared("hurt");
        record.balance_sets.resize(6);
        player.current_params(record);
        player.health = 1;
        level.own = &player;
        level.control_entity(&player);
        g_level = &level;
    }
    void TearDown() override
    {
        game.cameras->stop_tracks();
        tracks.reset();
        g_level = nullptr;
        services::TearDown();
    }
    bool playing(const char* name) { return game.cameras->find_track(str_shared(name)) != nullptr; }

    cplayer::static_params record;
    test_player player;
    player_level level;
    std::optional<track_test::game_tracks> tracks;
};

TEST_F(player_tracks, sprint_crouch_and_the_ladder_follow_the_state)
{
    const struct {
        u32 state;
        bool sprint, crouch;
        const char* what;
    } steps[] = {
        {ps::forward | ps::sprint, true, false, "sprinting starts the sprint track"},
        {ps::forward, false, false, "and its end stops it"},
        {ps::crouch, false, true, "crouching starts the crouch track"},
        {ps::crouch | ps::forward, false, true, "moving on crouched keeps it"},
        {0, false, false, "standing up stops it"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        player.apply_state_real(s.state);
        EXPECT_EQ(player.state_real, s.state);
        EXPECT_EQ(playing("sprint"), s.sprint);
        EXPECT_EQ(playing("crouch"), s.crouch);
    }
    player.apply_state_real(ps::ladder | ps::forward);
    player.update_stats(0.01f);
    EXPECT_TRUE(playing("ladder")) << "climbing plays the ladder track";
    player.apply_state_real(0);
    EXPECT_FALSE(playing("ladder")) << "the climb's end stops it";
}

TEST_F(player_tracks, a_teleport_ends_the_sprint_track_at_once)
{
    // A sprint's end lets its track fade over 5 s.
    record.sprint_camera_track_falloff = 5;
    player.apply_state_real(ps::forward | ps::sprint);
    player.apply_state_real(ps::forward);
    ASSERT_TRUE(playing("sprint")) << "fading";
    player.apply_state_real(ps::forward | ps::sprint);
    ASSERT_TRUE(playing("sprint"));
    _matrix there = m4f_identity;
    there.c = {2, 0, 3, 1};
    player.force_transform(there, 0);
    EXPECT_FALSE(playing("sprint"));
    EXPECT_EQ(player.state_real, 0u) << "the state stops with the commands";
}

TEST_F(player_tracks, the_jump_signals_play_the_jumps_tracks_and_the_evade_signals_set_its_phase)
{
    player.on_signal(str_shared("jump_start_begin"));
    EXPECT_FALSE(playing("jump_in")) << "on the ground no jump track starts";
    player.start_track(str_shared("jump_in"), 0, -1);
    player.start_track(str_shared("jump_idle"), 0, -1);
    player.on_signal(str_shared("jump_landing_end"));
    EXPECT_FALSE(playing("jump_in")) << "the landing's end stops the jump's tracks";
    EXPECT_FALSE(playing("jump_idle"));
    EXPECT_TRUE(playing("jump_out")) << "and starts the landing's";
    player.on_signal(str_shared("evade_started"));
    EXPECT_EQ(player.evade_state, 1);
    player.on_signal(str_shared("evade_finished"));
    EXPECT_EQ(player.evade_state, 2);
    player.on_signal(str_shared("jump_landing_begin"));
    EXPECT_EQ(player.evade_state, 2) << "another signal changes nothing";
}

TEST_F(player_tracks, a_health_band_plays_its_track_while_the_health_is_in_it)
{
    player.health = 0.3f;
    player.health_restore(0.01f);
    EXPECT_TRUE(playing("hurt"));
    EXPECT_EQ(player.health_track, str_shared("hurt"));
    player.health = 0.8f;
    player.health_restore(0.01f);
    EXPECT_FALSE(playing("hurt")) << "above every band the track stops";
    EXPECT_EQ(player.health_track.size(), 0u);
}

TEST_F(player_tracks, a_track_with_a_factor_is_found_by_its_tag_and_a_landing_scales_its_own)
{
    icamera_track* shake = player.start_track(str_shared("hurt"), false, str_shared("shake"), 0.3f);
    ASSERT_NE(shake, nullptr);
    EXPECT_TRUE(playing("shake")) << "found by the tag";
    EXPECT_FLOAT_EQ(shake->factor(), 0.3f);
    EXPECT_EQ(player.start_track(str_shared("hurt"), true, str_shared("shake"), 0.7f), shake)
        << "reused: nothing new starts";
    EXPECT_FLOAT_EQ(shake->factor(), 0.7f);
    EXPECT_EQ(player.start_track(str_shared("unknown"), false, str_shared("other"), 1), nullptr);
    EXPECT_EQ(player.start_track(str_shared("unknown"), 0.5f), nullptr) << "a name the manager does not know";

    struct {
        float speed, factor;
    } landings[] = {{2, 0.2f}, {7, 0.5f}, {12, 1}};
    for (const auto& landing : landings) {
        game.cameras->stop_tracks();
        player.finish_landing(landing.speed);
        icamera_track* track = game.cameras->find_track(str_shared("jump_end"));
        ASSERT_NE(track, nullptr) << landing.speed;
        EXPECT_FLOAT_EQ(track->factor(), landing.factor) << landing.speed;
    }
}

TEST_F(player_tracks, only_the_control_entity_plays_them)
{
    level.control_entity(nullptr);
    player.apply_state_real(ps::forward | ps::sprint);
    EXPECT_FALSE(playing("sprint"));
    player.health = 0.3f;
    player.health_restore(0.01f);
    EXPECT_FALSE(playing("hurt"));
    EXPECT_EQ(player.start_track(str_shared("hurt"), 0.5f), nullptr);
    EXPECT_EQ(player.start_track(str_shared("hurt"), 0, -1), nullptr);
    EXPECT_EQ(player_start_track(&player, str_shared("hurt")), nullptr);
}

TEST_F(player_tracks, a_lean_in_state_22_plays_the_head_track_crosswise_while_the_view_turns_that_way)
{
    constexpr float deg = 3.14159265f / 180.0f;
    lean_test::gun_hands hands;
    gtl::intrusive_ptr<lean_test::gun_object> gun(new lean_test::gun_object);
    hands.held = gun.get();
    player.carried = &hands;
    level.view_entity(&player);
    player.lean[lean_key::height_to_wall] = 1.5f;
    player.lean[lean_key::width_from_corner] = 1;
    player.lean[lean_key::wall_out_unlock_angle] = 30;
    player.lean[lean_key::wall_in_unlock_angle] = 30;
    player.lean[lean_key::max_head_angle] = 40;
    player.lean_head_right_track = str_shared("lean_right");
    // A left lean at an edge 0.3 m to the right on a wall 1 m ahead, seen
    // looking straight at the wall.
    lean_probe& corner = player.pickup().lean.side;
    corner.corner_found = true;
    corner.edge_a = {-1, 0, 1};
    corner.edge_b = {0.3f, 0, 1};
    corner.view = {0, 0, 1};
    engine.camera().position = {0, 0, 0, 1};
    player.lean_state = player.target_lean_state = lean_left;
    gun->state(22);
    // A track no one named plays too; the lean must leave it alone.
    ASSERT_NE(player.start_track(str_shared("sprint"), false, str_shared(), 1), nullptr);
    struct row {
        const char* name;
        float yaw_degrees;
        bool right_track;
    };
    const row rows[] = {
        {"turned left: the right head track plays", -10, true},
        {"turned right: it stops", 10, false},
    };
    for (const row& r : rows) {
        player.head = {0, r.yaw_degrees * deg, 0};
        player.leans_update();
        EXPECT_EQ(playing("lean_right"), r.right_track) << r.name;
        EXPECT_FALSE(playing("lean_left")) << r.name;
    }
    player.head = {0, -10 * deg, 0};
    player.leans_update();
    ASSERT_TRUE(playing("lean_right"));
    // The edge lies past the reach: the lean is left, its head tracks stop
    // (the left one has no name).
    const s32 saved_auto = g_enable_auto_lins;
    g_enable_auto_lins = 1;
    player.lean[lean_key::width_from_corner] = 0.1f;
    player.leans_update();
    g_enable_auto_lins = saved_auto;
    EXPECT_EQ(gun->calls, "left_idle ");
    EXPECT_FALSE(playing("lean_right"));
    EXPECT_NE(game.cameras->find_track(str_shared()), nullptr) << "the unnamed track plays on";
    player.carried = nullptr;
    level.view_entity(nullptr);
}

} // namespace player_tracks_cases
