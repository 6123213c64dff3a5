// The level as the input manager's receiver: the keys that always act, the
// frame-5 gates, the input gate of camera tracks, the records that reach the
// controlled object's input queue, and the connect points through which
// keys, the pad, menu events and navigation reach the script triggers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/u_core.h"
#include "game/level/clevel.h"
#include "game/level/input_actions.h"
#include "input_doubles.h"
#include "network/cnet_input.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using input_test::driven_object;
using input_test::record_text;
using strings = std::vector<std::string>;

// The tests hand keys, pad values and menu events straight to the level and compare what comes out
// the other side. Console lines are read with commands(), lines from the trigger doubles with
// log(), and input for the controlled object from player.staged_input(), player.mouse and
// player.pads. Reading commands() or log() also empties it, so an expectation covers what happened
// since the previous read. The player's records pile up until player.clear(), which is why the
// loops that count them clear first. Values changed on shared globals and on the engine are put
// back at the end of the test that changed them.
class level_input : public input_test::level_fixture {};

// ---- the keys that always act -------------------------------------------------

TEST_F(level_input, a_playing_video_swallows_every_key_and_escape_or_a_skip_it)
{
    renderer.playing = true;
    // Four presses give just two skip commands: key 17 and the start button vanish, and start does
    // not open the main menu while the video plays.
    for (int key : {int(uinput::key_escape), int(uinput::key_pad_a), 17, int(uinput::key_pad_start)})
        level.r_on_key_press(input_action::forward, key, 0, 0);
    EXPECT_EQ(commands(), (strings{"skip_video ", "skip_video "}));
    EXPECT_TRUE(player.staged_input().empty());
}

TEST_F(level_input, the_start_button_opens_the_main_menu_except_on_the_menu_level)
{
    // The table below keeps the raw pointer from c_str(), so this string has to live as long as
    // the table does.
    const str_shared menu_level = core.menu_level();
    const struct {
        const char* level;
        s32 network_mode;
        strings commands;
        bool queued;
    } cases[] = {
        {"Oska\\l02_market", 0, {"mainmenu "}, false},
        {"Oska\\l02_market", 1, {"mainmenu default_mp"}, false},
        {menu_level.c_str(), 0, {}, true},
    };
    for (const auto& c : cases) {
        level.name(c.level);
        // A network mode of 1 adds "default_mp" to the command, while 0 leaves the argument empty.
        engine.network_mode = c.network_mode;
        player.clear();
        // The action is 7 in every round, so the differing results come from the key, the level
        // name and the network mode.
        level.r_on_key_press(7, int(uinput::key_pad_start), 0, 0);
        EXPECT_EQ(commands(), c.commands) << c.level;
        EXPECT_EQ(player.staged_input().size(), c.queued ? 1u : 0u) << c.level << ": the rest of the press path";
    }
    engine.network_mode = 0;
}

TEST_F(level_input, actions_of_the_level_become_console_lines_and_others_records)
{
    const str_shared menu_level = core.menu_level();
    const struct {
        const char* level;
        int action;
        u32 benchmark;
        strings commands;
    } cases[] = {
        {"Oska\\l02_market", input_action::pause, 0, {"mainmenu "}},
        {"Oska\\l02_market", input_action::show_pause_menu, 0, {"mainmenu "}},
        {menu_level.c_str(), input_action::pause, 0, {}},
        {"Oska\\l02_market", input_action::quit, 0, {"quit "}},
        {"Oska\\l02_market", input_action::changemenumap, 1, {"quit "}},
        {"Oska\\l02_market", input_action::changemenumap, 0, {"mainmenu "}},
        {menu_level.c_str(), input_action::changemenumap, 0, {}},
        {"Oska\\l02_market", input_action::retranslate, 0, {"retranslate "}},
    };
    for (const auto& c : cases) {
        level.name(c.level);
        // The benchmark flag turns the same action around: changemenumap gives "quit " with 1 and
        // "mainmenu " with 0, on the same level.
        g_benchmark = c.benchmark;
        level.r_on_key_press(c.action, 30, 0, 0);
        EXPECT_EQ(commands(), c.commands) << c.level << " action " << c.action;
        // The player is not cleared between rounds, so one leaked record would also fail the
        // rounds after it.
        EXPECT_TRUE(player.staged_input().empty());
    }
    // The last row already leaves 0 here; the explicit reset keeps the global right for other
    // tests if rows are added or reordered.
    g_benchmark = 0;
}

TEST_F(level_input, the_main_menu_request_waits_for_no_dead_controlled_object)
{
    // The same call is made with a dead player, a living one and no controlled object. Just the
    // first stays silent, so it is the death that blocks the menu and not the lack of an object.
    player.alive = false;
    level.on_changemenumap();
    EXPECT_TRUE(commands().empty());
    player.alive = true;
    level.on_changemenumap();
    EXPECT_EQ(commands(), (strings{"mainmenu "}));
    level.control_entity(nullptr);
    level.on_changemenumap();
    EXPECT_EQ(commands(), (strings{"mainmenu "})) << "nothing controlled: the menu opens";
}

TEST_F(level_input, filtered_keys_are_the_menu_and_console_ones)
{
    const struct {
        int action;
        int key;
        bool passes;
    } cases[] = {
        {input_action::pause, 30, false},     {input_action::quit, 30, false},
        {input_action::console, 41, false},   {input_action::menu_enter, 28, false},
        {input_action::forward, 1, false},    {input_action::forward, 17, true},
        {input_action::show_pause_menu, 30, true},
    };
    // Both arguments count: forward is refused with key 1 but passes with key 17. Key 30 is
    // refused for pause and passes for show_pause_menu, so those two actions are told apart here.
    for (const auto& c : cases)
        EXPECT_EQ(level.r_filter_keys(c.action, c.key), c.passes) << c.action << " " << c.key;
}

// ---- records and gates ------------------------------------------------------------

TEST_F(level_input, records_hold_five_words_with_bit_31_for_resent_presses_and_releases)
{
    clock.advance(40);
    // The time is read after the advance, and the clock does not move again before the comparison,
    // so all four records must carry this same value.
    const u32 now = engine.timing().engine_time();
    level.r_on_key_press(input_action::forward, 17, 1, 0);
    level.r_on_key_press(input_action::forward, 17, 1, 1);
    level.r_on_key_release(input_action::forward, 17, 0, 1);
    level.r_on_key_hold(input_action::forward, 17, 4);
    const std::string at = std::to_string(now);
    // The words are action, key, modifiers, time and kind, where kind is 0 for a press, 1 for a
    // release and 2 for a hold. A last argument of 1 turns action 1 into 80000001. The 4 given to
    // the hold lands in the modifiers word.
    EXPECT_EQ(record_text(player.staged_input()),
              (strings{"1 17 1 " + at + " 0", "80000001 17 1 " + at + " 0", "80000001 17 0 " + at + " 1",
                       "1 17 4 " + at + " 2"}));
}

TEST_F(level_input, before_frame_five_only_releases_and_holds_of_an_applied_save_pass)
{
    const struct {
        u32 frames;
        u32 serial_state;
        size_t presses, releases, holds, mouse, pads;
    } cases[] = {
        {4, igame::serial_idle, 0, 0, 0, 0, 0},
        {4, igame::serial_load_active, 0, 1, 1, 1, 1},
        {4, igame::serial_load_finished, 0, 0, 0, 0, 0},
        {5, igame::serial_idle, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // The frame counter is set directly, so 4 and 5 test the two sides of the gate without
        // running any frames.
        level.frames = c.frames;
        game.serial_state = c.serial_state;
        player.clear();
        level.r_on_key_press(input_action::forward, 17, 0, 0);
        const size_t presses = player.staged_input().size();
        level.r_on_key_release(input_action::forward, 17, 0, 0);
        // All three calls stage into one queue, so each count is the growth since the call before.
        // With 4 frames and an active load the sizes run 0, 1, 2, which gives 0 presses, 1 release
        // and 1 hold.
        const size_t releases = player.staged_input().size() - presses;
        level.r_on_key_hold(input_action::forward, 17, 0);
        const size_t holds = player.staged_input().size() - presses - releases;
        level.r_on_mouse_move(1, 2, 3, 4);
        level.r_on_pad(0.5f, 0, 0, 0, 0, 0);
        EXPECT_EQ(presses, c.presses) << c.frames << " " << c.serial_state;
        EXPECT_EQ(releases, c.releases) << c.frames << " " << c.serial_state;
        EXPECT_EQ(holds, c.holds) << c.frames << " " << c.serial_state;
        EXPECT_EQ(player.mouse.size(), c.mouse) << c.frames << " " << c.serial_state;
        EXPECT_EQ(player.pads, c.pads) << c.frames << " " << c.serial_state;
    }
    // The last row already ends on idle; this keeps the state right whatever row comes last.
    game.serial_state = igame::serial_idle;
}

TEST_F(level_input, a_disabling_track_lets_through_made_up_events_and_allowed_use)
{
    // Both members are counters of running tracks: the first blocks input, the second lets the use
    // actions through while it is above 0.
    level.input_disable = 1;
    level.input_allow = 1;
    const struct {
        int action;
        int modifiers;
        bool passes;
    } cases[] = {
        {input_action::use, 0, true},
        {input_action::rui, 0, true},
        {input_action::forward, 0, false},
        {input_action::forward, uinput::input_shift_synthetic | 1, true},
    };
    for (const auto& c : cases) {
        player.clear();
        // A release is sent, so the gate is shown to cover releases as well as the press tried
        // further down. Forward is dropped with modifiers 0 and staged once the synthetic flag is
        // set.
        level.r_on_key_release(c.action, 17, c.modifiers, 0);
        EXPECT_EQ(player.staged_input().size(), c.passes ? 1u : 0u) << c.action;
    }
    level.input_allow = 0;
    player.clear();
    level.r_on_key_press(input_action::use, 18, 0, 0);
    EXPECT_TRUE(player.staged_input().empty()) << "no track allows use";

    // Mouse motion keeps its motion but loses its wheel; the pad is not gated.
    level.r_on_mouse_move(3, 4, 5, 6);
    level.r_on_pad(1, 0, 0, 0, 0, 0);
    // Of the four values 3, 4, 5, 6 the third is replaced by 0 and the others arrive unchanged.
    EXPECT_EQ(player.mouse, (strings{"3 4 0 6"}));
    EXPECT_EQ(player.pads, 1u);

    // Two spans overlap, so the first enable_input() goes from 2 to 1 and resends nothing. The
    // second reaches 0 and asks the input manager once to send held keys again. A third call must
    // neither resend nor take the counter below 0, or the next span would start from a wrong
    // count.
    level.input_disable = 2;
    level.enable_input();
    EXPECT_EQ(input.resends, 0) << "one span still disables";
    level.enable_input();
    EXPECT_EQ(input.resends, 1);
    level.enable_input();
    EXPECT_EQ(input.resends, 1) << "the counter stays at 0";
    EXPECT_EQ(level.input_disable, 0u);
    // The queue was cleared before the blocked use press, so the single record can come from this
    // press alone.
    level.r_on_key_press(input_action::forward, 17, 0, 0);
    EXPECT_EQ(player.staged_input().size(), 1u);
}

TEST_F(level_input, without_an_input_queue_events_are_dropped_after_the_special_keys)
{
    // This type adds nothing to uobject, so the level controls an object that has no input queue
    // to offer.
    struct plain final : uobject {};
    plain other;
    level.control_entity(&other);
    level.r_on_key_press(input_action::forward, 17, 0, 0);
    level.r_on_mouse_move(1, 1, 0, 0);
    level.r_on_key_press(input_action::quit, 16, 0, 0);
    EXPECT_EQ(commands(), (strings{"quit "}));
    // The local object dies with the test body, before the fixture is torn down, so control goes
    // back to the player first.
    level.control_entity(&player);
}

// ---- connect points -------------------------------------------------------------

TEST_F(level_input, key_triggers_all_hear_a_press_from_a_copy_and_navigation_answers_presses_only)
{
    input_test::input_trigger first("first", false), second("second", true);
    input_test::navigation_trigger navi(true);
    // The first trigger takes itself off the list during its own call. The list then holds one
    // entry, yet the second trigger must still be called in that same walk.
    first.leave_from = &level.input_triggers;
    ASSERT_TRUE(level.input_triggers.push_back(&first));
    ASSERT_TRUE(level.input_triggers.push_back(&second));
    ASSERT_TRUE(level.navigation_triggers.push_back(&navi));
    const gtl::weak_ptr<uobject> object(&player);
    // Flags 1 and 4 arrive together as 5, and the 4 shows up again as the last number of the
    // trigger's line although the last argument is 0.
    EXPECT_TRUE(level.on_key_connect_point(input_action::use, 1 | 4, 18, object, 0));
    EXPECT_EQ(log(), (strings{"first 35 5 player 4", "second 35 5 player 4", "navi key 35 18"}))
        << "the leaving trigger does not cut the walk short";
    ASSERT_EQ(level.input_triggers.size(), 1u);

    second.answer = false;
    EXPECT_FALSE(level.on_key_connect_point(input_action::use, 2, 18, object, 1)) << "releases skip navigation";
    EXPECT_EQ(log(), (strings{"second 35 2 player 1"}));
    // The remaining trigger now answers false, so the true result has to come from the navigation
    // trigger. The same state gave false for the release above.
    EXPECT_TRUE(level.on_key_connect_point(input_action::use, 1, 18, object, 0));
    log();
}

TEST_F(level_input, the_stick_presses_and_releases_directions_with_repeat)
{
    input_test::input_trigger trigger("t", false);
    ASSERT_TRUE(level.input_triggers.push_back(&trigger));
    const gtl::weak_ptr<uobject> object(&player);
    // The level takes x and y by reference and may zero them. The lambda's parameters are copies,
    // so callers can pass constants; the check of the zeroed values below needs its own variables.
    const auto pad = [&](float x, float y) {
        level.on_pad_connect_point(x, y, object);
        return log();
    };
    // A line holds the action, 1 for a press or 2 for a release, the object, and 1 when the state
    // is the same as last time. So x = 0.5 presses action 4 with 0 at first and with 1 when
    // repeated, while the three idle directions report repeated releases.
    EXPECT_EQ(pad(0.5f, 0), (strings{"t 3 2 player 1", "t 4 1 player 0", "t 1 2 player 1", "t 2 2 player 1"}));
    EXPECT_EQ(pad(0.5f, 0), (strings{"t 3 2 player 1", "t 4 1 player 1", "t 1 2 player 1", "t 2 2 player 1"}));
    // No key is bound in this test, so the 1 comes from the state the stick left behind.
    EXPECT_EQ(level.get_async_action_state(input_action::rstrafe), 1u);
    EXPECT_EQ(pad(0, 0), (strings{"t 3 2 player 1", "t 4 2 player 0", "t 1 2 player 1", "t 2 2 player 1"}));
    EXPECT_EQ(pad(0, 0), (strings{"t 3 2 player 1", "t 4 2 player 1", "t 1 2 player 1", "t 2 2 player 1"}));

    // A handled direction uses its axis up: the later test of the same
    // axis sees 0.
    trigger.answer = true;
    float x = -0.5f, y = 0.5f;
    level.on_pad_connect_point(x, y, object);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // Action 3 takes x = -0.5, and action 4 then sees 0 and logs a repeated release. Actions 1 and
    // 2 share y = 0.5 in the same way.
    EXPECT_EQ(log(), (strings{"t 3 1 player 0", "t 4 2 player 1", "t 1 1 player 0", "t 2 2 player 1"}));
}

TEST_F(level_input, the_action_state_comes_from_the_pad_or_from_the_bound_key)
{
    input.bind_action(17, input_action::forward);
    input.bind_action(30, input_action::use);
    input.hold(17, true);
    const struct {
        int action;
        u32 state;
    } cases[] = {
        {input_action::forward, 1}, {input_action::use, 0}, {input_action::back, 0}, {input_action::quit, 0},
    };
    // Forward is bound to a held key and gives 1. Use is bound to a key that is up, and the other
    // two have no key, so they give 0.
    for (const auto& c : cases)
        EXPECT_EQ(level.get_async_action_state(c.action), c.state) << c.action;
    // Back has no bound key, so setting its pad state alone is enough to report it as pressed.
    level.pad_states[clevel::pad_back] = 1;
    EXPECT_EQ(level.get_async_action_state(input_action::back), 1u);
    input.hold(17, false);
}

TEST_F(level_input, menu_events_reach_the_triggers_chosen_before_the_first_call)
{
    input_test::menu_trigger first("first", 7), second("second", 7), third("third", 8);
    // The first trigger removes the second from the list while it is being called. The second is
    // still logged, and the third, which waits for event 8, is not.
    first.remove = &second;
    first.list = &level.menu_event_triggers;
    for (auto* trigger : {&first, &second, &third})
        ASSERT_TRUE(level.menu_event_triggers.push_back(trigger));
    level.on_menu_event(umainmenu::emenu_events(7), gtl::weak_ptr<uobject>(&player));
    EXPECT_EQ(log(), (strings{"first 7 player", "second 7 player"}));
}

TEST_F(level_input, navigation_hooks_walk_the_triggers_and_uses_go_round_the_network)
{
    input_test::navigation_trigger navi(false);
    input_test::navi_use_trigger use;
    ASSERT_TRUE(level.navigation_triggers.push_back(&navi));
    ASSERT_TRUE(level.navi_use_triggers.push_back(&use));
    const gtl::weak_ptr<uobject> object(&player);
    const gtl::weak_ptr<uobject> none;
    float x = 0.25f, y = -1;
    level.on_navi_pad_connect_point(x, y);
    level.on_menu_item_interest(object, none, true);
    level.navi_object_select(object, 3);
    // This call, with no second object, leaves no line: five calls, four lines in the log.
    level.do_navi_item_interest(object, none, false);
    level.do_navi_item_interest(object, object, true);
    EXPECT_EQ(log(), (strings{"navi pad 0.25 -1", "navi interest player - 1", "navi select player 3",
                              "use player player 1"}));

    // These calls end up in network.uses and not in the trigger log. The third is made for a dead
    // player and sends nothing, so three calls leave two entries.
    level.on_navi_item_interest(object, none, true);
    level.on_navi_item_interest(object, object, false);
    player.alive = false;
    level.on_navi_item_interest(object, object, true);
    EXPECT_EQ(network.uses, (strings{"player - 10", "player player 9"}));
}

} // namespace
