// The demo weapon's state machine in the running level: fire and aim
// actions held by a test human, the state motions of its skeletal view
// model ending the states, held keys sent again after a reload, hiding
// with its sounds fading, friend idle through its timer, the sounds of an
// outdoor shot, the listeners of states, and the fire positions.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "core/math/matrix.h"
#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "game/items/inventory.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "game/player/ps_actor_flags.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/demo_engine.h"
#include "support/demo_weapon.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace weapon_states_test {

// SetUp makes this human the weapon's parent. It keeps what the weapon reports so that a test can
// read it back: fire traces as a running count, reloads as the last value written.
class test_human final : public net_human {
public:
    void on_fire_trace() override { ++fire_traces; }
    int fire_traces = 0;
    // An NPC sends no reload counter: this one counts what it is told.
    u8 net_reloads() const override { return reloads; }
    void net_reloads(u8 value) override { reloads = value; }
    u8 reloads = 0;
};

// An item the left hand takes: what the weapon asked of it.
class left_hand_item final : public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    // What the item reports follows toggle_on_off alone. smart_deactivate only counts, so an item
    // that was put away still reports the state it had before.
    bool activated_item() const override { return on; }
    void smart_deactivate() override { ++deactivated; }
    void toggle_on_off() override { on = !on; }
    bool on = false;
    int deactivated = 0;
};

// The hud steps that time tags call, by slot, and items by slot.
class recording_inventory final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override
    {
        // Slots other than 19 and 5 hold nothing, and neither do these two until a test sets the
        // pointers. The inventory only borrows the items.
        return slot == 19 ? lighter : slot == 5 ? goggles : nullptr;
    }
    left_hand_item* lighter = nullptr;
    left_hand_item* goggles = nullptr;
    void prepare_hud(u32 slot) override { calls.push_back({"prepare_hud", slot}); }
    void action_hud_drop(u32 slot) override { calls.push_back({"action_hud_drop", slot}); }
    void action_special_on(u32 slot) override { calls.push_back({"action_special_on", slot}); }
    std::vector<std::pair<std::string, u32>> calls;
};

// A player as parent, for the paths a test_human does not open. Friends are near by default, which
// steers an idle weapon to friend idle at its next update_fsm, so tests about other transitions
// clear friends_near first.
class friendly_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return items; }
    recording_inventory* items = nullptr;
    bool is_friend_idle() const override { return friends_near; }
    bool sprint_out() override
    {
        ++sprints_ended;
        return false;
    }
    bool friends_near = true;
    int sprints_ended = 0;
};

// Every state change, in order.
class state_log final : public weapon_state_listener {
public:
    void on_weapon_state(u8 old_state, u8 new_state) override { changes.push_back({old_state, new_state}); }
    void on_weapon_gone(weapon& gone) override { forgotten = &gone; }
    struct change {
        u8 from, to;
        // Lets a whole recorded list be compared with an expected one in a single check, so a
        // missing, extra or reordered change fails it.
        bool operator==(const change&) const = default;
    };
    std::vector<change> changes;
    weapon* forgotten = nullptr;
};

// Takes the place of g_input for one test. The resend is counted and goes no further, so the test
// itself has to repeat the key press that would follow.
class counting_input final : public cinput_manager_core {
public:
    void resend_key_press() override { ++resends; }
    int resends = 0;
};

// A playback that remembers how it was stopped.
class recorded_feedback final : public usound::play_feedback {
public:
    explicit recorded_feedback(const usound::play_params& params) : play_feedback(params) {}
    // Only the fade is noted. The playback is not finished by this, a test does that itself with
    // finish().
    void stop(float fade_seconds) override { stops.push_back(fade_seconds); }
    std::vector<float> stops;
};

// Plays every bound sound as a recorded playback; says whether points are
// outdoors.
class sound_double final : public support::recording_sound {
public:
    struct played {
        // Sounds are told apart by the address of their definition. The fixture's definitions list
        // keeps each bound one alive, so no address is used again within a case.
        const usound::handle_def* definition;
        usound::play_params params;
        u32 time;
    };
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        // The engine time is stored with each play, so a test can tell a sound started at once
        // from one that came some frames later.
        plays.push_back({sound.definition.get(), params, engine.timing().engine_time()});
        gtl::intrusive_ptr<recorded_feedback> feedback(new recorded_feedback(params));
        // The weapon's slot gets a playback that counts as running until it is finished or
        // dropped. The second reference in feedbacks keeps it readable after the slot has let go
        // of it, as when the fades are checked.
        sound.feedback = feedback;
        feedbacks.push_back(feedback);
    }
    bool pick_outdoor(const _vec3<float>&) const override { return outdoors; }
    int count(const usound::handle_def* definition) const
    {
        int n = 0;
        for (const played& p : plays)
            n += p.definition == definition ? 1 : 0;
        return n;
    }
    std::vector<played> plays;
    std::vector<gtl::intrusive_ptr<recorded_feedback>> feedbacks;
    bool outdoors = false;
};

constexpr u32 fire = 29, aim = 30, press = 1, release = 2;

// Each case works on the one weapon of the running level, not on a fresh one. Whatever a test
// changes in it, in its record or in a global therefore outlives the test body and has to be put
// back, either there or in TearDown.
class weapon_states : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    void SetUp() override
    {
        gun = support::demo_level_weapon();
        ASSERT_NE(gun, nullptr) << "the demo level runs with its weapon";
        holder = new test_human;
        holder->health = 1;
        gun->parent = uobject::object_ref(holder.get());
        // The order matters: the state is forced to idle and the request cleared first, because
        // update_target_state then derives the target from them. Run earlier, it would work from
        // what the last case left.
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
        gun->aim_latch = 0;
        // No hud motion of an earlier case ends in this one.
        if (weapon_hud_item* view = gun->view_model())
            if (animated_control* player = view->hud_model->control()->is_animated())
                player->stop();
        // Kept because bind_sound replaces the global manager with a member of this fixture.
        m_sound = g_sound;
    }
    void TearDown() override
    {
        // The double is a member and dies with the fixture, so the global must point back to the
        // real manager before that. It is done first, so that the switch to 14 below already runs
        // with the real manager.
        g_sound = m_sound;
        for (u32 kind : bound_kinds)
            record().sounds[kind].definition.reset();
        // Calls still waiting, and playbacks still held in the slots, would otherwise reach into
        // the next case, after this one's double is gone.
        gun->cancel_call_targets();
        for (usound::sound& slot : gun->sounds)
            slot.feedback.reset();
        gun->do_state_switch(14, 1);
        gun->parent.reset();
        ps_actor_flags &= ~ps_actor::toggle_aim;
    }

    // The weapon hands out its record as const. Writing through this reference changes the very
    // values the weapon reads, so tests save a field before changing it and write it back at the
    // end.
    weapon_static_params& record() { return const_cast<weapon_static_params&>(gun->weapon_record()); }

    // Gives sound kind `kind` a definition of its own, played through the
    // double from now on.
    const usound::handle_def* bind_sound(u32 kind)
    {
        gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
        // This reference keeps the returned raw pointer valid for the whole case, also after the
        // record's own entry is reset.
        definitions.push_back(definition);
        record().sounds[kind].definition = definition.get();
        bound_kinds.push_back(kind);
        // The manager is swapped here and not in SetUp, so a case that binds no sound runs with
        // the engine's own manager.
        g_sound = &sounds;
        return definition.get();
    }

    // Frames until the state is reached, the weapon updated after each.
    bool frames_until_state(u8 state)
    {
        return support::frames_until(
            [&] {
                // The check drives the state machine as well as looking at it. The state is
                // compared right after the update, so a state that is entered and left between two
                // looks is missed.
                gun->update_state(1);
                return gun->current_state() == state;
            },
            2000);
    }
    bool act(u32 kind, u32 flags) { return gun->action(kind, flags, 0); }

    weapon* gun = nullptr;
    gtl::intrusive_ptr<test_human> holder;
    sound_double sounds;
    std::vector<gtl::intrusive_ptr<usound::handle_def>> definitions;
    std::vector<u32> bound_kinds;

private:
    usound::manager* m_sound = nullptr;
};

// ---- end to end ----------------------------------------------------------------------------------

TEST_F(weapon_states, drawing_firing_and_aiming_walk_through_the_state_motions)
{
    ASSERT_GT(gun->weapon_record().anim_draw.count, 0u) << "the view model's skeleton names the draw motion";
    state_log log;
    gun->add_state_listener(&log);
    // do_hack_state tells no listener. That is why the expected list below starts with 14 to 12
    // and has no entry for the change to 14.
    gun->do_hack_state(14);
    EXPECT_TRUE(gun->activate());
    EXPECT_EQ(gun->current_state(), 12);
    EXPECT_EQ(gun->hud_anim_name(), str_shared("draw"));
    // The tag names the state that the motion's end will finish. The aimed idle further down
    // carries -1 instead, so its end finishes no state.
    EXPECT_EQ(gun->hud_anim_tag(), 12);
    ASSERT_TRUE(frames_until_state(0)) << "the draw motion's end selects idle";

    EXPECT_TRUE(act(fire, press));
    EXPECT_EQ(gun->current_state(), 5);
    EXPECT_TRUE(act(fire, release));
    EXPECT_EQ(gun->current_state(), 0);

    EXPECT_TRUE(act(aim, press));
    EXPECT_EQ(gun->current_state(), 2);
    EXPECT_EQ(gun->hud_anim_name(), str_shared("aim_in"));
    EXPECT_EQ(gun->aim_latch, 1);
    ASSERT_TRUE(frames_until_state(3)) << "the aim-in motion's end enters aim";
    EXPECT_EQ(gun->hud_anim_name(), str_shared("idle_aim")) << "the aimed idle follows";
    EXPECT_EQ(gun->hud_anim_tag(), -1);

    EXPECT_TRUE(act(aim, release));
    EXPECT_EQ(gun->current_state(), 4);
    EXPECT_EQ(gun->aim_latch, 0);
    ASSERT_TRUE(frames_until_state(0));

    // Draw gives 14, 12, 0. Press and release give 0, 5, 0. Aiming gives 0, 2, 3 and lowering 3,
    // 4, 0. Each pair starts where the one before ended, so no change was skipped or told twice.
    const std::vector<state_log::change> expected = {{14, 12}, {12, 0}, {0, 5}, {5, 0}, {0, 2}, {2, 3}, {3, 4}, {4, 0}};
    EXPECT_EQ(log.changes, expected);
    // The log is a local and the weapon lives on, so a listener left in the list would be called
    // after its end.
    gun->remove_state_listener(&log);
}

TEST_F(weapon_states, a_held_fire_key_acts_again_after_a_reload_returns_to_idle)
{
    counting_input input;
    cinput_manager_core* previous = g_input;
    g_input = &input;
    gun->do_hack_state(9);
    EXPECT_FALSE(act(fire, press)) << "no target while reloading";
    EXPECT_EQ(gun->input_state(), 5) << "the request waits in the input";
    EXPECT_EQ(gun->target_state(), 0);

    // Idle is entered while the input still holds 5, the request made during the reload. That
    // waiting request, together with the flag 1, is what triggers the resend.
    gun->switch_state_idle(1);
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_EQ(input.resends, 1) << "the held key is sent again";
    EXPECT_TRUE(act(fire, press)) << "and acts anew";
    EXPECT_EQ(gun->current_state(), 5);

    // Quiet targets and plain switches send nothing.
    gun->do_hack_state(9);
    // The second argument marks the request as quiet, and update_target_state carries the mark
    // over to the target. The switch from 9 to idle is otherwise the same as the one that sent the
    // key again.
    gun->input_state(0, true);
    gun->update_target_state();
    gun->switch_state_idle(1);
    EXPECT_EQ(input.resends, 1) << "the target's quiet bit";
    gun->do_state_switch(0, 0);
    EXPECT_EQ(input.resends, 1) << "an unflagged switch";
    // The counting input is a local of this test, so the global must not keep its address.
    g_input = previous;
}

TEST_F(weapon_states, hiding_ends_hidden_with_every_sound_fading)
{
    const usound::handle_def* hide = bind_sound(6);
    gun->deactivate();
    EXPECT_EQ(gun->current_state(), 13);
    EXPECT_EQ(sounds.count(hide), 1) << "the holster sound";
    EXPECT_EQ(gun->hud_anim_name(), str_shared("holster"));
    ASSERT_TRUE(frames_until_state(14));
    ASSERT_FALSE(sounds.feedbacks.empty());
    // The whole list is compared: exactly one stop, with a fade of one second. A second stop on
    // the way to 14 would fail as well.
    EXPECT_EQ(sounds.feedbacks.back()->stops, std::vector<float>{1.0f}) << "faded when hidden";
    EXPECT_EQ(gun->target_state(), 0);
    EXPECT_EQ(gun->left_hand_slot, 255u);
    // What act returns is left open here. The check fails only if the press is taken and the
    // weapon also leaves 14.
    EXPECT_FALSE(act(fire, press) && gun->current_state() != 14) << "frozen while hidden";
    EXPECT_EQ(gun->current_state(), 14);
}

TEST_F(weapon_states, friend_idle_enters_through_its_timer)
{
    gtl::intrusive_ptr<friendly_player> player(new friendly_player);
    gun->parent = uobject::object_ref(player.get());
    state_log log;
    gun->add_state_listener(&log);
    // Nothing was requested. The target 1 comes from the player's friends being near, and 20 is
    // the state in which the weapon waits until the timer moves it on to 1.
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 20) << "target 1 from idle waits in 20";
    EXPECT_TRUE(support::frames_until([&] { return gun->current_state() == 1; }, 2000)) << "weapon:friend_idle_on";
    const std::vector<state_log::change> in = {{0, 20}, {20, 1}};
    EXPECT_EQ(log.changes, in);

    EXPECT_TRUE(act(fire, press)) << "the press is taken";
    EXPECT_EQ(player->sprints_ended, 1);
    EXPECT_EQ(gun->input_state(), 0) << "a friend-idle press requests nothing";

    player->friends_near = false;
    // The target has to be worked out again once the friends are gone. The way back mirrors the
    // way in: 1 goes to 19 at once, and the timer then leads from 19 to 0.
    gun->input_state(0, false);
    gun->update_target_state();
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 19);
    EXPECT_TRUE(support::frames_until([&] { return gun->current_state() == 0; }, 2000)) << "weapon:friend_idle_off";
    gun->remove_state_listener(&log);
}

TEST_F(weapon_states, an_outdoor_shot_plays_shot_deafening_layer_and_echo_later)
{
    const usound::handle_def* shot = bind_sound(1);
    const usound::handle_def* echo = bind_sound(3);
    const usound::handle_def* deaf = bind_sound(18);
    ASSERT_NE(gun->view_model(), nullptr);
    for (bool outdoors : {false, true}) {
        sounds.plays.clear();
        sounds.outdoors = outdoors;
        const u32 start = engine.timing().engine_time();
        // The fourth argument asks for a restart. The second pass needs it, because the shot of
        // the first pass is never finished and its slot may still hold it.
        gun->play_sound(1, 0, 0, 1, "test", 0);
        EXPECT_EQ(sounds.count(shot), 1);
        EXPECT_EQ(sounds.count(deaf), 1) << "the first-person layer";
        EXPECT_EQ(sounds.count(echo), 0) << "not yet";
        support::frames_for(std::chrono::milliseconds(400));
        ASSERT_EQ(sounds.count(echo), outdoors ? 1 : 0) << outdoors;
        for (const sound_double::played& p : sounds.plays)
            if (p.definition == echo) {
                // Only the lower bound is checked here. The upper one comes from the count above:
                // the echo must have started within the 400 milliseconds of frames.
                EXPECT_GE(p.time - start, 110u);
            }
    }
}

// ---- sounds --------------------------------------------------------------------------------------

TEST_F(weapon_states, sound_slots_restart_with_their_fades_and_refuse_unknown_kinds)
{
    const usound::handle_def* aim_in = bind_sound(16);
    gun->play_sound(16, 0, 0, 1, "first", 0);
    ASSERT_EQ(sounds.feedbacks.size(), 1u);
    gun->play_sound(16, 0, 0, 0, "no restart", 0);
    EXPECT_EQ(sounds.count(aim_in), 1) << "still playing: left alone";
    gun->play_sound(16, 0, 0, 1, "restart", 0);
    EXPECT_EQ(sounds.count(aim_in), 2);
    EXPECT_EQ(sounds.feedbacks[0]->stops, std::vector<float>{0.2f}) << "with a view model";
    // Ends the second playback by hand, since nothing else finishes one here. The next call passes
    // 0 for restart and still plays, which separates a slot that holds an ended sound from one
    // that is busy.
    sounds.feedbacks[1]->finish();
    gun->play_sound(16, 0, 0, 0, "finished", 0);
    EXPECT_EQ(sounds.count(aim_in), 3) << "a finished playback is dropped";

    // 19 is the first value past 18, the highest kind these tests bind, and 0xFFFFFFFF is what -1
    // becomes as a u32. None may start a sound, so the total stays at the three plays from above.
    for (u32 kind : {19u, 200u, 0xFFFFFFFFu})
        gun->play_sound(kind, 0, 0, 1, "refused", 0);
    EXPECT_EQ(sounds.plays.size(), 3u);
}

TEST_F(weapon_states, the_shell_drop_waits_its_delay_give_or_take_a_hundred_milliseconds_never_below_zero)
{
    const usound::handle_def* shell = bind_sound(4);
    const u32 delay = record().shell_snd_delay;
    // The delays allowed are 900 to 1099 for a base of 1000, 0 to 149 for 50 and 0 to 99 for 0.
    // The delay varies from call to call, so 200 plays are checked against each range.
    for (u32 base : {1000u, 50u, 0u}) {
        record().shell_snd_delay = base;
        sounds.plays.clear();
        for (int i = 0; i < 200; ++i) {
            // Empties the slot, so every round starts as if no shell were sounding and no earlier
            // playback is stopped.
            gun->sounds[4].feedback.reset();
            gun->play_sound(4, 0, 0, 1, "shell", 0);
        }
        ASSERT_EQ(sounds.count(shell), 200);
        for (const sound_double::played& p : sounds.plays) {
            EXPECT_LE(p.params.delay, base + 99) << base;
            // Worked out in s64 because 50 - 100 in u32 would wrap to a huge number. Here it gives
            // -50, which max raises to 0.
            EXPECT_GE(s64(p.params.delay), std::max<s64>(s64(base) - 100, 0)) << base;
            EXPECT_EQ(p.params.owner, nullptr) << "a dropped shell follows nothing";
        }
    }
    record().shell_snd_delay = delay;
}

TEST_F(weapon_states, signed_angle_differences_take_the_short_way_round)
{
    constexpr float tau = 6.2831853f;
    struct row {
        // Differences beyond half a turn are brought back by a full turn. 3 - (-3) is 6, more than
        // pi, so 6 - 6.2832 = -0.2832 is expected. -7 - 0 lies below -pi and becomes -0.7168.
        float a, b, difference;
    } rows[] = {{0.1f, tau - 0.1f, 0.2f}, {tau - 0.1f, 0.1f, -0.2f}, {3.0f, -3.0f, 6.0f - tau}, {-7.0f, 0.0f, tau - 7.0f},
                {1.0f, 1.0f, 0.0f}};
    for (const row& r : rows) {
        const _vec3<float> d = angles_difference_signed({r.a, r.a, r.a}, {r.b, r.b, r.b});
        EXPECT_NEAR(d.x, r.difference, 1e-4f) << r.a << " - " << r.b;
        EXPECT_NEAR(d.z, r.difference, 1e-4f);
    }
}

// ---- actions -------------------------------------------------------------------------------------

TEST_F(weapon_states, fire_presses_and_releases_write_the_input_of_their_table)
{
    // For a press the state chooses the result, for a release the input that was held does. From
    // state 3 a press turns 3 into 7, and a release turns 7 back into 3, so aiming outlasts the
    // shot.
    struct row {
        u8 state, input;
        bool press;
        u8 expected;
    } rows[] = {
        {0, 0, true, 5},   {3, 3, true, 7},   {31, 0, true, 33}, {26, 0, true, 28}, {51, 0, true, 53},
        {35, 0, true, 36}, {37, 0, true, 38}, {60, 0, true, 63}, {39, 0, true, 40}, {0, 5, false, 0},
        {0, 7, false, 3},  {0, 33, false, 31}, {0, 38, false, 37}, {0, 40, false, 39}, {0, 46, false, 2},
        {0, 47, false, 4}, {0, 53, false, 51}, {0, 28, false, 26}, {0, 9, false, 0},
    };
    for (const row& r : rows) {
        gun->do_hack_state(r.state);
        gun->input_state(r.input, false);
        if (r.press)
            gun->action_fire_start(true);
        else
            gun->action_fire_end(false, true);
        // The last argument of both calls asks for a quiet request, which shows as bit 0x80 on top
        // of the value: 5 is read back as 0x85.
        EXPECT_EQ(gun->input_state(), r.expected | 0x80) << int(r.state) << "/" << int(r.input) << " press " << r.press;
    }
    gun->do_hack_state(3);
    gun->input_state(0, false);
    gun->action_fire_end(false, false);
    EXPECT_EQ(gun->input_state(), 0) << "a release while aimed keeps aiming";
}

TEST_F(weapon_states, aim_requests_latch_toggle_and_log_as_they_stop)
{
    support::log_capture lines;
    gun->do_hack_state(9);
    gun->input_state(0, false);
    gun->action_aim_start(false);
    EXPECT_EQ(gun->input_state(), 0) << "no aim while reloading";
    EXPECT_EQ(gun->aim_latch, 0);

    gun->do_hack_state(0);
    gun->action_aim_start(false);
    EXPECT_EQ(gun->input_state(), 3);
    EXPECT_EQ(gun->aim_latch, 1);
    gun->action_aim_stop(false, false);
    EXPECT_EQ(gun->input_state(), 0);
    // The text must match the log exactly, tabs and spelling included.
    EXPECT_TRUE(lines.has("action_aim_stop : input_state\t\t\t(e_idle);"));
    EXPECT_TRUE(lines.has("(e_idle); FAIL BECAUSE RELODING"));
    // 7 is fire while aiming. Taking the aim away leaves 5, plain fire, and not 0, so a held
    // trigger survives the end of aiming.
    gun->input_state(7, false);
    gun->force_aim_stop(false, false);
    EXPECT_EQ(gun->input_state(), 5);
    EXPECT_TRUE(lines.has("action_aim_stop : input_state\t\t\t\t(e_fire);"));

    // A global flag, which TearDown clears again. With it set, a press while the latch is 1 ends
    // the aim, and a release changes nothing.
    ps_actor_flags |= ps_actor::toggle_aim;
    gun->aim_latch = 1;
    gun->do_hack_state(3);
    gun->input_state(3, false);
    gun->action_aim_stop(false, false);
    EXPECT_EQ(gun->input_state(), 3) << "a release does nothing in toggle mode";
    gun->action_aim_start(false);
    EXPECT_EQ(gun->input_state(), 0) << "the next press stops aiming";
    EXPECT_EQ(gun->aim_latch, 0);
}

TEST_F(weapon_states, other_kinds_are_refused_and_the_left_hand_gates_a_press)
{
    const u8 before = gun->input_state();
    EXPECT_FALSE(act(31, press));
    EXPECT_FALSE(act(0, press));
    EXPECT_EQ(gun->input_state(), before);
    EXPECT_EQ(gun->current_state(), 0);

    EXPECT_TRUE(gun->action_left_hand(3, 0)) << "idle: the left hand asks for 37";
    EXPECT_EQ(gun->input_state(), 37);
    EXPECT_EQ(gun->target_state(), 37);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 37) << "the queued slot is taken";
    EXPECT_EQ(gun->left_hand_slot, 3u);
    gun->do_hack_state(0);
    // 255 stands for no slot, both in the queue and in the hand. With nothing to take out, state
    // 37 has no purpose, and update_fsm drops the target back to 0 instead of entering it.
    gun->special_slot_target(255);
    gun->left_hand_slot = 255;
    gun->target_state(37);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0) << "nothing queued: the request cancels itself";
    EXPECT_EQ(gun->target_state(), 0);
}

TEST_F(weapon_states, fire_is_allowed_below_the_move_speed_only_where_it_may_be)
{
    EXPECT_FALSE(gun->can_fire()) << "single player, no sp_can_fire";
    gtl::intrusive_ptr<friendly_player> remote(new friendly_player);
    gun->parent = uobject::object_ref(remote.get());
    const s32 mode = engine.network_mode;
    engine.network_mode = 3;
    // The limit itself is already too fast: 4.29 may fire, 4.3 may not.
    for (float speed : {0.0f, 4.29f, 4.3f, 9.0f}) {
        gun->hud_anim_param(str_shared("move_speed"), speed);
        EXPECT_EQ(gun->can_fire(), speed < 4.3f) << speed;
    }
    engine.network_mode = mode;
    gun->hud_anim_param(str_shared("move_speed"), 0.0f);
}

TEST_F(weapon_states, a_shot_near_the_camera_tells_a_visible_owner_and_counts_for_the_network)
{
    holder->cur_vis_frame = engine.frame() - 1;
    // The counter keeps three bits: 255 is stored as 7, and the two shots in the loop take it to 0
    // and then to 1.
    holder->net_shots(255);
    const _vector camera = engine.camera().position;
    const _vector at = gun->xform.c;
    struct row {
        float distance;
        bool told;
    } rows[] = {{25.0f, true}, {25.5f, false}};
    for (const row& r : rows) {
        // Only x is moved, so the distance to the camera is the row's value: 25 still counts as
        // near, 25.5 does not.
        gun->xform.c = {camera.x + r.distance, camera.y, camera.z, 1};
        holder->fire_traces = 0;
        gun->fire_trace(gun->xform.c, gun->xform.k, gun->xform.i, 0);
        // Three frames either way: waiting for a trace that must not come
        // would wait out the frame helper's least wait.
        support::frames(3);
        EXPECT_EQ(holder->fire_traces != 0, r.told) << r.distance;
        // The frames just run have made the mark too old. It is renewed so that the next row
        // differs in distance alone and not in whether the owner was visible.
        holder->cur_vis_frame = engine.frame() - 1;
    }
    gun->xform.c = at;
    EXPECT_EQ(holder->net_shots(), 1) << "255 is 7 modulo 8, then two shots wrapped";
    // No frame runs between this reading and the shot, so the two times must be equal, not merely
    // close.
    const u32 now = engine.timing().engine_time();
    gun->fire_trace(gun->xform.c, gun->xform.k, gun->xform.i, 0);
    EXPECT_EQ(holder->last_shot_time, now);
    gun->notify_reload();
    EXPECT_EQ(holder->net_reloads(), 1);
}

// ---- the state machine ---------------------------------------------------------------------------

TEST_F(weapon_states, state_names_predicates_and_plain_switches)
{
    EXPECT_EQ(gun->state_name(6), str_shared("e_fire"));
    EXPECT_EQ(gun->state_name(42), str_shared("e_hiding_LH"));
    EXPECT_EQ(gun->state_name(127), str_shared("eweapon_states_max"));
    EXPECT_EQ(gun->state_name(14), str_shared());

    state_log log;
    gun->add_state_listener(&log);
    gun->do_hack_state(127);
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_TRUE(log.changes.empty()) << "a plain switch tells nobody";

    gun->do_hack_state(5);
    gun->time_start();
    EXPECT_EQ(gun->target_state(), 0) << "no timer while firing";
    gun->do_hack_state(3);
    gun->target_state(5);
    // The target is not entered directly. From 3 the weapon goes to 4 first, the same lowering
    // state that releasing aim leads to.
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 4) << "fire while aimed lowers the weapon first";
    gun->do_hack_state(5);
    gun->target_state(8);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0);
    gun->remove_state_listener(&log);
}

// A listener that takes itself, or another, out while it is told.
class unlinking_listener final : public weapon_state_listener {
public:
    void on_weapon_state(u8, u8) override
    {
        ++told;
        // The removal happens inside the weapon's own walk through its listeners. The count is
        // raised first, so a listener that removes itself still shows that it was told.
        if (unlink)
            owner->remove_state_listener(unlink);
    }
    void on_weapon_gone(weapon&) override { ++gone; }
    weapon* owner = nullptr;
    weapon_state_listener* unlink = nullptr;
    int told = 0, gone = 0;
};

// A weapon of no kind: no view model.
class bare_weapon final : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

TEST_F(weapon_states, listeners_may_leave_while_told_and_forget_a_destroyed_weapon)
{
    unlinking_listener a, b, c;
    // They are told in the order they were added: a removes itself and b must still get its turn,
    // then b removes c before c is reached. Only b is left, hence the size of 1.
    for (unlinking_listener* l : {&a, &b, &c}) {
        l->owner = gun;
        gun->add_state_listener(l);
    }
    a.unlink = &a;
    b.unlink = &c;
    gun->do_state_switch(5, 1);
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 1);
    EXPECT_EQ(c.told, 0) << "taken out before its turn";
    EXPECT_EQ(gun->state_listeners.size(), 1u);
    gun->remove_state_listener(&b);

    unlinking_listener d;
    {
        // The only reference ends with this block, which destroys the weapon. The listener is
        // declared outside, so it is still there to be told and to be read afterwards.
        gtl::intrusive_ptr<bare_weapon> bare(new bare_weapon);
        bare->add_state_listener(&d);
    }
    EXPECT_EQ(d.gone, 1);
}

TEST_F(weapon_states, fire_positions_come_from_the_world_model_once_a_frame_for_every_reader)
{
    gun->parent.reset();
    // No frame has the number -1, so the stored fire positions count as out of date and the next
    // reader must work them out again.
    gun->fire_deps_frame.store(-1);
    const _vector point = gun->current_fire_point(1);
    ASSERT_NE(gun->fire_bone, 0xFFFF);
    const u16 locator = gun->fire_bone;
    const _matrix local = urender::from_43T(gun->model->control()->attp_transform(locator, 1));
    // The bone's transform is relative to the model. The weapon's xform takes it into the world,
    // which gives a value independent of the one the weapon stored.
    const _vector expected = transform_point(local.c, gun->xform);
    EXPECT_NEAR(point.x, expected.x, 1e-5f);
    EXPECT_NEAR(point.z, expected.z, 1e-5f);
    EXPECT_EQ(gun->fire_deps.fire_point_2.z, gun->fire_deps.fire_point.z);
    EXPECT_EQ(gun->fire_deps.fire_direction.z, gun->xform.k.z);
    EXPECT_EQ(gun->fire_deps_frame.load(), s32(engine.frame()));

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    gun->fire_deps_frame.store(-1);
    // With the mark set back to -1, the threads race to be the first to compute, while the others
    // may already read. Coordinates are compared exactly, so a point mixed from old and new parts
    // is counted. No frame is run here meanwhile, so one expected value serves all 8000 reads.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const _vector p = gun->current_fire_point(1);
                if (p.x != expected.x || p.y != expected.y || p.z != expected.z)
                    ++wrong;
            }
        });
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0) << "no reader sees a half-written point";
}

TEST_F(weapon_states, a_special_item_change_puts_the_old_item_away_and_draws_again_once_the_new_is_on)
{
    recording_inventory items;
    left_hand_item lighter, goggles;
    items.lighter = &lighter;
    items.goggles = &goggles;
    gtl::intrusive_ptr<friendly_player> player(new friendly_player);
    player->friends_near = false;
    player->items = &items;
    gun->parent = uobject::object_ref(player.get());
    // The setup is the lighter in hand from slot 19, with the goggles of slot 5 queued. Target 58
    // cannot be met while the old item is out, so the first update leads to 56.
    gun->do_hack_state(37);
    gun->left_hand_slot = 19;
    gun->special_slot_target(5);
    gun->target_state(58);
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), 56) << "the lighter goes first";
    // The end of the motion is reported by hand, with the state as its tag. This one call puts the
    // lighter away and switches the goggles on, and only then can the second update with target 58
    // go on to 12.
    gun->on_animation_end(str_shared(), 56);
    EXPECT_EQ(gun->current_state(), 57);
    EXPECT_EQ(lighter.deactivated, 1);
    EXPECT_TRUE(goggles.on) << "the next item is switched";
    gun->target_state(58);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 12) << "drawn again once the goggles are on";
    EXPECT_EQ(gun->left_hand_slot, 255u);
    EXPECT_TRUE(gun->special_targets.empty());
    EXPECT_EQ(gun->input_state(), 0);
}

// ---- motions ---------------------------------------------------------------------------------------

TEST_F(weapon_states, with_hud_motions_disabled_states_change_but_nothing_plays)
{
    record().disable_hud_anim = true;
    gun->do_hack_state(14);
    gun->activate();
    EXPECT_EQ(gun->current_state(), 12);
    // An empty name is the answer when nothing was started. The state was entered all the same,
    // but with no motion there is no end to lead from 12 to idle.
    EXPECT_EQ(gun->play_state_motion(gun->state2_anim(12), 12), str_shared()) << "the draw motion plays no more";
    EXPECT_EQ(gun->hud_anim_play(true, str_shared("draw"), true, 12), str_shared());
    support::frames_for(std::chrono::milliseconds(400));
    gun->update_state(1);
    EXPECT_EQ(gun->current_state(), 12) << "no motion, so no end";
    record().disable_hud_anim = false;
}

TEST_F(weapon_states, time_tags_call_the_inventory_step_of_the_first_matching_key)
{
    recording_inventory items;
    gtl::intrusive_ptr<friendly_player> player(new friendly_player);
    player->friends_near = false;
    player->items = &items;
    gun->parent = uobject::object_ref(player.get());
    const weapon_static_params saved = record();
    record().prepare_hud = str_shared("draw_done");
    // Both keys share one name on purpose. Only prepare_hud may be called for it, which shows that
    // the search stops at the first match.
    record().special_on = str_shared("draw_done");
    record().action_hud_drop = str_shared("drop");
    gun->left_hand_slot = 19;
    uskeleton::time_tag tag;
    tag.name = str_shared("drop");
    gun->on_event(tag, 0, 0);
    tag.name = str_shared("nothing");
    gun->on_event(tag, 0, 0);
    const std::vector<std::pair<std::string, u32>> drop = {{"action_hud_drop", 19}};
    EXPECT_EQ(items.calls, drop);

    // The draw motion's own tag, fired by the view model's player.
    items.calls.clear();
    gun->do_hack_state(14);
    gun->activate();
    // Set after activate and before any frame runs, so the slot is 19 when the motion reaches its
    // tag.
    gun->left_hand_slot = 19;
    ASSERT_TRUE(frames_until_state(0));
    const std::vector<std::pair<std::string, u32>> drawn = {{"prepare_hud", 19}};
    EXPECT_EQ(items.calls, drawn) << "the first key that matches";
    record().prepare_hud = saved.prepare_hud;
    record().special_on = saved.special_on;
    record().action_hud_drop = saved.action_hud_drop;
}

TEST_F(weapon_states, a_still_holder_starts_the_long_idle_and_a_move_ends_it)
{
    weapon_hud_item* view = gun->view_model();
    ASSERT_NE(view, nullptr);
    const float before = record().time_before_long_idle;
    record().time_before_long_idle = 0.25f;
    // Fills the long idle list from the model's plain idle motion, so there is something to play
    // once the wait is over. The list is emptied again at the end.
    chud_item_container::load_motions(record().anim_idle_long_prefix, str_shared("idle"), record().hud_model);
    gun->long_idle_time = 0;
    holder->xform = m4f_identity;
    // Five steps of 100 milliseconds make half a second, twice the shortened wait, so the loop has
    // room to spare and still ends if the long idle never starts.
    for (int i = 0; i < 5 && !gun->long_idle_playing; ++i)
        gun->update_state(100);
    ASSERT_TRUE(gun->long_idle_playing);
    EXPECT_TRUE(playing_camera_track(*view, str_shared("weapons\\idle"))) << "its camera track";

    // Only the direction changes and the position stays, so a turn alone must be enough to end the
    // long idle and set its time back to 0.
    holder->xform.k = {0, 0.5f, 0.5f, 0};
    gun->update_state(100);
    EXPECT_FALSE(gun->long_idle_playing) << "the holder turned";
    EXPECT_FALSE(playing_camera_track(*view, str_shared("weapons\\idle")));
    EXPECT_EQ(gun->long_idle_time, 0.0f);
    record().anim_idle_long_prefix = {};
    record().time_before_long_idle = before;
}

TEST_F(weapon_states, a_bone_part_motion_plays_flagged_at_its_speed)
{
    weapon_hud_item* view = gun->view_model();
    ASSERT_NE(view, nullptr);
    gun->play_anim_idle(true);
    animated_control* player = view->hud_model->control()->is_animated();
    ASSERT_NE(player, nullptr);
    gun->play_bone_part_motion(record().anim_idle, 0xFFFF, 2.0f);
    const uskeleton::blend* track = player->find_motion(1, 0xFFFF);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->flags & 0x10);
    EXPECT_FLOAT_EQ(track->speed, 2.0f);
    (void)player->fade_motion(1, 0xFFFF, 1000.0f, 1, 0);
}

} // namespace weapon_states_test
