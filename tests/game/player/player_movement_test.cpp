// The player's movement rules on a body standing on the ground: commands
// become the movement state, the state and the class speeds the wanted
// velocity, acceleration eases it, a jump runs through its fall and
// landing, and the stamina follows the state.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_cameras.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "game/world/ladder.h"
#include "objects/spawning/uobject_t.h"
#include "u_character/mov_control.h"
#include "game/records/level_table_recs.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace player_movement_cases {

namespace ps = player_state;
namespace pm = player_movement;
// Yaw angles in these cases are in radians, so a quarter turn is pi / 2.
constexpr float pi = std::numbers::pi_v<float>;

class test_player final : public cplayer {};

// The numbers behind the expected speeds: walking is 4 m/s, running 4 * 1.5 = 6, and sprinting 6 *
// 2 = 12. Speeding up adds 10 m/s each second and braking takes off 20. Changing a value here
// shifts the results of many cases below.
cplayer::static_params movement_record()
{
    cplayer::static_params c;
    c.walk_accel = 4, c.run_coef = 1.5f, c.run_back_coef = 0.8f, c.walk_back_coef = 0.5f, c.crouch_coef = 0.5f;
    c.sprint_koef = 2, c.climb_coef = 0.5f, c.walk_strafe_coef = 0.9f, c.run_strafe_coef = 0.8f;
    c.movement_acceleration = 10, c.movement_brake = 20;
    c.jump_time = 0.4f, c.jump_ground_time = 0.3f, c.fall_time = 0.6f, c.landing_time1 = 0.15f;
    c.landing_time2 = 0.3f, c.min_contact_speed = 1;
    c.jump_power_min = 0.5f, c.jump_power_reduce = 0.3f, c.jump_power_restore = 0.5f;
    c.stamina_inc_on_stay = 0.2f, c.stamina_inc_on_walk = 0.1f, c.stamina_inc_on_run = 0.05f;
    c.stamina_inc_on_sprint = 0.1f, c.stamina_dec_on_sprint = 0.6f, c.min_stamina_for_sprint = 0.3f;
    return c;
}

// The fixture holds one player, its record and the values carried between frames, and lets a case
// run the rules one by one without physics. Each test gets a new set, so changes to the player or
// record do not reach the next test.
struct moving_player : ::testing::Test {
    moving_player()
    {
        player.current_params(record);
        player.stamina = 1;
        // The speed scale is a global. At 1 the speeds are exactly those of the record; the
        // destructor puts 1.25 back for other tests.
        p_player_speed_scale = 1.0f;
    }
    ~moving_player() override { p_player_speed_scale = 1.25f; }
    // One frame of the commands' rules before the move.
    u32 input(u32 commands, u32 real = 0)
    {
        player.state_target = commands;
        player.state_real = real;
        u32 state = real;
        pm::process_input(player, state, values);
        return state;
    }
    // One frame of the rules up to the eased velocity, facing along
    // `facing`'s forward axis.
    void eased_frame(const _matrix& facing, _vec3<float>& velocity, float dt)
    {
        u32 state = player.state_real;
        pm::process_input(player, state, values);
        float jump = 0;
        pm::process_state(player, player.state_real, state, velocity, jump, dt, facing, values);
        pm::simulate_accel_physic(player, velocity, dt);
        player.state_real = state;
    }

    // Declared before the player, so it is destroyed after it. The player goes on reading this
    // very object, which lets a test change a field such as jump_power_weak halfway through.
    cplayer::static_params record = movement_record();
    test_player player;
    pm::frame_values values;
};

TEST_F(moving_player, commands_become_the_movement_state)
{
    // `real` is the state of the frame before. Sprinting is judged by it: it needs forward already
    // in the old state, so the first frame of a sprint command only runs, and a crouch in the old
    // state blocks the sprint even when the crouch command is gone.
    const struct {
        u32 commands, real, want;
        const char* what;
    } cases[] = {
        {ps::forward, 0, ps::forward, "forward runs"},
        {ps::forward | ps::walk, 0, ps::forward | ps::walk, "the walk modifier is copied"},
        {ps::forward | ps::sprint, ps::forward, ps::forward | ps::sprint, "sprinting forward"},
        {ps::forward | ps::sprint, 0, ps::forward, "no sprint before moving forward"},
        {ps::forward | ps::sprint, ps::forward | ps::crouch, ps::forward, "a crouched player does not sprint"},
        {ps::back | ps::sprint, ps::forward, ps::back, "no sprint backwards"},
        {ps::forward | ps::sprint | ps::walk, ps::forward, ps::forward | ps::walk, "no sprint while walking"},
        {ps::crouch | ps::forward, 0, ps::crouch | ps::forward, "crouching"},
        {ps::jump, 0, ps::jump, "a jump from standing"},
        {ps::jump, ps::jump, ps::jump, "the jump bit stays while it runs, no second jump"},
        {0, ps::crouch | ps::ladder, ps::crouch & 0, "the ladder bit is the environment's, crouch follows the command"},
    };
    for (const auto& c : cases) {
        // Reset for each row, since a latch or cooldown from one jump would hold back the jump of
        // a later row.
        values = {};
        EXPECT_EQ(input(c.commands, c.real), c.want) << c.what;
    }
}

TEST_F(moving_player, a_held_jump_jumps_once_and_a_release_clears_the_latch)
{
    // The latch stays on while the jump command is held and is cleared only by a frame without it,
    // so holding the key does not make the player jump again.
    values.jump_latch = true;
    EXPECT_EQ(input(ps::jump) & ps::jump, 0u) << "the latch holds the next jump";
    EXPECT_TRUE(values.jump_latch);
    input(0);
    EXPECT_FALSE(values.jump_latch) << "released";
    values.jump_cooldown = 0.2f;
    EXPECT_EQ(input(ps::jump) & ps::jump, 0u) << "the cooldown holds it";
    values.jump_cooldown = 0;
    // The record's limit is raised above 0 along with emptying the stamina, so that stamina 0 lies
    // below it and is the one thing holding the jump back.
    player.stamina = 0, record.min_stamina_for_jump = 0.1f;
    EXPECT_EQ(input(ps::jump) & ps::jump, 0u) << "too tired to jump";
    player.stamina = 1;
    // With the latch released, the cooldown at 0 and the stamina full, the same command goes
    // through, so each refusal above came from its own condition.
    EXPECT_EQ(input(ps::jump) & ps::jump, ps::jump);
}

TEST_F(moving_player, speeds_follow_the_gait_and_the_script_factors)
{
    // The factors multiply the walking speed of 4. Running back is 4 * 0.8 = 3.2, without the
    // running factor of 1.5, while a sprint takes both: 4 * 1.5 * 2 = 12, and a script factor of
    // 0.5 halves that to 6.
    const struct {
        bool run, back, crouch, sprint;
        float factor_sprint, want;
        const char* what;
    } cases[] = {
        {false, false, false, false, 1, 4, "walk"},
        {true, false, false, false, 1, 6, "run"},
        {true, true, false, false, 1, 3.2f, "run back"},
        {false, true, false, false, 1, 2, "walk back"},
        {false, false, true, false, 1, 2, "crouch"},
        {true, false, false, true, 1, 12, "sprint"},
        {true, false, false, true, 0.5f, 6, "sprint at half the script's factor"},
    };
    for (const auto& c : cases) {
        // Entry 2 of the factors is the one for sprinting. It is written in every row, so a row
        // does not depend on the one before.
        player.speed_current.factors[2] = c.factor_sprint;
        EXPECT_NEAR(pm::movement_speed(player, c.run, c.back, c.crouch, false, c.sprint), c.want, 1e-4f) << c.what;
    }
    p_player_speed_scale = 1.25f;
    // The base speed takes the console's scale into account: 4 * 1.25 * 1.5 = 7.5.
    EXPECT_NEAR(pm::movement_speed_base(player, true, false, false, false, false), 4 * 1.25f * 1.5f, 1e-4f)
        << "the console's scale";
}

TEST_F(moving_player, forward_eases_up_to_the_running_speed_along_the_facing)
{
    _matrix facing_x = m4f_identity;
    // The forward axis k points along +x, and the right axis i along -z to keep the matrix a
    // rotation. A velocity built without the transform would go along z and fail the checks below.
    facing_x.i = {0, 0, -1, 0}, facing_x.k = {1, 0, 0, 0};
    player.state_target = ps::forward;
    float dt = 1.0f / 60;
    _vec3<float> velocity = {0, 0, 0};
    // Reaching 6 m/s at 10 m/s² takes 0.6 s, or 36 frames. The 120 frames run well past that, so
    // the checks after the loop also show that the speed stays there.
    for (int frame = 0; frame < 120; ++frame) {
        eased_frame(facing_x, velocity, dt);
        // The sixth frame has just run: 6 * 10 / 60 is 1 m/s, still on the way up.
        if (frame == 5) {
            EXPECT_NEAR(player.move_speed, 6 * 10.0f / 60, 1e-3f) << "10 m/s² for six frames";
        }
    }
    EXPECT_NEAR(player.move_speed, 6, 1e-4f) << "walk_accel × run_coef";
    EXPECT_NEAR(velocity.x, 6, 1e-3f) << "carried along the transform's forward axis";
    EXPECT_NEAR(velocity.z, 0, 1e-3f);
    // Only process_state runs here, without the easing, so the velocity checked is the wanted one.
    // It drops to 0 at once, although the player was moving at 6 m/s.
    player.state_target = ps::forward | ps::back;
    u32 state = player.state_real;
    pm::process_input(player, state, values);
    float jump = 0;
    pm::process_state(player, player.state_real, state, velocity, jump, dt, facing_x, values);
    EXPECT_EQ(state & ps::moving, 0u) << "forward and back cancel and are cleared";
    EXPECT_NEAR(std::hypot(velocity.x, velocity.z), 0, 1e-5f);
}

// Forward straight along +z after a strafe along +x has come to rest: the
// motion's angle is 0 there, and it must still be the one the easing
// carries on, at fast and at slow frames alike.
TEST_F(moving_player, forward_along_z_after_a_stopped_strafe_goes_straight)
{
    // At 0.2 s a single frame adds 2 m/s or brakes by 4, so the steps are coarse enough to
    // overshoot unless the easing stops exactly at its target.
    for (const float dt : {1.0f / 60, 0.2f}) {
        SCOPED_TRACE(dt);
        // Both frame lengths use the same player, so the speed and direction left by the first
        // round are cleared before the second.
        player.move_speed = 0, player.move_yaw = 0;
        const _matrix facing_z = m4f_identity;
        _vec3<float> velocity = {0, 0, 0};
        // Holds the commands for the given time. Asked for exactly dt, it runs a single frame,
        // which the loop below uses to look at every frame on its own.
        const auto frames = [&](u32 commands, float seconds) {
            player.state_target = commands;
            for (float t = 0; t < seconds; t += dt)
                eased_frame(facing_z, velocity, dt);
        };
        frames(ps::right, 1);
        // Braking from 6 m/s at 20 m/s² takes 0.3 s, so one second without commands is enough to
        // come to a full stop.
        frames(0, 1);
        ASSERT_EQ(player.move_speed, 0.0f) << "the strafe has come to rest";
        // The yaw is measured from +z towards +x, so a strafe to the right along +x is pi / 2.
        // Keeping it at rest is what makes the next part a real test: a forward move of yaw 0 has
        // to replace it.
        EXPECT_NEAR(player.move_yaw, pi / 2, 1e-4f) << "at rest the strafe's direction stays";
        for (float t = 0; t < 1; t += dt) {
            frames(ps::forward, dt);
            // Checked after every frame, because a push along the old direction would show in the
            // first ones and could be gone by the end.
            EXPECT_NEAR(velocity.x, 0, 1e-4f) << "no push along the strafe's old direction";
            EXPECT_GT(velocity.z, 0);
        }
        EXPECT_NEAR(velocity.z, 6, 1e-3f);
        EXPECT_NEAR(player.move_yaw, 0, 1e-6f);
    }
}

TEST_F(moving_player, a_fall_lands_softly_then_the_landing_ends_and_the_latch_holds)
{
    // The first three rows form one sequence, since the landing's time is kept between them: 0.1 s
    // is still below landing_time1 of 0.15, and 0.2 s is past it. In the last row the fall speed
    // of 0.5 is below min_contact_speed of 1, so no landing state follows.
    const struct {
        u32 state;
        bool landed;
        float fall_speed, impact, dt;
        u32 want;
        const char* what;
    } frames[] = {
        {ps::fall, true, 4, 0, 0.016f, ps::soft_landing, "a fall lands softly"},
        {ps::soft_landing, false, 0, 0, 0.1f, ps::soft_landing, "the landing lasts landing_time1"},
        {ps::soft_landing, false, 0, 0, 0.1f, 0, "then ends"},
        {ps::fall, true, 4, 50, 0.016f, ps::hard_landing, "with an impact it is hard"},
        {ps::fall, true, 0.5f, 0, 0.016f, 0, "too slow for a landing"},
    };
    for (const auto& f : frames) {
        u32 state = f.state;
        // Cleared before each step, so finding it set afterwards proves that this landing set it.
        values.jump_latch = false;
        pm::process_after_physics(player, f.state, state, f.landed, f.fall_speed, f.impact, f.dt, values);
        EXPECT_EQ(state, f.want) << f.what;
        if (f.landed) {
            EXPECT_TRUE(values.jump_latch) << f.what;
            // Touching the ground restarts the cooldown at jump_time, 0.4, even when the fall was
            // too slow for a landing state.
            EXPECT_NEAR(values.jump_cooldown, record.jump_time, 1e-6f) << f.what;
        }
    }
    u32 state = ps::jump;
    // The cooldown counts down from jump_time, so 0.4 - 0.3 - 0.01 = 0.09 means that slightly more
    // than jump_ground_time has passed since the jump began. With no landing reported, the jump
    // bit must still go.
    values.jump_cooldown = record.jump_time - record.jump_ground_time - 0.01f;
    pm::process_after_physics(player, ps::jump, state, false, 0, 0, 0.016f, values);
    EXPECT_EQ(state & ps::jump, 0u) << "a jump that never leaves the ground ends";
}

TEST_F(moving_player, on_the_ground_the_cooldown_runs_out_and_stays_at_zero_outside_a_jump)
{
    const _matrix facing = m4f_identity;
    // Ten frames of 1/60 s take off about 0.1667. From 0.05 that would fall below 0 and is held
    // there, from 0.5 it leaves about 0.3333, and in a jump 0.0005 goes on to about -0.1662.
    const struct {
        u32 state;
        float cooldown, want;
        const char* what;
    } cases[] = {
        {0, 0.05f, 0, "standing: it runs out and stops at 0 (a saved value that no longer changes)"},
        {0, 0, 0, "standing at 0 stays there"},
        {ps::forward, 0.5f, 0.5f - 10.0f / 60, "running: it runs down"},
        {ps::jump, 0.0005f, 0.0005f - 10.0f / 60, "in a jump it goes on below 0 (the ground-time end reads it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        values = {};
        values.jump_cooldown = c.cooldown;
        values.jump_latch = true;
        for (int frame = 0; frame < 10; ++frame) {
            // Taken afresh from the row in every frame, so the player stays in the same state for
            // all ten, whatever process_state does to its copy.
            u32 state = c.state;
            _vec3<float> velocity = {0, 0, 0};
            float jump = 0;
            pm::process_state(player, c.state, state, velocity, jump, 1.0f / 60, facing, values);
        }
        EXPECT_NEAR(values.jump_cooldown, c.want, 1e-5f);
    }
}

TEST_F(moving_player, jump_power_drops_to_its_least_and_comes_back)
{
    values.jump_power = record.jump_power_min;
    // The power comes back at jump_power_restore, 0.5 per second: half a second adds 0.25 to the
    // 0.5. Two more seconds would make 1.75, but the power is capped at exactly 1.
    pm::update_jump_state(player, values.jump_power, 0.5f);
    EXPECT_NEAR(values.jump_power, 0.75f, 1e-6f);
    pm::update_jump_state(player, values.jump_power, 2);
    EXPECT_EQ(values.jump_power, 1.0f);
}

// Plays are counted; each gets an instance that plays until stopped or
// finished by the test.
class counted_sounds final : public support::recording_sound {
public:
    // Nothing is really played. The sound gets a feedback object of its own, through which the
    // test can finish it and the player can see whether it still plays.
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        ++plays;
        sound.feedback = new usound::play_feedback(params);
    }
    int plays = 0;
};

// Weak, the tired sound plays once (not again while it plays, again once it
// finished); at full power a playing one stops.
TEST_F(moving_player, a_weak_jump_power_plays_the_tired_sound_once_and_full_power_stops_it)
{
    counted_sounds sounds;
    usound::manager* const previous = std::exchange(g_sound, &sounds);
    // The record above leaves this level unset. At 0.6 it lies between the 0.55 and 0.65 that the
    // steps below reach, so one is weak and the other is not.
    record.jump_power_weak = 0.6f;
    usound::sound& tired = player.sounds[cplayer::snd_tired_for_jump];
    values.jump_power = record.jump_power_min;
    pm::update_jump_state(player, values.jump_power, 0.1f);
    EXPECT_EQ(sounds.plays, 1) << "power 0.55";
    // A time of 0 leaves the power at 0.55, so whether the sound plays again depends only on
    // whether the last one has finished.
    pm::update_jump_state(player, values.jump_power, 0);
    EXPECT_EQ(sounds.plays, 1) << "still playing";
    tired.feedback->finish();
    pm::update_jump_state(player, values.jump_power, 0);
    EXPECT_EQ(sounds.plays, 2) << "finished: it plays again";
    pm::update_jump_state(player, values.jump_power, 0.2f);
    EXPECT_EQ(sounds.plays, 2) << "power 0.65: above the weak level";
    // Crossing the weak level does not stop a sound that already plays; that takes full power,
    // which the next call reaches.
    ASSERT_TRUE(tired.live());
    pm::update_jump_state(player, values.jump_power, 2);
    EXPECT_FALSE(tired.live()) << "full power stops it";
    g_sound = previous;
}

TEST_F(moving_player, sprinting_drains_stamina_until_tired_and_rest_brings_it_back)
{
    player.state_real = ps::forward | ps::sprint;
    // At 0.6 per second a full stamina lasts about 1.7 s, and 2 s even if the 0.1 gained while
    // sprinting is taken off. The bound of 150 frames, 2.5 s, only keeps a failing run from
    // looping forever.
    for (int frame = 0; frame < 150 && !player.tired_for_sprint; ++frame)
        pm::update_stamina(player, 1.0f / 60);
    EXPECT_TRUE(player.tired_for_sprint);
    EXPECT_EQ(player.stamina, 0.0f);
    EXPECT_EQ(input(ps::forward | ps::sprint, ps::forward) & ps::sprint, 0u) << "tired: no sprint";
    player.state_real = 0;
    // Rest gives 0.2 per second. Tiredness starts at 0 but ends only above min_stamina_for_sprint,
    // 0.3, so it holds after one second and goes after the second, at 0.4. The gap keeps a sprint
    // from flickering on and off around empty.
    pm::update_stamina(player, 1.0f);
    EXPECT_TRUE(player.tired_for_sprint) << "0.2 is not above 0.3";
    pm::update_stamina(player, 1.0f);
    EXPECT_FALSE(player.tired_for_sprint);
    // A jump without any direction: neither the gain for standing nor the drain of a sprint
    // applies, so the value stays exactly the same.
    player.state_real = ps::jump;
    const float before = player.stamina;
    pm::update_stamina(player, 1.0f);
    EXPECT_EQ(player.stamina, before) << "standing in a jump keeps it";
}

TEST_F(moving_player, a_zero_frame_and_stop_change_what_they_should)
{
    _matrix xform = m4f_identity;
    player.state_target = ps::forward;
    // The commands and the state differ on purpose: a frame that did run the rules would drop the
    // crouch and change the speed.
    player.state_real = ps::forward | ps::crouch;
    player.move_speed = 3;
    player.update_xform(0, xform);
    EXPECT_EQ(player.state_real, ps::forward | ps::crouch);
    EXPECT_EQ(player.move_speed, 3.0f);
    player.state_target = ps::crouch | ps::forward;
    // With true, a crouch survives in both the commands and the state, and the rest is cleared.
    // With false, below, the crouch command goes too.
    player.stop(true);
    EXPECT_EQ(player.state_target, ps::crouch);
    EXPECT_EQ(player.state_real, ps::crouch);
    player.stop(false);
    EXPECT_EQ(player.state_target, 0u);
    EXPECT_EQ(pm::movement_mask(ps::forward | ps::sprint), 0x41u);
    EXPECT_EQ(pm::movement_mask(ps::forward | ps::walk | ps::crouch), 0x54u);
}

TEST_F(moving_player, the_transform_turns_to_the_head_keeping_its_place_and_scale)
{
    constexpr float half = pi / 2;
    // The sine and cosine of a pitch of pi / 4, so the forward axis that looks down is (0, -r, r).
    const float r = std::sqrt(0.5f);
    const struct {
        _vec3<float> head;
        _vec3<float> right, forward;
        const char* what;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, "no angles: along +z"},
        {{0, half, 0}, {0, 0, -1}, {1, 0, 0}, "yaw a quarter turn: along +x"},
        {{pi / 4, 0, 0}, {1, 0, 0}, {0, -r, r}, "a positive pitch looks down"},
        {{0, 0, half}, {0, 1, 0}, {0, 0, 1}, "the roll turns the right axis about forward"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The player has to be alive, because process_orient leaves the transform of the dead
        // alone, as the end of this test shows.
        player.health = 1;
        player.head_angles(c.head.x, c.head.y, c.head.z);
        _matrix xform = m4f_identity;
        // Axes of length 2 make the scale visible: the axes expected are twice the unit ones, and
        // a rotation that overwrote the scale would leave them at length 1.
        xform.i.x = 2, xform.j.y = 2, xform.k.z = 2;
        xform.c = {3, 4, 5, 1};
        pm::process_orient(player, xform);
        EXPECT_NEAR(xform.i.x, 2 * c.right.x, 1e-5f);
        EXPECT_NEAR(xform.i.y, 2 * c.right.y, 1e-5f);
        EXPECT_NEAR(xform.i.z, 2 * c.right.z, 1e-5f);
        EXPECT_NEAR(xform.k.x, 2 * c.forward.x, 1e-5f);
        EXPECT_NEAR(xform.k.y, 2 * c.forward.y, 1e-5f);
        EXPECT_NEAR(xform.k.z, 2 * c.forward.z, 1e-5f);
        // The up axis is not compared by value, but it must stay at a right angle to the right
        // axis, so their dot product has to be 0.
        EXPECT_NEAR(xform.j.x * xform.i.x + xform.j.y * xform.i.y + xform.j.z * xform.i.z, 0, 1e-5f);
        EXPECT_EQ(xform.c.x, 3.0f);
        EXPECT_EQ(xform.c.z, 5.0f);
    }
    player.health = 0;
    player.head_angles(0, half, 0);
    _matrix xform = m4f_identity;
    pm::process_orient(player, xform);
    // A yaw of a quarter turn would have brought k.z down to 0, so the 1 shows that the head
    // angles were not applied.
    EXPECT_EQ(xform.k.z, 1.0f) << "the dead keep their transform";
}

TEST_F(moving_player, an_evade_forces_its_directions_and_ends_once_the_commands_differ)
{
    // An evade state of 0 is none, 1 is running and 2 is finishing. While it runs, only the
    // directions are replaced: forward and crouch become left and crouch. When it is finishing,
    // the player gets the commands back as soon as they differ from the forced ones.
    const struct {
        u8 evade;
        u32 forced, state;
        u32 want_state;
        u8 want_evade;
        const char* what;
    } cases[] = {
        {0, ps::left, ps::forward, ps::forward, 0, "no evade: the commands stand"},
        {1, ps::left, ps::forward | ps::crouch, ps::left | ps::crouch, 1, "evading: its directions replace the commands'"},
        {2, ps::left, ps::left, ps::left, 2, "finishing while the commands still match"},
        {2, ps::left, ps::forward, ps::forward, 0, "finishing ends when they differ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.evade_state = c.evade;
        player.evade_cur_command = c.forced;
        u32 state = c.state;
        pm::process_evade(player, state);
        EXPECT_EQ(state, c.want_state);
        EXPECT_EQ(player.evade_state, c.want_evade);
        if (c.want_evade == 0) {
            // An evade that ends clears its forced directions, while a player with no evade keeps
            // whatever was stored there.
            EXPECT_EQ(player.evade_cur_command, c.evade == 0 ? c.forced : 0u);
        }
    }
    player.evade_start();
    EXPECT_EQ(player.evade_state, 1);
    player.evade_finish();
    EXPECT_EQ(player.evade_state, 2);
}

TEST_F(moving_player, the_move_stick_scales_the_speed_and_shares_it_between_its_axes)
{
    const _matrix facing = m4f_identity;
    // The push's length scales the running speed of 6 and is capped at 1: 0.5 gives 3, and 2 still
    // gives 6. In the last row sqrt(0.36 + 0.64) is 1, so the full 6 goes forward, and the
    // sideways 0.6 gives nothing without a strafe command.
    const struct {
        u32 commands;
        float joy_x, joy_y;
        float want_x, want_z;
        const char* what;
    } cases[] = {
        {ps::forward, 0, 0.5f, 0, 3, "half pushed: half the running speed"},
        {ps::forward, 0, 2, 0, 6, "past full: the whole speed"},
        {ps::forward, 0.6f, 0.8f, 0, 6, "forward alone keeps its length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks the movement as coming from the stick, so that joy_x and joy_y take part in the
        // speed.
        player.flags0 |= player_flags0::pad_moving;
        player.joy_x = c.joy_x, player.joy_y = c.joy_y;
        values = {};
        player.state_real = 0;
        u32 state = c.commands;
        _vec3<float> velocity = {0, 0, 0};
        float jump = 0;
        // Called without the easing, so the velocity is the full wanted one after a single frame.
        pm::process_state(player, 0, state, velocity, jump, 1.0f / 60, facing, values);
        EXPECT_NEAR(velocity.x, c.want_x, 1e-4f);
        EXPECT_NEAR(velocity.z, c.want_z, 1e-4f);
    }
    player.flags0 &= u8(~player_flags0::pad_moving);
}

TEST_F(moving_player, a_velocity_is_limited_to_the_gaits_speed)
{
    // The gait is read from the player's current state: running forward allows 6 m/s.
    player.state_real = ps::forward;
    // The cut multiplies the velocity by 6.001 over its speed. For 10 that is 0.6001, giving
    // 6.001. For 6.005 it is about 0.9993, within 0.001 of 1, so the velocity is left as it is.
    const struct {
        _vec3<float> in;
        float want_z;
        const char* what;
    } cases[] = {
        {{0, -2, 10}, 6.001f, "faster than running: cut to 6 m/s and a little"},
        {{0, -2, 5}, 5, "slower passes unchanged"},
        {{0, -2, 6.005f}, 6.005f, "a cut within 0.001 of the whole is not made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _vec3<float> v = c.in;
        pm::slow_mt_calc_velocity(player, v);
        EXPECT_NEAR(v.z, c.want_z, 1e-4f);
        EXPECT_EQ(v.y, -2.0f) << "the vertical part is kept";
    }
}

TEST_F(moving_player, crouch_stand_unmove_and_the_sprint_end_change_the_commands)
{
    const struct {
        // Lambdas without captures convert to plain function pointers, so each row can carry the
        // call it tests.
        void (*call)(cplayer&);
        u32 real, target, want_target, want_real;
        const char* what;
    } cases[] = {
        {[](cplayer& p) { p.crouch(); }, 0, ps::forward, ps::forward | ps::crouch, 0, "crouch"},
        {[](cplayer& p) { p.crouch(); }, ps::crouch, 0, 0, ps::crouch, "already crouched: no command"},
        {[](cplayer& p) { p.uncrouch(); }, ps::crouch, ps::crouch, 0, ps::crouch, "stand up"},
        {[](cplayer& p) { p.uncrouch(); }, 0, ps::crouch, ps::crouch, 0, "standing: the command stays"},
        {[](cplayer& p) { p.unmove(); }, ps::forward, ps::forward | ps::left | ps::crouch, ps::crouch, ps::forward,
         "unmove drops the direction commands"},
        {[](cplayer& p) { p.stop_any_move(); }, ps::forward | ps::crouch, ps::forward, 0, ps::crouch,
         "stop_any_move drops the state's directions too"},
        {[](cplayer& p) { p.sprint_out(); }, ps::forward | ps::sprint, ps::forward | ps::sprint, ps::forward,
         ps::forward | ps::sprint, "the sprint command goes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.state_real = c.real;
        player.state_target = c.target;
        c.call(player);
        EXPECT_EQ(player.state_target, c.want_target);
        EXPECT_EQ(player.state_real, c.want_real);
    }
}

// A teleport stops the commands but for crouching, and the state with them.
TEST_F(moving_player, a_teleport_stops_the_commands_keeping_a_crouch)
{
    _matrix there = m4f_identity;
    there.c = {4, 1, -2, 1};
    const struct {
        u32 target, real, want_target, want_real;
        const char* what;
    } cases[] = {
        {ps::forward | ps::sprint, ps::forward | ps::sprint, 0, 0, "running: it stands"},
        {ps::crouch | ps::left, ps::crouch | ps::left, ps::crouch, ps::crouch, "crouched: it stays crouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the commands and the state are set as in a running game, so a teleport that cleared
        // only one of them would fail: the other would carry the movement on at the new place.
        player.state_target = c.target;
        player.state_real = c.real;
        player.force_transform(there, 0);
        EXPECT_EQ(player.state_target, c.want_target);
        EXPECT_EQ(player.state_real, c.want_real);
        EXPECT_EQ(player.xform.c.x, 4.0f);
        EXPECT_EQ(player.xform.c.z, -2.0f);
    }
}

// A ladder that takes every player it is offered (its own test of the
// view is the ladder's).
class taking_ladder : public ladder {
public:
    bool player_to_ladder(cplayer& player) override
    {
        // The player refers to the ladder weakly, so whoever created the ladder has to keep it
        // alive while the player is on it.
        player.ladder = gtl::weak_ptr<uobject>(static_cast<uobject*>(this));
        return true;
    }
};

// A ladder whose zone the player stands in takes it on; its commands then
// climb at the ladder's speed, unless the ladder blocks them.
TEST_F(moving_player, a_ladder_takes_the_player_on_and_its_commands_climb_it)
{
    gtl::intrusive_ptr<uobject_t<taking_ladder, 0, 25>> rungs(new uobject_t<taking_ladder, 0, 25>);
    rungs->ladder_speed = 1.5f;
    // A speed other than 0 tells the two calls apart: without a ladder zone it stays at 3, and
    // once the ladder takes the player on it drops to 0.
    player.move_speed = 3;
    player.link_to_ladder();
    EXPECT_EQ(player.state_target & ps::ladder, 0u) << "no ladder zone: nothing";
    EXPECT_EQ(player.move_speed, 3.0f);
    player.ladder_zone = gtl::weak_ptr<uobject>(rungs.get());
    player.link_to_ladder();
    EXPECT_EQ(player.state_target & ps::ladder, ps::ladder);
    EXPECT_EQ(player.move_speed, 0.0f) << "it stands still on the ladder";
    EXPECT_EQ(player.ladder.get(), static_cast<uobject*>(rungs.get()));

    // The player is still linked to the ladder in all four rows, and only the state and the
    // blocking change. In the third row the ladder bit is missing, and the forward command then
    // moves him neither up nor ahead.
    const struct {
        u32 state;
        bool blocks;
        float up, forward;
        const char* what;
    } cases[] = {
        {ps::ladder | ps::forward, false, 1.5f, 0, "up at the ladder's speed"},
        {ps::ladder | ps::back, false, -1.5f, 0, "down"},
        {ps::forward, false, 0, 0, "no ladder bit: no climb, and no walk off it"},
        {ps::ladder | ps::forward, true, 0, 1, "a blocking ladder: the commands walk"},
    };
    for (const auto& c : cases) {
        rungs->blocks_climbing = c.blocks;
        u32 state = c.state;
        // Starts at 9 on every axis, so an expected 0 has to be written by process_state and
        // cannot be left over from an empty vector.
        _vec3<float> velocity = {9, 9, 9};
        float jump = 0;
        pm::frame_values v;
        pm::process_state(player, 0, state, velocity, jump, 0.01f, m4f_identity, v);
        EXPECT_NEAR(velocity.y, c.up, 1e-5f) << c.what;
        // Only whether the player moves ahead is compared, not how fast.
        EXPECT_EQ(velocity.z > 0, c.forward > 0) << c.what;
    }
    // The ladder is released at the end of this test, before the fixture's player is destroyed, so
    // the link is dropped first.
    player.ladder = {};
}

// The scripted walk: a request replaces the target unless one runs and it
// asks to queue; each step takes the frame's time off the walk; a finished
// walk takes the queue's first point, in order.
TEST_F(moving_player, a_scripted_walk_queues_its_points_and_takes_them_in_order)
{
    player.automove({1, 0, 0}, 0.5f, true);
    EXPECT_TRUE(player.automove()) << "queued with nothing running: it replaces";
    EXPECT_EQ(player.automove_points.size(), 0u);
    EXPECT_EQ(player.automove_pos.x, 1.0f);
    player.automove({2, 0, 0}, 0.25f, true);
    player.automove({3, 0, 0}, 1.0f, true);
    ASSERT_EQ(player.automove_points.size(), 2u);
    EXPECT_EQ(player.automove_points[0].pos.x, 2.0f);

    // The step is in milliseconds while the walk's time is in seconds: 0.5 - 0.2 leaves 0.3.
    player.update_automove(200);
    EXPECT_NEAR(player.automove_dt, 0.3f, 1e-6f) << "a step of 200 ms";
    EXPECT_EQ(player.automove_pos.x, 1.0f);
    // The 400 ms are more than the 0.3 s left, so the walk ends. The next point starts with its
    // full 0.25 s: the 0.1 s left over is not taken off it.
    player.update_automove(400);
    EXPECT_EQ(player.automove_pos.x, 2.0f) << "the first point is done: the next one";
    EXPECT_EQ(player.automove_dt, 0.25f);
    ASSERT_EQ(player.automove_points.size(), 1u);
    EXPECT_EQ(player.automove_points[0].pos.x, 3.0f);

    player.automove({9, 0, 0}, 2.0f, false);
    EXPECT_EQ(player.automove_pos.x, 9.0f) << "not queued: it replaces the running walk";
    EXPECT_EQ(player.automove_dt, 2.0f);
    // The request that replaced the walk did not touch the waiting points, so the one at x = 3
    // still follows once this walk is done.
    EXPECT_EQ(player.automove_points.size(), 1u) << "the queue stays";
}

TEST_F(moving_player, a_zero_frame_leaves_the_scripted_walk_alone)
{
    player.automove({1, 0, 0}, 0.5f, false);
    _matrix xform = m4f_identity;
    player.update_xform(0, xform);
    // Compared exactly: with a time of 0 the walk neither loses time nor ends.
    EXPECT_EQ(player.automove_dt, 0.5f);
}

// Another player's view direction comes from its body's angles: a body
// turned to +x and pitched down looks along +x and down; no player, none.
TEST_F(moving_player, another_players_view_direction_comes_from_its_body)
{
    const float pitch = 0.5f;
    // The three axes are at right angles to each other, as in a real body: forward is (cos, -sin,
    // 0), up is (sin, cos, 0), and right points along -z.
    player.xform.k = {std::cos(pitch), -std::sin(pitch), 0, 0};
    player.xform.i = {0, 0, -1, 0};
    player.xform.j = {std::sin(pitch), std::cos(pitch), 0, 0};
    const _vector dir = player_dir(gtl::weak_ptr<uobject>(&player));
    EXPECT_NEAR(dir.x, std::cos(pitch), 1e-4f);
    EXPECT_NEAR(dir.y, -std::sin(pitch), 1e-4f);
    EXPECT_NEAR(dir.z, 0, 1e-4f);
    const _vector none = player_dir({});
    EXPECT_EQ(none.x + none.y + none.z, 0.0f) << "no level, no player";
    _vector at = {};
    // The call reports failure through its result, so a caller has to check that before using the
    // position.
    EXPECT_FALSE(player_camera_pos(gtl::weak_ptr<uobject>(&player), at)) << "not the level's player";
}

// Of what the player carries, bodies are drawn: a base NPC, not a prop.
TEST_F(moving_player, a_carried_body_is_drawn_and_a_carried_prop_is_not)
{
    class npc_body final : public base_npc {};
    npc_body body;
    uobject prop;
    // The choice is made by the child's type: anything derived from base_npc is drawn, a plain
    // object is not, and a null child is answered with false.
    EXPECT_TRUE(player.force_draw_child(&body));
    EXPECT_FALSE(player.force_draw_child(&prop));
    EXPECT_FALSE(player.force_draw_child(nullptr));
}

// A level whose class table holds class 3 only.
class class_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    dialog_mode& dialog() override { return m_dialog; }
    // An index other than 3 gives null, which stands for a class the level does not know.
    const mp_class_type_rec* mp_class_type(u32 index) const override { return index == 3 ? &cls : nullptr; }
    mp_class_type_rec cls;

private:
    support::quiet_dialog m_dialog;
};

TEST_F(moving_player, a_network_class_gives_its_base_speed_and_jump_factors)
{
    class_level level;
    // The first number is the factor for speed, the second the one for jumping.
    level.cls.movement = {1.2f, 0.8f};
    g_level = &level;
    // The class's factors apply only when the game is networked and the level knows the class. In
    // every other row both factors fall back to 1, which leaves the speeds unchanged.
    const struct {
        s32 network_mode;
        u32 cls;
        float speed, jump;
        const char* what;
    } cases[] = {
        {1, 3, 1.2f, 0.8f, "the class's own factors"},
        {0, 3, 1, 1, "single play has no classes"},
        {1, 0xFFFFFFFF, 1, 1, "a player without a class"},
        {1, 5, 1, 1, "a class the level's table lacks"},
    };
    for (const auto& c : cases) {
        engine.network_mode = c.network_mode;
        player.mp_class = c.cls;
        EXPECT_FLOAT_EQ(player.class_base_speed(), c.speed) << c.what;
        EXPECT_FLOAT_EQ(player.class_base_jump(), c.jump) << c.what;
    }
    // The engine and the level pointer are globals, and the level is local to this test, so both
    // are put back before it goes out of scope.
    engine.network_mode = 0;
    player.mp_class = 0;
    g_level = nullptr;
}

TEST(player_body, the_class_record_gives_the_body_and_its_control_their_movement_record)
{
    // The bodies point into this record and do not copy it, as the address checks below show, so
    // it is declared before the players and outlives them.
    cplayer::static_params record = movement_record();
    record.physics.jump_speed = 4.5f;
    record.physics.box_size[0] = {0.35f, 0.9f, 0.35f};
    {
        test_player made_first;
        // Asking for the body before the record is set makes it without parameters.
        // on_load_static_data then has to pass the record on both to this body and to its
        // controller.
        npc_physics* body = made_first.physics_body();
        EXPECT_EQ(body->params, nullptr) << "no class record yet";
        made_first.current_params(record);
        made_first.on_load_static_data();
        EXPECT_EQ(body->params, &record.physics) << "a body made before its record gets it with the record";
        ASSERT_NE(body->controller(), nullptr);
        EXPECT_EQ(body->controller()->params, &record.physics);
    }
    // The other order: the record is loaded first and the body is asked for afterwards. Both ways
    // must end with the same pointer to the record's physics part.
    test_player made_after;
    made_after.current_params(record);
    made_after.on_load_static_data();
    npc_physics* body = made_after.physics_body();
    EXPECT_EQ(body->params, &record.physics);
    ASSERT_NE(body->controller(), nullptr);
    EXPECT_EQ(body->controller()->params->box_size[0].y, 0.9f);
}

} // namespace player_movement_cases
