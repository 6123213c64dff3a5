// The player's bound keys and look without an engine: presses and releases
// become movement commands, taps and holds are told apart by the timer
// queue on a hand-moved clock, random controls keep releases in step, the
// mouse curves and look kinds fill the look accumulators, the pad's boost
// and pitch settings, and the camera lock ends soundly when its target
// goes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_actions.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/cplayer_look.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/weapons/weapon.h"
#include "objects/spawning/uobject_t.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/input/input.h"

namespace player_input_cases {

namespace ps = player_state;

// Every action the player hands its inventory, as "id/flags".
class recording_inventory final : public inventory {
public:
    // The entry is written before the answer is given, so a refused action stands in got as well;
    // takes decides the answer, whatever the id.
    bool action(u32 id, u32 flags) override
    {
        got.push_back(std::to_string(id) + "/" + std::to_string(flags));
        return takes;
    }
    // Just the four ids the slot-key test presses. A refused press of an id outside this list,
    // such as 65, is logged as a key that does nothing yet.
    bool answers_action(u32 id) const override { return id == 25 || id == 26 || id == 46 || id == 64; }
    bool is_gasmask() const override { return mask_worn; }
    // This and active_item give the same pointer whatever slot is asked for, so one assignment to
    // held puts the weapon in the hands for both questions, and null means empty hands.
    weapon* active_weapon(int) const override { return held; }
    inventory_item* active_item(int, int, int) const override { return held; }

    // In order of arrival. Tests clear it between steps so that a whole-vector comparison also
    // catches an extra action.
    std::vector<std::string> got;
    bool takes = false;
    bool mask_worn = false;
    // Not owned. The guns are locals of a test body while this inventory belongs to the fixture
    // and outlives them, so a test that sets it puts it back to null before its gun goes.
    weapon* held = nullptr;
};

// A living player whose inventory and enemies are chosen by a test. It stands in both for the
// player under test and for the targets and enemies it looks at.
class test_player final : public cplayer {
public:
    // Keys are refused at health 0, as the dead-player test shows, so a player has to start alive.
    test_player() { health = 1; }
    ::inventory* player_inventory() const override { return items; }
    // The null check matters while foe is unset: without it a null other would equal a null foe
    // and count as an enemy.
    bool is_enemy(const uobject* other) const override { return other && other == foe; }
    // Stays null for the players that serve as targets; the fixture points its own player at its
    // recording inventory.
    recording_inventory* items = nullptr;
    const uobject* foe = nullptr;
};

class player_input : public ::testing::Test {
protected:
    // The timer queue belongs to the engine and is shared between tests, so one starts by emptying
    // it: a leftover timer would upset the checks on the queue's size.
    void SetUp() override
    {
        player.items = &items;
        engine.timing().queue().clear();
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the queue is emptied
    // while the player its timers refer to still exists.
    void TearDown() override { engine.timing().queue().clear(); }

    // The timers due by now run.
    void run_timers() { engine.timing().queue().execute(engine.timing().engine_time()); }

    level_test::manual_clock clock;
    // Declared before the player, so it is destroyed after it and the player's items pointer stays
    // good through its destructor.
    recording_inventory items;
    test_player player;
};

// The frame plays the key records queued for the player that are due, in
// their order; one due later waits for a later frame.
TEST_F(player_input, the_frame_plays_the_queued_keys_that_are_due)
{
    // Engine time stands still until the clock is advanced, so records stamped now are due in the
    // first frame and the one stamped now + 5 is not.
    const u32 now = engine.timing().engine_time();
    using record = cnet_input::input_record;
    ASSERT_TRUE(player.netinput_stage(record{1, 0, 0, now, cnet_input::kind_press}));
    ASSERT_TRUE(player.netinput_stage(record{12, 0, 0, now, cnet_input::kind_press}));
    ASSERT_TRUE(player.netinput_stage(record{1, 0, 0, now + 5, cnet_input::kind_release}));
    ASSERT_TRUE(player.netinput_export(0));
    _matrix at = player.xform;
    player.update_xform(16, at);
    EXPECT_EQ(player.state_target, ps::forward | ps::crouch) << "both presses, in order";
    // Forward's release is the one left. It stays queued rather than being dropped or played
    // early.
    EXPECT_EQ(player.queued_input().size(), 1u);
    clock.advance(5);
    // No new record is staged here: five milliseconds on, the waiting release has become due and
    // clears forward while crouch stays.
    player.update_xform(16, at);
    EXPECT_EQ(player.state_target, ps::crouch) << "the release, once due";
    EXPECT_TRUE(player.queued_input().empty());
}

TEST_F(player_input, movement_keys_set_and_clear_their_command_bits)
{
    const struct {
        int action;
        u32 bit;
    } cases[] = {
        {1, ps::forward}, {2, ps::back}, {3, ps::left}, {4, ps::right},
        {11, ps::jump},   {12, ps::crouch}, {16, ps::walk},
    };
    for (const auto& c : cases) {
        // Cleared first, so the equality below shows that the key sets its own bit and no other.
        player.state_target = 0;
        EXPECT_TRUE(player.rcv_key_press(c.action, 0, 0, 0)) << c.action;
        EXPECT_EQ(player.state_target, c.bit) << c.action;
        EXPECT_TRUE(player.rcv_key_release(c.action, 0, 0, 0)) << c.action;
        EXPECT_EQ(player.state_target, 0u) << c.action;
    }
    // Toggles and sprint.
    player.state_target = 0;
    player.rcv_key_press(13, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::crouch);
    player.rcv_key_press(13, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u) << "crouch toggle";
    // sprint_held starts set so that the press can be seen to leave it alone: crouch goes, sprint
    // comes, and the result is sprint with sprint_held. The release then has both bits to clear.
    player.state_target = ps::crouch | ps::sprint_held;
    player.rcv_key_press(14, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::sprint | ps::sprint_held) << "sprint stands the player up";
    player.rcv_key_release(14, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u) << "its release clears both sprint bits outside pad mode";
    player.rcv_key_press(15, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::sprint);
    player.rcv_key_press(15, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u) << "sprint toggle";
    EXPECT_FALSE(player.rcv_key_press(31, 0, 0, 0)) << "an action nobody takes is not consumed";
    // The press was still offered: the inventory saw it with flag 1 and, with takes false, refused
    // it.
    EXPECT_EQ(items.got.back(), "31/1");
}

// Nothing but the clock moves between the two presses, so it is the second press itself that
// compares the time and lifts the block; no frame is needed for that.
TEST_F(player_input, blocked_sprint_still_stands_up_and_unblocks_when_the_time_has_passed)
{
    player.sprint_damage_block = true;
    // The end of the block as an engine time. The clock goes on by 101 ms, one past it, before the
    // second press.
    player.damaged_for_sprint_timer = engine.timing().engine_time() + 100;
    player.state_target = ps::crouch;
    player.rcv_key_press(14, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u) << "crouch cleared, sprint blocked";
    EXPECT_TRUE(player.sprint_damage_block);
    clock.advance(101);
    player.rcv_key_press(14, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::sprint);
    EXPECT_FALSE(player.sprint_damage_block) << "the block ends when its time has passed";
}

// The latch swallows one release: the first clears the latch and leaves the crouch, the second
// finds no latch and clears the crouch bit.
TEST_F(player_input, the_crouch_latch_takes_the_first_release_after_a_load)
{
    player.state_target = ps::crouch;
    player.crouch_latch = true;
    player.rcv_key_release(12, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::crouch);
    EXPECT_FALSE(player.crouch_latch);
    player.rcv_key_release(12, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u);
}

TEST_F(player_input, random_controls_remap_presses_and_keep_releases_in_step)
{
    player.flags0 |= player_flags0::rnd_ctrls;
    // Entry 0 stands for key 1 and entry 4 for key 11. Pressing 1 therefore reads 11 and sets the
    // jump bit.
    const u32 table[6] = {11, 2, 3, 4, 1, 12};  // forward and jump swapped
    std::copy(std::begin(table), std::end(table), player.rnd_ctrl);
    player.rcv_key_press(1, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::jump) << "forward jumps";
    // It is 1 while a remapped key is down. That is what lets the release below still be remapped
    // after the flag has gone; without it the release would clear forward and leave jump set.
    EXPECT_EQ(player.rnd_ctrls_deact, 1u);
    // Switched off between press and release: the release still remaps.
    player.flags0 &= u8(~player_flags0::rnd_ctrls);
    player.rcv_key_release(1, 0, 0, 0);
    EXPECT_EQ(player.state_target, 0u) << "the release clears the jump bit";
    EXPECT_EQ(player.rnd_ctrls_deact, 0u);
    // The flag is off and the count is back at 0, so the table is no longer used, though it still
    // holds the swapped keys.
    player.rcv_key_press(1, 0, 0, 0);
    EXPECT_EQ(player.state_target, ps::forward) << "off: no remap";
}

TEST_F(player_input, the_gas_mask_key_tells_a_tap_from_a_hold)
{
    items.mask_worn = true;
    // A tap of 299 ms: the worn mask is wiped, no gas-mask press is sent.
    EXPECT_TRUE(player.rcv_key_press(42, 0, 0, 0));
    // 199 + 100 = 299, one short of the 300 ms at which the press counts as a hold, so run_timers
    // finds nothing due.
    clock.advance(199);
    clock.advance(100);
    run_timers();
    // Letting go settles the key as a tap. The second run_timers shows that no hold is answered
    // afterwards.
    player.rcv_key_release(42, 0, 0, 0);
    run_timers();
    // The streamed front() is evaluated only when the check fails, that is when got has an entry,
    // so an empty vector is not asked for its first element.
    EXPECT_TRUE(items.got.empty()) << items.got.front();

    // Held past 300 ms: the timer sends the press, the release follows.
    player.rcv_key_press(42, 0, 0, 0);
    // 200 + 101 = 301 ms, just past the limit, so the press is sent by the timer while the key is
    // still down.
    clock.advance(200);
    clock.advance(101);
    run_timers();
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1"}));
    player.rcv_key_release(42, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1", "42/2"}));

    // Held for two seconds with the key's repeats every 40 ms from the
    // 600th: one press, however long the hold (the repeats once timed the
    // hold again, each run out a second put-on or take-off).
    items.got.clear();
    player.rcv_key_press(42, 0, 0, 0);
    // The clock moves before ms is tested, so the first repeat, at ms 600, comes 640 ms after the
    // press. The hold was answered long before, in the round that reached 320 ms, so the repeats
    // find a key already dealt with.
    for (u32 ms = 0; ms < 2000; ms += 40) {
        clock.advance(40);
        if (ms >= 600)
            player.rcv_key_press(42, 0, 0, 1);
        // Run in each round, so a timer started by a repeat would come due within the loop and
        // show up as a second 42/1.
        run_timers();
    }
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1"}));
    player.rcv_key_release(42, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1", "42/2"}));

    // Without a worn mask a tap is the gas-mask action itself.
    items.got.clear();
    items.mask_worn = false;
    player.rcv_key_press(42, 0, 0, 0);
    player.rcv_key_release(42, 0, 0, 0);
    // One entry, with no 42/2: a tap sends no release, unlike the end of a hold.
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1"}));
    // The hold's timer is gone with the release, so it cannot answer the same key a second time.
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

// A weapon that makes no hud item, so the tests can hold it and change its state without one.
class aimed_weapon : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};

// A weapon that counts the wipes of the mask's glass asked of it.
class wiping_weapon : public aimed_weapon {
public:
    void wish_gasmask_clear() override { ++wipes; }
    int wipes = 0;
};

// The hands back at rest after a wipe have the input resend the keys still
// held, each as a release and a press marked resent. G held again during
// the wipe is no tap then (a second wipe) and its hold is still answered
// once, 300 ms after its own press.
TEST_F(player_input, a_resend_of_the_held_gas_mask_key_neither_wipes_again_nor_loses_the_hold)
{
    // This reference keeps the gun alive; items.held is a bare pointer to it.
    gtl::intrusive_ptr<uobject_t<wiping_weapon, 0, 25>> gun = new uobject_t<wiping_weapon, 0, 25>;
    items.held = gun.get();
    items.mask_worn = true;
    player.rcv_key_press(42, 0, 0, 0);
    player.rcv_key_release(42, 0, 0, 0);
    // The base count. The later checks expect it to stay at 1, so a wipe caused by a resend would
    // make it 2.
    ASSERT_EQ(gun->wipes, 1) << "the tap";

    player.rcv_key_press(42, 0, 0, 0);
    // Still well inside the hold when the resend comes, so an unmarked release here would be taken
    // for a tap.
    clock.advance(100);
    run_timers();
    EXPECT_TRUE(player.rcv_key_release(42, 0, 0, 1));
    EXPECT_TRUE(player.rcv_key_press(42, 0, 0, 1));
    // 100 + 100 + 101 = 301 ms since the key went down but only 201 ms since the resend. If the
    // resent press had started the timing afresh, nothing would be sent yet and the check on got
    // would fail.
    clock.advance(100);
    clock.advance(101);
    run_timers();
    EXPECT_EQ(gun->wipes, 1) << "the resend is no second tap";
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1"})) << "the hold answered";

    // Resent again once the hold was answered: no second put-on or take-off.
    player.rcv_key_release(42, 0, 0, 1);
    player.rcv_key_press(42, 0, 0, 1);
    // 400 ms after the second resend, longer than a hold takes, so a timer started by it would
    // have run by now.
    clock.advance(200);
    clock.advance(200);
    run_timers();
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1"}));
    // Unmarked, so this is taken as the key really going up, and the 42/2 held back at both
    // resends is sent now.
    player.rcv_key_release(42, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"42/1", "42/2"})) << "the real let-go";
    EXPECT_EQ(gun->wipes, 1);
    items.held = nullptr;
}

TEST_F(player_input, device_keys_go_to_the_inventory_as_their_rules_say)
{
    // Without an active item the key is turned down before the inventory is asked, as the empty
    // got shows.
    EXPECT_FALSE(player.rcv_key_press(43, 0, 0, 0)) << "night vision without an active item is not consumed";
    EXPECT_TRUE(items.got.empty());
    player.rcv_key_press(53, 0, 0, 0);
    // The last argument marks a repeat and adds 4 to the press flag: 1 + 4 = 5. The release is
    // sent with flag 2.
    player.rcv_key_press(29, 0, 0, 1);
    player.rcv_key_release(29, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"53/1", "29/5", "29/2"})) << "the filter; fire with repeat";
    // The map key without a lighter hand opens the map at once.
    items.got.clear();
    // Consumed although takes is false, so the player's answer does not follow the inventory's for
    // this key.
    EXPECT_TRUE(player.rcv_key_press(41, 0, 0, 0));
    EXPECT_EQ(items.got, (std::vector<std::string>{"41/1"}));
    // The dynamite key tapped throws at once.
    items.got.clear();
    // The press queues a timer; letting go before it runs leaves the one action, with no 55/2
    // after it.
    player.rcv_key_press(55, 0, 0, 0);
    player.rcv_key_release(55, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"55/1"}));
}

// The weapon slot keys without the weapon widget (none is open): the
// press goes to the inventory, which chooses the slot, and is consumed
// when it took it. One it refuses (nothing in that slot) is not consumed,
// and the player does not call it a key left unbuilt, as it does an
// action that nothing answers.
TEST_F(player_input, the_slot_keys_go_to_the_inventory_and_a_refused_one_is_no_unbuilt_key)
{
    // Gives the player a table to look the action names up in, so that the logged line can call
    // key 65 "wpn_3_2".
    cinput_manager_core names;
    names.set_action_names(game_actions);
    // g_input points at a local until the end of the test. The checks in between are EXPECT, which
    // do not leave the function, so the line that puts the old manager back is reached even when
    // one fails.
    cinput_manager_core* previous = std::exchange(g_input, &names);
    support::log_capture log;
    struct slot_key {
        int action;
        const char* name;
    };
    constexpr slot_key keys[] = {{25, "wpn_2"}, {26, "wpn_3"}, {64, "special"}, {46, "inventory"}};
    for (bool takes : {true, false}) {
        items.takes = takes;
        for (const slot_key& k : keys) {
            items.got.clear();
            // The player's answer must be the inventory's own, in the round where it takes the
            // press and in the round where it refuses.
            EXPECT_EQ(player.rcv_key_press(k.action, 0, 0, 0), takes) << k.name << (takes ? " taken" : " refused");
            EXPECT_EQ(items.got, (std::vector<std::string>{std::to_string(k.action) + "/1"})) << k.name;
            player.rcv_key_release(k.action, 0, 0, 0);
        }
    }
    // Covers the refused round too: these ids are named by answers_action, so a refusal means an
    // empty slot rather than a key nobody handles.
    EXPECT_FALSE(log.has("does nothing yet"));
    EXPECT_EQ(player.state_target, 0u) << "no movement command";
    // An action nothing answers says so, once a run.
    constexpr int wpn_3_2 = 65;
    // The loop ended with takes false and answers_action does not name 65, which together bring
    // out the message. The second press shows that it is not repeated.
    EXPECT_FALSE(player.rcv_key_press(wpn_3_2, 0, 0, 0));
    EXPECT_FALSE(player.rcv_key_press(wpn_3_2, 0, 0, 0));
    // The message comes once a run, so a press of 65 in an earlier test would use it up and leave
    // this count at 0.
    EXPECT_EQ(log.count("~ player: the key of \"wpn_3_2\" does nothing yet"), 1);
    g_input = previous;
}

TEST_F(player_input, a_dead_player_changes_no_command)
{
    player.state_target = ps::forward;
    // Set after the command bit, so the test has something to lose: the press of 2 would add back
    // and the release of 1 would clear forward.
    player.health = 0;
    EXPECT_FALSE(player.rcv_key_press(2, 0, 0, 0));
    EXPECT_FALSE(player.rcv_key_release(1, 0, 0, 0)) << "offered to the level only";
    EXPECT_EQ(player.state_target, ps::forward);
    EXPECT_FALSE(player.rcv_key_hold(5, 0, 0));
}

TEST_F(player_input, a_players_pending_key_timers_go_with_it)
{
    {
        // Its own scope, so that the destructor runs with both timers still pending.
        test_player doomed;
        doomed.items = &items;
        doomed.rcv_key_press(42, 0, 0, 0);
        doomed.rcv_key_press(55, 0, 0, 0);
        // One timer for the gas-mask key and one for the dynamite key; neither has been let go.
        EXPECT_EQ(engine.timing().queue().size(), 2u);
    }
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "no timer runs on a destroyed player";
    // The map key is sent at once, before the timers are removed, so it stays in got; the gas-mask
    // key is still waiting for its hold and is lost.
    player.rcv_key_press(41, 0, 0, 0);
    player.rcv_key_press(42, 0, 0, 0);
    player.remove_key_timers();
    // Past the 300 ms of a hold, so a timer that had survived would run below.
    clock.advance(400);
    run_timers();
    EXPECT_EQ(items.got, (std::vector<std::string>{"41/1"})) << "the unloaded player's gas-mask hold never fires";
}

// ---- look ----

class player_look : public player_input {
protected:
    void SetUp() override
    {
        player_input::SetUp();
        // The order is that of the fields of saved: sensitivity, border, curve, coefficient. These
        // settings are globals, so what a look test writes would otherwise reach the next one.
        saved = {p_sens, p_sens_border, p_mouse_curve_num, p_mouse_curve_coef};
    }
    void TearDown() override
    {
        p_sens = saved.sens, p_sens_border = saved.border;
        p_mouse_curve_num = saved.curve, p_mouse_curve_coef = saved.coef;
        // The bit that inverts the pitch, which the look-kinds test switches on and off. It is
        // cleared here rather than put back to an earlier value.
        g_commonflags &= ~0x200u;
        player_input::TearDown();
    }
    // One frame of `ms` so that the curve sees a frame time.
    void frame(u32 ms) { clock.advance(ms); }

    struct {
        float sens, border;
        s32 curve;
        float coef;
    } saved{};
};

TEST_F(player_look, the_curves_gains_by_speed)
{
    frame(10);  // 10 ms: 20 counts are 2000 counts per second
    const float us = float(engine.timing().raw_delta_us());
    // The curve works on speed, so a frame without a length would make the cases below
    // meaningless; the assertion stops the test there.
    ASSERT_GT(us, 0);
    p_mouse_curve_coef = 70;
    // Counts over 10 ms become counts per second by a factor of 100. 3.35 is 335, and (335 - 170)
    // / (500 - 170) = 0.5, giving 0.453 + (0.77 - 0.453) x 0.5 = 0.611. 20 is 2000, and (2000 -
    // 500) / (1500 - 500) = 1.5, so the last segment is carried on past its end: 0.77 + (0.933 -
    // 0.77) x 1.5 = 1.015.
    const struct {
        s32 curve;
        float counts;
        float gain;
        const char* what;
    } cases[] = {
        {1, 1.0f, 1.1f * 70 / 170, "below 170 counts per second"},
        {1, 3.35f, 1.1f * 70 / 170 + (5.5f * 70 / 500 - 1.1f * 70 / 170) * 0.5f, "half way to 500"},
        {1, 20.0f, 5.5f * 70 / 500 + (20.0f * 70 / 1500 - 5.5f * 70 / 500) * 1.5f, "past 1500, not clamped"},
        {3, 5.0f, 8.5f * 70 / 500, "curve 3 at 500"},
    };
    for (const auto& c : cases) {
        p_mouse_curve_num = c.curve;
        // Motion along one axis, so the output divided by the input is the gain itself.
        const float in[2] = {c.counts, 0};
        float out[2] = {0, 0};
        ASSERT_TRUE(player.apply_ballistics(in, out)) << c.what;
        EXPECT_NEAR(out[0] / c.counts, c.gain, 1e-4f) << c.what;
    }
    // Makes sure that the third case can tell the two apart: a gain clamped at 1500 would stop at
    // 0.933, while the carried-on one is 1.015.
    EXPECT_GT(5.5f * 70 / 500 + (20.0f * 70 / 1500 - 5.5f * 70 / 500) * 1.5f, 0.933f);
    const float still[2] = {0, 0};
    // Left unset and not read, since a false return means that no result was produced.
    float out[2];
    EXPECT_FALSE(player.apply_ballistics(still, out)) << "no speed";
}

TEST_F(player_look, curve_four_passes_the_motion_through_even_without_a_frame_time)
{
    // No frame has been played in this test, which is the point: curve 4 needs no speed, so it
    // still succeeds and returns the counts as they came.
    p_mouse_curve_num = 4;
    const float in[2] = {3, -2};
    float out[2] = {0, 0};
    ASSERT_TRUE(player.apply_ballistics(in, out));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], -2.0f);
}

TEST_F(player_look, sensitivity_and_the_curve_blend_into_the_look_accumulators)
{
    frame(10);
    p_mouse_curve_num = 1;
    p_mouse_curve_coef = 70;
    // The camera is set to the base field of view with aspect 1, so no zoom factor enters the
    // expected numbers.
    const float base = r_base_fov;
    engine.camera().fov = base;
    engine.camera().aspect = 1;
    // At the default sens 0.4 below its border the curve has no effect.
    p_sens = 0.4f, p_sens_border = 0.5f;
    player.rcv_mouse_move(20, 0, 0, 0);
    // The sensitivity counts squared: 20 x 0.4 x 0.4 / 180 = 0.0178.
    EXPECT_NEAR(player.move_y, 20 * 0.4f * 0.4f / 180.0f, 1e-6f);
    // At sens 1.0 it replaces the raw motion fully: 20 counts in 10 ms.
    player.move_y = 0;
    // Above the border of 0.5 and at full blend. The curve's gain at 2000 counts per second is
    // 1.015, so the yaw moves by 20 x 1.015 / 180 = 0.113.
    p_sens = 1.0f;
    player.rcv_mouse_move(20, 0, 0, 0);
    const float gain = 5.5f * 70 / 500 + (20.0f * 70 / 1500 - 5.5f * 70 / 500) * 1.5f;
    EXPECT_NEAR(player.move_y, 20 * gain / 180.0f, 1e-5f);
    // Up the screen is negative dy: the pitch falls (the view looks up).
    player.move_x = 0;
    // Back below the border, so the curve drops out again and 0.4 x 0.4 = 0.16 is the whole
    // factor.
    p_sens = 0.4f;
    player.rcv_mouse_move(0, -10, 0, 0);
    EXPECT_NEAR(player.move_x, -10 * 0.16f / 180.0f, 1e-6f);
}

TEST_F(player_look, look_kinds_and_the_invert_settings)
{
    // Kinds 5 and 6 move the yaw, 7 and 8 the pitch. The mouse flag reverses both axes and the
    // 0x200 bit the pitch alone, so for kind 7 the two together cancel and give 1 again. Kind 9
    // moves nothing.
    const struct {
        int kind;
        bool invert_mouse, invert_y;
        float move_x, move_y;
    } cases[] = {
        {5, false, false, 0, -1}, {6, false, false, 0, 1},  {7, false, false, 1, 0}, {8, false, false, -1, 0},
        {5, true, false, 0, 1},   {7, true, false, -1, 0},  {7, false, true, -1, 0}, {6, false, true, 0, 1},
        {7, true, true, 1, 0},    {9, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The look adds to these, so they are emptied before each case.
        player.move_x = player.move_y = 0;
        player.flags0 = c.invert_mouse ? player_flags0::invert_mouse : 0;
        g_commonflags = c.invert_y ? (g_commonflags | 0x200u) : (g_commonflags & ~0x200u);
        player.process_mouse_move(c.kind, 1);
        EXPECT_EQ(player.move_x, c.move_x) << c.kind << c.invert_mouse << c.invert_y;
        EXPECT_EQ(player.move_y, c.move_y) << c.kind << c.invert_mouse << c.invert_y;
    }
}

TEST_F(player_look, the_pad_boost_drops_at_rest_and_its_pitch_setting_is_its_own)
{
    frame(33);
    pad_boost = 0.5f;
    // The third and fourth arguments are the look stick, sideways and up or down; the first two
    // are the move stick.
    player.rcv_pad(0, 0, 0.95f, 0, 0, 0);
    EXPECT_GT(pad_boost, 0.5f) << "far out the boost grows";
    player.rcv_pad(0, 0, 0, 0, 0, 0);
    // Not a decay: one call with the stick centred takes it from above 0.5 straight to 0.
    EXPECT_EQ(pad_boost, 0.0f) << "at rest it is 0 at once";

    player.move_x = 0;
    player.flags0 = player_flags0::invert_mouse;
    player.rcv_pad(0, 0, 0, 0.5f, 0, 0);
    const float plain = player.move_x;
    EXPECT_LT(plain, 0) << "the invert-mouse flag does not touch pad pitch";
    player.move_x = 0;
    p_inv_y_controller = 1;
    // The invert-mouse flag is still set in this second call, so the reversed sign comes from the
    // pad's own setting alone.
    player.rcv_pad(0, 0, 0, 0.5f, 0, 0);
    p_inv_y_controller = 0;
    EXPECT_FLOAT_EQ(player.move_x, -plain);
}

TEST_F(player_look, an_enemy_under_the_crosshair_and_aiming_slow_the_pad_look)
{
    frame(33);
    // Empties the pitch and the boost before the same push of the stick, so two results differ
    // only by what the test changed in between.
    const auto pitch_move = [&] {
        player.move_x = 0;
        pad_boost = 0;
        player.rcv_pad(0, 0, 0, 0.5f, 0, 0);
        return player.move_x;
    };
    const float plain = pitch_move();
    ASSERT_LT(plain, 0);
    player.pickup().enemy_under_crosshair = true;
    EXPECT_FLOAT_EQ(pitch_move(), plain * p_joy_sens_frict) << "full assist: the friction's share";
    pad_boost = 0.8f;
    player.rcv_pad(0, 0, 0.95f, 0, 0, 0);
    // The stick is far out, where the boost would grow, yet it must fall from 0.8 to below 0.8 x
    // 0.01 + 0.2 = 0.208.
    EXPECT_LT(pad_boost, 0.8f * 0.01f + 0.2f) << "and no boost";
    player.pickup().enemy_under_crosshair = false;

    // Aimed, the aiming sensitivity scales the look outside a zoom.
    gtl::intrusive_ptr<uobject_t<aimed_weapon, 0, 25>> gun = new uobject_t<aimed_weapon, 0, 25>;
    items.held = gun.get();
    // State 3 is what makes is_aimed true here; the assertion keeps the scaling checks from
    // running on a weapon that is not aimed.
    gun->do_state_switch(3, 0);
    ASSERT_TRUE(gun->is_aimed());
    const float fov = engine.camera().fov;
    engine.camera().fov = r_base_fov;
    EXPECT_FLOAT_EQ(pitch_move(), plain * std::sqrt(p_joy_sens_aiming_x));
    // Zoomed all the way in, aiming's blend goes to 0.
    engine.camera().fov = r_base_fov * 0.5f;
    EXPECT_FLOAT_EQ(pitch_move(), plain * 0.5f * std::sqrt(p_joy_sens_aiming_x));
    // The camera is the engine's and outlives the test, so its field of view is put back.
    engine.camera().fov = fov;
    items.held = nullptr;
}

TEST_F(player_look, the_move_stick_sets_direction_bits_and_clears_them_at_rest)
{
    player.rcv_pad(0.8f, 0.9f, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, ps::right | ps::forward);
    // The stick replaces the direction rather than adding to it: right and forward from the first
    // call are gone and left alone remains.
    player.rcv_pad(-0.8f, 0, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, ps::left);
    player.rcv_pad(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, 0u);
    EXPECT_EQ(player.flags0 & player_flags0::pad_moving, 0);
}

TEST_F(player_look, angle_differences_wrap_and_cut)
{
    const float turn = 2 * 3.14159265f;
    // A full turn more gives the same angle, so the difference is 0 within the rounding of
    // look_angle16.
    EXPECT_NEAR(look_wrap(look_angle16(1.0f + turn) - look_angle16(1.0f)), 0.0f, 1e-3f);
    // 3 - (-3) = 6 is more than half a turn, so the short way round is 6 - 6.283 = -0.283.
    EXPECT_NEAR(look_wrap(3.0f - -3.0f), 6.0f - turn, 1e-5f);
    // A negative angle is brought into the first turn: 6.283 - 0.5 = 5.783.
    EXPECT_NEAR(look_angle16(-0.5f), turn - 0.5f, 1e-3f);
}

// Counted outside the listener. The tests set it to 0 just before the call they examine, so
// earlier calls do not count.
int s_lock_calls = 0;
// A callback's target keeps its low bits free for the callback's marks.
struct alignas(8) lock_listener {
    void finished() { ++s_lock_calls; }
};

TEST_F(player_look, a_lock_whose_target_goes_ends_without_turning_the_view)
{
    lock_listener listener;
    const serializable_callback done(&listener, 0, serializable_callback::function_of<&lock_listener::finished>());
    // Both angles differ from 0, so a view wrongly turned to pitch 0, yaw 0 would show.
    player.head_angles(0.3f, 1.2f, 0);
    player.delta_time_smooth = 0.05f;
    {
        test_player target;
        // The third argument asks for a centring lock. The target is destroyed at the end of this
        // scope, before the lock has had a single update.
        player.lock_camera(&target, uobject::no_bone, true, done);
    }
    s_lock_calls = 0;
    player.update_camera_locking();
    EXPECT_EQ(s_lock_calls, 1) << "a centring lock on a gone target ends as stopped, with its callback";
    EXPECT_EQ(player.head.x, 0.3f);
    EXPECT_EQ(player.head.y, 1.2f) << "no turn to pitch 0, yaw 0";
    EXPECT_EQ(player.lock_bits & cplayer::lock_centring, 0);

    // A locked lock on a destroyed target is cleared without its callback.
    {
        test_player target;
        player.lock_camera(&target, uobject::no_bone, false, done);
        // Set by hand, so the lock counts as already holding the view when its target goes.
        player.lock_bits |= cplayer::lock_locked;
    }
    s_lock_calls = 0;
    // Unlike the centring lock above, which reports its end through the callback, this one is
    // cleared silently, together with the mouse inertia.
    player.check_lock_camera();
    EXPECT_EQ(player.lock_bits, 0);
    EXPECT_EQ(s_lock_calls, 0);
    EXPECT_EQ(player.mouse_inertion_factor, 0.0f);
    EXPECT_EQ(player.head.y, 1.2f);
}

// The view turns to where the spatial database placed the target, not to
// a transform written since: the target's own update may write it on
// another pool worker while the player's update runs. A target never
// placed is turned to by its centre.
TEST_F(player_look, a_lock_turns_to_the_targets_placed_centre)
{
    // Sets the target directly, without starting a lock, and clears it again so that the next call
    // begins with none. The cast is needed because the weak pointer holds a non-const object.
    const auto angles_to = [&](const uobject& target) {
        player.view_target.target = gtl::weak_ptr<uobject>(const_cast<uobject*>(&target));
        float pitch = 0, yaw = 0;
        player.update_camera_target(pitch, yaw);
        player.view_target.clear();
        return std::pair{pitch, yaw};
    };
    test_player unplaced;
    unplaced.xform.c = {3, 2, 10, 1};
    test_player placed;
    placed.xform.c = unplaced.xform.c;
    placed.spatial_register();
    // Written after the registration and not registered again, so the placed centre still belongs
    // to (3, 2, 10) and differs from the transform.
    placed.xform.c = {-8, 0, 1, 1};
    const auto expected = angles_to(unplaced);
    // Both angles start at 0, so if the update had written nothing the comparison below would hold
    // for the wrong reason.
    EXPECT_NE(expected.second, 0.0f);
    EXPECT_EQ(angles_to(placed), expected) << "the placed centre, not the transform written after it";
    // Taken out of the spatial database before the object is destroyed.
    placed.spatial_unregister(0);
}

// A scripted walk that respects the camera lock is dropped while the lock
// holds the view: while it centres, or while locked onto a living target
// once the free-look timeout ran out since the last look input.
TEST_F(player_look, a_walk_that_respects_the_camera_lock_waits_for_it)
{
    test_player target;
    // With a timeout of 10 ms, 5 ms without input leaves the walk alone and 50 ms drops it. A
    // timeout of 0 means the lock does not take the view back, so 50 ms of rest changes nothing
    // there.
    const struct {
        u8 bits;
        u32 timeout;
        u32 idle_ms;
        bool target_lives;
        bool dropped;
        const char* what;
    } cases[] = {
        {0, 0, 0, true, false, "no lock"},
        {cplayer::lock_centring, 0, 0, true, true, "centring"},
        {cplayer::lock_locked, 0, 50, true, false, "locked without a free-look timeout"},
        {cplayer::lock_locked, 10, 5, true, false, "locked, looked around just now"},
        {cplayer::lock_locked, 10, 50, true, true, "locked, the free look timed out"},
        {cplayer::lock_locked, 10, 50, false, false, "locked onto nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the walk of the case before, since automove() below asks whether one is running.
        player.automove_dt = 0;
        player.lock_bits = c.bits;
        player.view_target.noinput_delay = c.timeout;
        player.view_target.target = c.target_lives ? gtl::weak_ptr<uobject>(&target) : gtl::weak_ptr<uobject>();
        player.last_input_ms = engine.timing().engine_time();
        clock.advance(c.idle_ms);
        EXPECT_EQ(player.automove({1, 0, 0}, 0.5f, false, true), !c.dropped);
        EXPECT_EQ(player.automove(), !c.dropped);
        player.automove_dt = 0;
        // Run under the same lock as the refused one, and without the last argument, so a walk
        // ignores the lock unless told otherwise.
        EXPECT_TRUE(player.automove({1, 0, 0}, 0.5f, false)) << "a walk that ignores the lock";
    }
    player.lock_bits = 0;
    // The target is a local while the player belongs to the fixture, so the player is made to
    // forget it first.
    player.view_target.clear();
}

TEST_F(player_look, a_lock_on_a_moving_object_follows_it_until_it_is_destroyed)
{
    engine.camera().position = {0, 0, 0, 1};
    player.head_angles(0, 0, 0);
    player.delta_time_smooth = 0.05f;
    player.lock_speed = 1000;  // the whole difference in one update
    auto target = std::make_unique<test_player>();
    target->xform.c = {10, 0, 10, 1};
    player.lock_camera(target.get(), uobject::no_bone, false, serializable_callback());
    // Set by hand, so the lock is in its following state without centring first.
    player.lock_bits |= cplayer::lock_locked;
    player.view_target.noinput_delay = 1;  // follows once the look is idle for 1 ms
    // The look was last touched now and the clock goes on by 5 ms, more than the 1 ms delay, so
    // the lock may move the view from the first step.
    player.last_input_ms = engine.timing().engine_time();
    clock.advance(5);
    const float quarter = 3.14159265f / 4;
    const _vec3<float> path[] = {{10, 0, 10}, {-10, 0, 10}, {0, -10, 10}};
    // Seen from the camera at the origin: 10 aside and 10 ahead is an eighth of a turn of yaw, and
    // 10 below at 10 ahead the same of pitch, since looking down is positive.
    const float yaws[] = {quarter, -quarter, 0}, pitches[] = {0, 0, quarter};
    for (u32 i = 0; i < 3; ++i) {
        target->xform.c = {path[i].x, path[i].y, path[i].z, 1};
        // The check comes first, then the turn. The same check drops the lock once the target is
        // gone, after which the turn has nothing to follow.
        player.check_lock_camera();
        player.update_camera_locking();
        EXPECT_NEAR(player.head.y, yaws[i], 2e-4f) << "step " << i;
        EXPECT_NEAR(player.head.x, pitches[i], 2e-4f) << "step " << i;
    }
    target.reset();
    player.check_lock_camera();
    EXPECT_EQ(player.lock_bits, 0) << "the lock ends with its target";
    player.update_camera_locking();
    // The pitch of the last step, kept because the turn no longer acts once the lock has been
    // cleared.
    EXPECT_NEAR(player.head.x, quarter, 2e-4f) << "and the view stays where it was";
}

// A weapon whose holder turns slower: a control inertia of 4.
class heavy_weapon : public aimed_weapon {
public:
    float control_inertion_factor() const override { return inertia; }
    float inertia = 4;
};

TEST_F(player_look, the_held_items_control_inertia_slows_the_key_look)
{
    cplayer::static_params record;
    record.rot_speed = {2, 1, 0};
    player.current_params(record);
    // A frame of 0.1 s, so a held key turns the view by 0.1 of its speed.
    frame(100);
    gtl::intrusive_ptr<uobject_t<heavy_weapon, 0, 25>> gun = new uobject_t<heavy_weapon, 0, 25>;
    // The divisor is the weapon's inertia: 2 x 0.1 / 4 = 0.05. A factor of 0 or one that is not a
    // number would spoil the division, so both leave the speed at 0.2.
    const struct {
        bool held;
        float inertia;
        float want_yaw;
        const char* what;
    } cases[] = {
        {false, 0, 2 * 0.1f, "no item: factor 1"},
        {true, 4, 2 * 0.1f / 4, "a quarter of the speed"},
        {true, 0, 2 * 0.1f, "a factor of 0 is taken as 1"},
        {true, std::nanf(""), 2 * 0.1f, "and one that is not a number"},
    };
    for (const auto& c : cases) {
        items.held = c.held ? gun.get() : nullptr;
        gun->inertia = c.inertia;
        player.move_x = player.move_y = 0;
        ASSERT_TRUE(player.rcv_key_hold(6, 0, 0)) << c.what;
        EXPECT_FLOAT_EQ(player.move_y, c.want_yaw) << c.what;
    }
    player.move_y = 0;
    // The gun is still held with the loop's last inertia, which counts as 1, so this is the plain
    // pitch speed. Action numbers are not look kinds: action 8 raises move_x, while look kind 8
    // lowers it.
    ASSERT_TRUE(player.rcv_key_hold(8, 0, 0));
    EXPECT_FLOAT_EQ(player.move_x, 1 * 0.1f) << "looking down at rot_speed.y";
    items.held = nullptr;
}

// ---- the aim assist ----

class pad_input final : public cinput_manager_core {
public:
    bool gamepad_mode() const override { return pad_mode; }
    bool pad_mode = true;
};

class assist_hud final : public chudmanager {
public:
    void allow_inventory(int, int) override {}
};

class player_assist : public player_look {
protected:
    void SetUp() override
    {
        player_look::SetUp();
        previous_input = std::exchange(g_input, &pad);
        game.hud = &hud;
        g_game = &game;
        // Puts engine time far enough on that a start of now - 1000 does not wrap below zero in
        // the unsigned arithmetic.
        clock.advance(5000);
        player.init_view();
        // At the origin looking along +z, so the positions the tests give to targets can be read
        // straight as offsets from the view.
        engine.camera().position = {0, 0, 0, 1};
        engine.camera().direction = {0, 0, 1, 0};
    }
    void TearDown() override
    {
        // Both globals point at members of this fixture, so they are reset before those members
        // are destroyed.
        g_game = nullptr;
        g_input = previous_input;
        player_look::TearDown();
    }
    pad_input pad;
    cinput_manager_core* previous_input = nullptr;
    // Declared before the game, which keeps a pointer to it, so the game is destroyed first.
    assist_hud hud;
    support::plain_game game;
};

TEST_F(player_assist, the_view_turns_to_the_target_fast_while_auto_aiming_then_adheres)
{
    ASSERT_NE(player.cameras(), nullptr);
    const _vec3<float> eye = player.cameras()->position;
    auto target = std::make_unique<test_player>();
    target->xform.c = {eye.x + 10, eye.y, eye.z + 10, 1};
    hud.sight.aim_assist_target = gtl::weak_ptr<uobject>(target.get());
    // Given in the target's own space, so zero is its origin: 10 aside and 10 ahead of the eye, an
    // eighth of a turn away.
    hud.sight.aim_assist_point = {0, 0, 0, 1};
    const float quarter = 3.14159265f / 4;
    const u32 now = engine.timing().engine_time();
    // The age of the turn chooses the rule: 10 ms is still the fast auto-aim, 1000 ms is past it
    // and leaves the weak adhesion. With a speed of 15 the first case covers (1 + 15) x 0.05 = 0.8
    // of the way, or 0.628 of the 0.785 radians.
    const struct {
        const char* what;
        u32 started_ago;
        bool pad_mode, alive;
        float want_yaw;
    } cases[] = {
        {"auto-aim: (2 x 0.5 + 15) x 0.05 of the way", 10, true, true, (2 * 0.5f + p_auto_aim_speed) * 0.05f * quarter},
        {"adhesion at rest: a tenth of the assist", 1000, true, true, 0.1f * quarter},
        {"no pad, no assist", 10, false, true, 0},
        {"a dead target holds no view", 10, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pad.pad_mode = c.pad_mode;
        target->health = c.alive ? 1.0f : 0.0f;
        player.auto_aim_start = now - c.started_ago;
        player.auto_aim_value = 0.5f;
        float pitch = 0, yaw = 0;
        player.aim_assist_turn(pitch, yaw, 0.05f);
        EXPECT_NEAR(yaw, c.want_yaw, 1e-5f);
        EXPECT_NEAR(pitch, 0, 1e-5f);
    }
}

TEST_F(player_assist, aiming_makes_the_enemy_nearest_the_view_the_assist_target)
{
    auto enemy = std::make_unique<test_player>(), friendly = std::make_unique<test_player>();
    // The friend stands straight ahead and nearer while the enemy is a little aside, so choosing
    // by distance or angle alone would pick the wrong one.
    enemy->xform.c = {0.5f, 0, 4, 1};
    friendly->xform.c = {0, 0, 3, 1};
    player.foe = enemy.get();
    feel::vision& seen = player.pickup().vision;
    // The friend is a candidate of the player's vision as well, so it is passed over for not being
    // an enemy and not for being unknown.
    for (uobject* o : {static_cast<uobject*>(enemy.get()), static_cast<uobject*>(friendly.get())})
        ASSERT_TRUE(seen.add_candidate(*o));
    seen.serial = true;
    seen.process_frustum(&player, {0, 0, 0}, {0, 0, 1}, 0.001f, -1.0f, 4, 1);

    player.crosshair_auto_aim(0, 0);
    EXPECT_EQ(hud.sight.aim_assist_target.get(), nullptr) << "only a search looks";
    pad.pad_mode = false;
    player.crosshair_auto_aim(1, 0);
    EXPECT_EQ(hud.sight.aim_assist_target.get(), nullptr) << "outside pad mode only a melee search looks";
    player.crosshair_auto_aim(1, 1);
    EXPECT_EQ(hud.sight.aim_assist_target.get(), nullptr) << "a melee search needs the class's reach";

    pad.pad_mode = true;
    player.crosshair_auto_aim(1, 0);
    ASSERT_EQ(hud.sight.aim_assist_target.get(), enemy.get()) << "the enemy, not the nearer friend";
    EXPECT_TRUE(player.auto_aim_found);
    EXPECT_TRUE(player.crosshair_auto_aim());
    const _vector centre = enemy->center();
    const _vector local = hud.sight.aim_assist_point;
    // The enemy is not turned, so its own space differs from the world by its position alone,
    // which is subtracted here.
    EXPECT_NEAR(local.x, centre.x - 0.5f, 1e-5f) << "the point in the enemy's own space";
    EXPECT_NEAR(local.z, centre.z - 4, 1e-5f);
    // The camera is at the origin looking along +z, so sin2 is the squared sine of the angle off
    // the view axis. With a centre at (0.5, 0, 4) it would be 0.25 / 16.25 = 0.0154, adding 2 x
    // 0.0154 x 4.03 = 0.124 to the base speed.
    const float d2 = centre.x * centre.x + centre.y * centre.y + centre.z * centre.z;
    const float sin2 = (centre.x * centre.x + centre.y * centre.y) / d2;
    EXPECT_NEAR(player.crosshair_auto_aim_speed(), 2 * sin2 * std::sqrt(d2) + p_auto_aim_speed, 1e-4f);
    clock.advance(u32(p_auto_aim_time) + 1);
    EXPECT_FALSE(player.crosshair_auto_aim()) << "the turn lasts auto_aim_time";

    // The old target is no longer an enemy by is_enemy, yet a new search keeps it because it is
    // still alive.
    player.foe = friendly.get();
    player.crosshair_auto_aim(1, 0);
    EXPECT_EQ(hud.sight.aim_assist_target.get(), enemy.get()) << "a live target stays";
}

TEST_F(player_look, a_lock_on_an_attach_point_looks_at_the_point)
{
    engine.camera().position = {0, 0, 0, 1};
    auto target = std::make_unique<test_player>();
    target->xform = m4f_identity;
    target->xform.c = {0, 0, 10, 1};
    // Two points, indices 0 and 1, so 7 in the cases below lies outside the skeleton.
    auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "head"});
    // No rotation and an offset of 10 up. With the target 10 ahead, the point is at (0, 10, 10)
    // and the pitch is an eighth of a turn, negative because it looks up.
    bones->points[1] = {{{1, 0, 0, 0}, {0, 1, 0, 10}, {0, 0, 1, 0}}};
    target->model = new object_test::test_model("target", std::move(bones));
    const struct {
        u16 point;
        float want_pitch;
        const char* what;
    } cases[] = {
        {1, -3.14159265f / 4, "the head, 10 m up"},
        {uobject::no_bone, 0, "no point: the centre"},
        {7, 0, "a point the skeleton lacks: the centre"},
    };
    for (const auto& c : cases) {
        player.lock_camera(target.get(), c.point, false, serializable_callback());
        // Neither starts at a value the cases expect, so a turn that left them unwritten would
        // fail.
        float pitch = 1, yaw = 1;
        player.update_camera_target(pitch, yaw);
        const _vector centre = target->center();
        // Without a usable point the pitch is worked out from the target's own centre, so the
        // check does not depend on where the test model puts it.
        const float want = c.point == 1 ? c.want_pitch : std::atan2(-centre.y, std::hypot(centre.x, centre.z));
        EXPECT_NEAR(pitch, want, 1e-5f) << c.what;
        EXPECT_NEAR(yaw, 0, 1e-5f) << c.what;
    }
    // The target is destroyed before the fixture's player, so the player lets go of it here.
    player.view_target.clear();
}

} // namespace player_input_cases
