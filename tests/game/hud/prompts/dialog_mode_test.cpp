// The dialog mode over the HUD manager's question widget, without the
// renderer: its modes and input capture, the answers its input gives the
// listener, the user pause and the key repeat, and the pause and listener
// never outliving the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/hud/prompts/hud_dialog_mode.h"
#include "game/level/input_actions.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/input/input.h"

namespace dialog_mode_test {

// Makes the input mode a plain flag, so a test can switch between pad and keyboard without a
// device.
class pad_input final : public cinput_manager_core {
public:
    bool gamepad_mode() const override { return pad_mode; }
    bool pad_mode = false;
};

// Records the answers in the order they arrive. Taking them also empties the list, so each check
// sees just what came since the last one.
class answers final : public dialog_listener {
public:
    void on_yes_answer() override { heard.push_back("yes"); }
    void on_no_answer() override { heard.push_back("no"); }
    void on_finish() override { heard.push_back("finish"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

using strings = std::vector<std::string>;

// Counts entries instead of looking for one, so a pause pushed twice would show as 2. Each
// comparison adds 0 or 1.
u32 user_pauses()
{
    u32 count = 0;
    for (const str_shared& reason : engine.pause_stack())
        count += reason == str_shared("level_user_pause");
    return count;
}

class dialog_mode_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_input = &input;
        game.hud = &hud;
        g_game = &game;
    }
    // The pause is released first because the engine's pause stack is not part of the fixture, and
    // a test that ended paused would affect the next. The globals are then cleared before the
    // members they point at are destroyed.
    void TearDown() override
    {
        release_dialog_pause();
        g_game = nullptr;
        g_input = nullptr;
    }

    // The listener is set after activation because activating lets go of the one set before.
    void open(bool closable = false, bool keep_input = false)
    {
        dialog.activate(str_shared("default_icons"), closable, locale{}, locale{}, false, keep_input);
        dialog.set_listener(&listener);
    }
    // A press as the input manager sends it in a frame of its own.
    void press(int action, int key = 0)
    {
        // Answers are limited to one a frame; dating the last press one frame back lets this one
        // through, even if the engine's frame has not moved since the previous press.
        dialog.input().last_press_frame = engine.frame() - 1;
        dialog.input().r_on_key_press(action, key, 0, 0);
    }

public:
    // Public because the plain lambdas in a test below reach the members through a reference to
    // the fixture's own type, which protected access from the derived test class would not allow.
    // Members are destroyed in reverse order, so the dialog goes before the HUD and the clock goes
    // last.
    level_test::manual_clock clock;
    pad_input input;
    support::plain_game game;
    chudmanager hud;
    hud_dialog_mode dialog;
    answers listener;
};

TEST_F(dialog_mode_fixture, activation_takes_the_input_into_ui_mode_2_and_deactivation_gives_it_back)
{
    for (bool keep : {false, true}) {
        open(false, keep);
        EXPECT_TRUE(dialog.is_active());
        EXPECT_EQ(hud.current_ui_mode(), u32(chudmanager::ui_dialog));
        EXPECT_TRUE(hud.dialog().in_dialog_mode);
        EXPECT_EQ(input.captured(&dialog.input()), !keep) << "kept input is not captured";
        dialog.deactivate();
        EXPECT_FALSE(dialog.is_active());
        EXPECT_FALSE(hud.dialog().in_dialog_mode);
        EXPECT_EQ(hud.current_ui_mode(), u32(chudmanager::ui_game));
        EXPECT_FALSE(input.captured(&dialog.input()));
    }
}

TEST_F(dialog_mode_fixture, without_the_huds_widget_the_input_is_not_taken)
{
    game.hud = nullptr;
    open();
    // Both ways of opening have to refuse; one that captured the input anyway would fail the check
    // below.
    dialog.activate_no_choice(true, false);
    EXPECT_FALSE(dialog.is_active());
    EXPECT_FALSE(input.captured(&dialog.input())) << "nothing could give it back";
    game.hud = &hud;
}

TEST_F(dialog_mode_fixture, activating_again_closes_the_old_dialog_and_its_listener_first)
{
    open();
    answers other;
    dialog.activate(str_shared("other"), false, locale{}, locale{}, false, false);
    EXPECT_EQ(hud.current_ui_mode(), u32(chudmanager::ui_dialog));
    // The last mode is the game's only if the old dialog was really closed in between: dialog,
    // game, dialog.
    EXPECT_EQ(hud.last_ui_mode(), u32(chudmanager::ui_game)) << "mode 0 came back before mode 2 again";
    EXPECT_EQ(hud.dialog().current_profile(), str_shared("other"));
    // No listener is set at this point, so the press also has to cope with having nobody to tell.
    press(input_action::wpn_fire);
    EXPECT_TRUE(listener.take().empty()) << "the old dialog's listener was let go";
    dialog.set_listener(&other);
    press(input_action::wpn_fire);
    EXPECT_EQ(other.take(), strings{"yes"});
}

TEST_F(dialog_mode_fixture, keys_and_actions_answer_by_input_mode_once_a_frame)
{
    // Outside pad mode the actions and the pad keys both answer; in pad mode only the keys do. The
    // row with both fire and pad A expects a single yes, given by the key.
    struct {
        bool pad;
        int action;
        int key;
        strings heard;
    } const cases[] = {
        {false, input_action::wpn_fire, 0, {"yes"}},
        {false, input_action::wpn_aim, 0, {"no"}},
        {false, 0, int(uinput::key_pad_a), {"yes"}},
        {false, 0, int(uinput::key_pad_b), {"no"}},
        {true, input_action::wpn_fire, 0, {}},
        {true, input_action::wpn_aim, 0, {}},
        {true, input_action::wpn_fire, int(uinput::key_pad_a), {"yes"}},
        {true, 0, int(uinput::key_pad_b), {"no"}},
    };
    open();
    for (const auto& c : cases) {
        input.pad_mode = c.pad;
        press(c.action, c.key);
        EXPECT_EQ(listener.take(), c.heard) << c.pad << " " << c.action << " " << c.key;
    }
    input.pad_mode = false;
    press(input_action::wpn_fire);
    // Called directly instead of through press(), so the last press still counts as belonging to
    // this frame.
    dialog.input().r_on_key_press(input_action::wpn_fire, 0, 0, 0);
    EXPECT_EQ(listener.take(), strings{"yes"}) << "the second press of the frame is ignored";
}

TEST_F(dialog_mode_fixture, pause_toggles_the_user_pause_and_only_it_passes_while_paused)
{
    open();
    press(input_action::pause);
    EXPECT_EQ(user_pauses(), 1u);
    EXPECT_EQ(dialog_pause_reason(), str_shared("level_user_pause"));
    EXPECT_TRUE(engine.timing().paused());
    // press() gets past the limit of one a frame, so the silence here comes from the pause alone.
    press(input_action::wpn_fire);
    EXPECT_TRUE(listener.take().empty()) << "answers wait while paused";
    press(input_action::pause);
    EXPECT_EQ(user_pauses(), 0u) << "pushed once, popped once";
    EXPECT_FALSE(engine.timing().paused());
    press(input_action::wpn_fire);
    EXPECT_EQ(listener.take(), strings{"yes"});
}

TEST_F(dialog_mode_fixture, the_pause_and_the_listener_go_with_the_dialog_however_it_ends)
{
    struct {
        const char* way;
        void (*end)(dialog_mode_fixture&);
    } const ways[] = {
        {"closed", [](dialog_mode_fixture& f) { f.dialog.deactivate(); }},
        {"unloaded for the next level", [](dialog_mode_fixture& f) { f.hud.reset_dialog_mode(); }},
    };
    for (const auto& w : ways) {
        open();
        press(input_action::pause);
        ASSERT_EQ(user_pauses(), 1u);
        w.end(*this);
        EXPECT_EQ(user_pauses(), 0u) << w.way;
        EXPECT_EQ(dialog_pause_reason().size(), 0u) << w.way;
        // After the first way this is a repeated close, which must do no harm; it also leaves the
        // dialog closed before the next round opens it.
        dialog.deactivate();
    }
    open();
    dialog.deactivate();
    dialog.input().r_on_key_press(input_action::wpn_fire, 0, 0, 0);
    EXPECT_TRUE(listener.take().empty()) << "no listener is called after the dialog closed";
    {
        // Nothing deactivates this dialog: the end of the scope destroys it, and its destructor
        // alone has to pop the pause.
        hud_dialog_mode level_owned;
        level_owned.activate(str_shared("default_icons"), false, locale{}, locale{}, false, false);
        level_owned.input().r_on_key_press(input_action::pause, 0, 0, 0);
        ASSERT_EQ(user_pauses(), 1u);
    }
    EXPECT_EQ(user_pauses(), 0u) << "the level went with its dialog paused";
}

TEST_F(dialog_mode_fixture, a_notice_ignores_answers_and_the_yes_key_ends_a_closable_one)
{
    for (bool closable : {false, true}) {
        dialog.activate_no_choice(closable, false);
        dialog.set_listener(&listener);
        EXPECT_TRUE(hud.dialog().no_choice());
        EXPECT_EQ(hud.dialog().current_profile(), str_shared("no_icons"));
        // The no action must be ignored by both kinds of notice, so the finish expected below can
        // come only from the yes action after it.
        press(input_action::wpn_aim);
        press(input_action::wpn_fire);
        EXPECT_EQ(listener.take(), closable ? strings{"finish"} : strings{}) << closable;
        EXPECT_EQ(hud.current_ui_mode(), closable ? u32(chudmanager::ui_game) : u32(chudmanager::ui_dialog));
        EXPECT_EQ(input.captured(&dialog.input()), !closable);
        dialog.deactivate();
    }
    open(false);
    // Asking the dialog to close does nothing here, as it was opened as not closable: no finish is
    // heard and the mode stays.
    dialog.input().bye();
    EXPECT_TRUE(listener.take().empty()) << "a choice that may not be closed stays";
    EXPECT_EQ(hud.current_ui_mode(), u32(chudmanager::ui_dialog));
}

TEST_F(dialog_mode_fixture, a_held_key_repeats_ever_faster_down_to_ten_milliseconds)
{
    open();
    dialog_mode_input& in = dialog.input();
    press(input_action::wpn_fire);
    // Drops the answer of the press itself, so the first gap measured is the wait for the first
    // repeat.
    listener.take();
    std::vector<u32> gaps;
    u32 since = 0;
    // The gaps run 200, 190 and so on down to 20, which makes 19 gaps and 2090 ms; the remaining
    // 510 ms leave room for repeats at the 10 ms floor.
    for (u32 ms = 0; ms < 2600; ++ms) {
        clock.advance(1);
        ++since;
        // Makes every millisecond count as a new frame, so the limit of one answer a frame does
        // not swallow a repeat.
        in.last_press_frame = engine.frame() - 1;
        in.r_on_key_hold(input_action::wpn_fire, 0, 0);
        if (!listener.take().empty()) {
            gaps.push_back(since);
            since = 0;
        }
    }
    ASSERT_GE(gaps.size(), 20u);
    for (u32 i = 0; i < 19; ++i)
        EXPECT_EQ(gaps[i], 200 - 10 * i) << i;
    EXPECT_EQ(gaps.back(), 10u);
    // Letting go restores the starting delay, so the next hold begins slowly again.
    in.r_on_key_release(input_action::wpn_fire, 0, 0, 0);
    EXPECT_EQ(in.repeat_delay_ms, 200u);
    press(0, int(uinput::key_escape));
    EXPECT_TRUE(in.held);
    // Well past the 200 ms starting delay, so the silence is due to the held flag and not to a
    // repeat that is still waiting.
    clock.advance(500);
    in.r_on_key_hold(input_action::wpn_fire, 0, 0);
    EXPECT_TRUE(listener.take().empty()) << "the key that opened the main menu does not repeat";
    in.r_on_key_release(0, int(uinput::key_escape), 0, 0);
    EXPECT_FALSE(in.held);
}

} // namespace dialog_mode_test
