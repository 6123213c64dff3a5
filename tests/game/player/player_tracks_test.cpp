// The camera tracks the player's state and vitals play through the game's
// camera manager when the player is the level's control entity: sprint,
// crouch and the ladder follow the movement state, a teleport ends the
// sprint's at once, the animation's jump signals play the jump's, a health
// band plays its track while the health is in it, a step plays the
// footstep track of its foot and gait, and the weapon in the hands may
// forbid running, sprinting and jumping.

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
#include "game/player/cplayer_movement.h"
#include "game/player/player_static_params.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "vEdiroz/game/camera_manager.h"

namespace player_tracks_cases {

namespace ps = player_state;

// With no inventory set the player counts as empty-handed. The pointer is not owned, so a test
// that lends a local inventory must clear it before returning.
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

// Looped, so a track does not run out by itself: when one is no longer found, the player or the
// test has stopped it.
vfx::camera_track_record looped_track(const std::string& name)
{
    return track_test::still_track(name, 60, track_relative | track_looped);
}

class player_tracks : public track_test::services {
protected:
    // The base services come up first because the tracks are built on them. The player is then
    // given its parameters and made the control entity before the level becomes the global one.
    void SetUp() override
    {
        services::SetUp();
        tracks.emplace(vfx::anims_file(
            {looped_track("sprint"), looped_track("crouch"), looped_track("ladder"), looped_track("hurt"),
             looped_track("jump_in"), looped_track("jump_idle"), looped_track("jump_out"), looped_track("jump_end"),
             looped_track("lean_left"), looped_track("lean_right"), looped_track("walk_l"), looped_track("walk_r"),
             looped_track("usual_l"), looped_track("usual_r"), looped_track("sprint_l"), looped_track("sprint_r"),
             looped_track("sit_l"), looped_track("sit_r")},
            0, 1, false));
        record.sprint_camera_track = str_shared("sprint");
        record.sprint_camera_track_accrue = 1;
        // A falloff of -1 ends the track within the call that stops it, which lets the tests check
        // for silence straight away. A positive value would leave it fading and still found.
        record.sprint_camera_track_falloff = -1;
        record.crouch_camera_track = str_shared("crouch");
        record.ladder_camera_track = str_shared("ladder");
        record.jump_in_track = str_shared("jump_in");
        record.jump_idle_track = str_shared("jump_idle");
        record.jump_idle_track_falloff = -1;
        record.jump_out_track = str_shared("jump_out");
        // A fall shares the jump's opening track, so finding "jump_in" does not tell which of the
        // two began it.
        record.fall_in_track = str_shared("jump_in");
        record.jump_end_track = str_shared("jump_end");
        // Landing speeds from 4 to 10 are mapped onto the end track's strength; the landing cases
        // below work this through.
        record.jump_end_track_min_speed = 4;
        record.jump_end_track_max_speed = 10;
        // The reference is good only until another band is added, since growth may move the
        // vector's elements. The one band covers health below 0.5, and the player starts at 1,
        // outside it.
        cplayer::static_params::health_set_rec& band = record.health_sets.emplace_back();
        band.threshold = 0.5f;
        band.track = str_shared("hurt");
        record.balance_sets.resize(6);
        // The player goes on reading this same record: tests change it after this call and expect
        // the change to count. It is declared before the player and so outlives it.
        player.current_params(record);
        player.health = 1;
        level.own = &player;
        level.control_entity(&player);
        g_level = &level;
    }
    // The reverse of the setup: tracks still playing are stopped before the data they came from is
    // released, and the services go last.
    void TearDown() override
    {
        game.cameras->stop_tracks();
        tracks.reset();
        g_level = nullptr;
        services::TearDown();
    }
    // Looks a track up by the name it was started under, or by its tag if it was given one. A
    // track that is fading out still counts as playing.
    bool playing(const char* name) { return game.cameras->find_track(str_shared(name)) != nullptr; }

    cplayer::static_params record;
    test_player player;
    player_level level;
    // Optional so that its life fits between the services' setup and their teardown, which a plain
    // member could not do.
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
    // The rows build on each other: each state is applied on top of the one before, so the second
    // row tests the end of the sprint begun in the first. Reordering them changes what is tested.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        player.apply_state_real(s.state);
        EXPECT_EQ(player.state_real, s.state);
        EXPECT_EQ(playing("sprint"), s.sprint);
        EXPECT_EQ(playing("crouch"), s.crouch);
    }
    player.apply_state_real(ps::ladder | ps::forward);
    // The ladder's track is looked for after one short tick of the vitals, while its end needs
    // nothing but the change of state.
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
    // The sprint is taken up again while its old track is still fading, so the teleport meets a
    // live sprint with a 5 s falloff.
    player.apply_state_real(ps::forward | ps::sprint);
    ASSERT_TRUE(playing("sprint"));
    _matrix there = m4f_identity;
    there.c = {2, 0, 3, 1};
    // An ordinary stop would leave the track fading, as shown above. The forced move must cut it
    // off regardless of the falloff, and clear the movement state with it.
    player.force_transform(there, 0);
    EXPECT_FALSE(playing("sprint"));
    EXPECT_EQ(player.state_real, 0u) << "the state stops with the commands";
}

TEST_F(player_tracks, the_jump_signals_play_the_jumps_tracks_and_the_evade_signals_set_its_phase)
{
    player.on_signal(str_shared("jump_start_begin"));
    EXPECT_FALSE(playing("jump_in")) << "on the ground no jump track starts";
    // Both tracks are started by hand because the signal above starts none on the ground, and the
    // landing's end needs something to stop.
    player.start_track(str_shared("jump_in"), 0, -1);
    player.start_track(str_shared("jump_idle"), 0, -1);
    player.on_signal(str_shared("jump_landing_end"));
    EXPECT_FALSE(playing("jump_in")) << "the landing's end stops the jump's tracks";
    EXPECT_FALSE(playing("jump_idle"));
    EXPECT_TRUE(playing("jump_out")) << "and starts the landing's";
    // The phase goes to 1 when the evade starts and to 2 when it finishes, and stays at 2 through
    // signals that are not about evading.
    player.on_signal(str_shared("evade_started"));
    EXPECT_EQ(player.evade_state, 1);
    player.on_signal(str_shared("evade_finished"));
    EXPECT_EQ(player.evade_state, 2);
    player.on_signal(str_shared("jump_landing_begin"));
    EXPECT_EQ(player.evade_state, 2) << "another signal changes nothing";
}

TEST_F(player_tracks, a_health_band_plays_its_track_while_the_health_is_in_it)
{
    // Two of the four edges are named; the right one is left unset and must come out empty, not
    // shifted to the next name.
    record.health_sets[0].particles_top = str_shared("blood_top");
    record.health_sets[0].particles_left = str_shared("blood_left");
    player.health = 0.3f;
    // The health is 0.3, below the band's threshold of 0.5, and this tick picks the band up. At
    // 0.8 no band applies, so the next tick stops the track and forgets its name.
    player.health_restore(0.01f);
    EXPECT_TRUE(playing("hurt"));
    EXPECT_EQ(player.health_track, str_shared("hurt"));
    // The band's screen-edge particles become the player's: top, right,
    // bottom, left.
    EXPECT_EQ(player.health_particles[0], str_shared("blood_top"));
    EXPECT_EQ(player.health_particles[1].size(), 0u);
    EXPECT_EQ(player.health_particles[3], str_shared("blood_left"));
    player.health = 0.8f;
    player.health_restore(0.01f);
    EXPECT_FALSE(playing("hurt")) << "above every band the track stops";
    EXPECT_EQ(player.health_track.size(), 0u);
}

TEST_F(player_tracks, a_track_with_a_factor_is_found_by_its_tag_and_a_landing_scales_its_own)
{
    // The flag says whether a playing track with this tag may be reused. With false a new one
    // starts at factor 0.3; with true the call below returns the same object and only moves its
    // factor to 0.7.
    icamera_track* shake = player.start_track(str_shared("hurt"), false, str_shared("shake"), 0.3f);
    ASSERT_NE(shake, nullptr);
    EXPECT_TRUE(playing("shake")) << "found by the tag";
    EXPECT_FLOAT_EQ(shake->factor(), 0.3f);
    EXPECT_EQ(player.start_track(str_shared("hurt"), true, str_shared("shake"), 0.7f), shake)
        << "reused: nothing new starts";
    EXPECT_FLOAT_EQ(shake->factor(), 0.7f);
    // An unknown name gives null in both forms, so a caller has to check the result before using
    // the track.
    EXPECT_EQ(player.start_track(str_shared("unknown"), false, str_shared("other"), 1), nullptr);
    EXPECT_EQ(player.start_track(str_shared("unknown"), 0.5f), nullptr) << "a name the manager does not know";

    struct {
        // The factor is the speed's place between 4 and 10, held between 0.2 and 1. Speed 7 gives
        // (7 - 4) / 6 = 0.5; speed 2 would fall below zero and gets 0.2; speed 12 would give 1.33
        // and gets 1.
        float speed, factor;
    } landings[] = {{2, 0.2f}, {7, 0.5f}, {12, 1}};
    for (const auto& landing : landings) {
        // Clears the previous landing's track, so that the factor read below was set by this
        // landing.
        game.cameras->stop_tracks();
        player.finish_landing(landing.speed);
        icamera_track* track = game.cameras->find_track(str_shared("jump_end"));
        ASSERT_NE(track, nullptr) << landing.speed;
        EXPECT_FLOAT_EQ(track->factor(), landing.factor) << landing.speed;
    }
}

TEST_F(player_tracks, a_step_plays_the_footstep_track_of_its_foot_and_gait)
{
    record.track_walk_step_left = str_shared("walk_l"), record.track_walk_step_right = str_shared("walk_r");
    record.track_usual_step_left = str_shared("usual_l"), record.track_usual_step_right = str_shared("usual_r");
    record.track_sprint_step_left = str_shared("sprint_l"), record.track_sprint_step_right = str_shared("sprint_r");
    record.track_sit_step_left = str_shared("sit_l"), record.track_sit_step_right = str_shared("sit_r");
    const char* all[] = {"walk_l", "walk_r", "usual_l", "usual_r", "sprint_l", "sprint_r", "sit_l", "sit_r"};
    const struct {
        // Steps 16 to 18 are the left foot and 32 to 34 the right; the gait picks walk, usual,
        // sprint or sit as 0 to 3. Step 20 and gait 4 lie outside these and play nothing.
        u32 step, gait;
        const char* track;
    } cases[] = {
        {16, 0, "walk_l"}, {18, 1, "usual_l"}, {17, 3, "sit_l"}, {32, 2, "sprint_r"},
        {34, 3, "sit_r"},  {33, 0, "walk_r"},  {20, 0, nullptr}, {16, 4, nullptr},
    };
    for (const auto& c : cases) {
        game.cameras->stop_tracks();
        player.play_step_ctrack(c.step, c.gait);
        // All eight names are checked, so a step that also started the other foot's track would
        // fail. Where the case names no track, all must be silent.
        for (const char* name : all)
            EXPECT_EQ(playing(name), c.track && std::string(name) == c.track)
                << "step " << c.step << " gait " << c.gait << ": " << name;
    }
    // The body's step event takes the gait from the movement state.
    const struct {
        u32 state;
        const char* track;
    } gaits[] = {{ps::forward | ps::walk, "walk_r"},
                 {ps::forward, "usual_r"},
                 {ps::forward | ps::sprint, "sprint_r"},
                 {ps::forward | ps::crouch, "sit_r"}};
    for (const auto& g : gaits) {
        game.cameras->stop_tracks();
        // Written directly instead of applied, so no change of state is processed and the step's
        // own track is what gets tested. Forward with no other bit means the usual gait.
        player.state_real = g.state;
        player.on_step(32);
        EXPECT_TRUE(playing(g.track)) << g.track;
    }
}

// A weapon that forbids running (and so jumping) and sprinting.
class heavy_weapon : public weapon {
public:
    bool allow_sprint() const override { return false; }
    bool allow_run() const override { return false; }
    // The weapon has no HUD item, so nothing is created and there is nothing to destroy.
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

class held_weapon final : public inventory {
public:
    // Null stands for empty hands; the argument is ignored.
    weapon* active_weapon(int) const override { return held; }
    weapon* held = nullptr;
};

TEST_F(player_tracks, the_weapon_in_the_hands_may_forbid_running_sprinting_and_jumping)
{
    namespace pm = player_movement;
    gtl::intrusive_ptr<uobject_t<heavy_weapon, 0, 25>> gun(new uobject_t<heavy_weapon, 0, 25>);
    held_weapon items;
    player.carried = &items;
    // Stamina and forward motion are set so that nothing but the weapon can refuse. The check with
    // empty hands proves it before the weapon is handed over.
    player.stamina = 1;
    player.state_real = ps::forward;
    const pm::frame_values ready;
    EXPECT_TRUE(pm::can_run(player) && pm::can_sprint(player) && pm::can_jump(player, ready)) << "empty hands";
    items.held = gun.get();
    EXPECT_FALSE(pm::can_run(player));
    EXPECT_FALSE(pm::can_sprint(player));
    EXPECT_FALSE(pm::can_jump(player, ready));
    // The movement step walks where the weapon forbids running (in a jump,
    // so that a still body keeps its directions).
    u32 state = ps::forward | ps::jump;
    pm::frame_values v;
    // The state is passed in and changed in place: it goes in as forward and jump, and comes back
    // with the walk bit added because the weapon does not allow running.
    pm::process_after_physics(player, ps::forward, state, false, 0, 0, 0.01f, v);
    EXPECT_EQ(state & ps::walk, ps::walk);
    // A state change reaches the weapon (it only idles: nothing to see but
    // that it is asked without harm).
    player.apply_state_real(ps::forward | ps::jump);
    // The inventory is local to this test while the player lives on in the fixture, so the pointer
    // is cleared before it dangles.
    player.carried = nullptr;
}

TEST_F(player_tracks, only_the_control_entity_plays_them)
{
    // The level still returns this player as its own; just the control entity is taken away. That
    // alone must silence the state's track, the health band's and the direct starts, which return
    // null.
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
    // The lean is tested with the player as the viewed entity as well as the controlled one. This
    // is undone at the end, together with the borrowed inventory.
    level.view_entity(&player);
    player.lean[lean_key::height_to_wall] = 1.5f;
    // The reach past the corner. The edge is at 0.3, so a reach of 1 covers it, and the 0.1 set
    // later does not.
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
    // Current and target lean are set alike, so the player is already leaning left and no change
    // of lean is pending.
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
        // A negative yaw is a turn to the left, the side of the lean. At 10 degrees either way the
        // head stays well within the 30 degree unlock angles and the 40 degree limit.
        player.head = {0, r.yaw_degrees * deg, 0};
        player.leans_update();
        EXPECT_EQ(playing("lean_right"), r.right_track) << r.name;
        EXPECT_FALSE(playing("lean_left")) << r.name;
    }
    // The last row left the track stopped, so the head is turned back to start it again. Otherwise
    // its absence after the lean ends would prove nothing.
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
    // One call reached the gun: the lean's return to idle.
    EXPECT_EQ(gun->calls, "left_idle ");
    EXPECT_FALSE(playing("lean_right"));
    // The left head track has no name, and a stop by that missing name would have hit this track.
    // Finding it shows that the lean skips tracks it has no name for.
    EXPECT_NE(game.cameras->find_track(str_shared()), nullptr) << "the unnamed track plays on";
    player.carried = nullptr;
    level.view_entity(nullptr);
}

} // namespace player_tracks_cases
