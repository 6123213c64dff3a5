// The use prompt and the dialog mode in the real engine on the packed demo
// content, read back from the presented frame after the game-UI pass where
// they draw: the "take" prompt's icon and its hint, a timed prompt in red,
// the gas mask's pair (a timed prompt's expiry is the widget's own test); the console's
// "dialog_mode" entering and leaving the HUD's dialog mode, and its input
// receiver answering a test listener once a frame, with the user pause
// pushed and popped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/hud/prompts/hud_dialog_mode.h"
#include "game/level/input_actions.h"
#include "game_data/hud_config_writer.h"
#include "graphics/shader_cache_writer.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "support/presented_pixels.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/scene_inputs.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

// The frames draw the check configuration's: the prompts are drawn by the
// game-UI pass at the window's size, after the scene is scaled up to it,
// over a part of the scene the sun leaves as it is, so every rectangle the
// cases read has the full frame's mean colour.
bool write_content_and_shaders(const std::string& root)
{
    return support::write_packed_demo_content(root) && vfx::write_demo_shaders(root) &&
           support::write_check_config(root);
}

class answers final : public dialog_listener {
public:
    void on_yes_answer() override { heard.push_back("yes"); }
    void on_no_answer() override { heard.push_back("no"); }
    void on_finish() override { heard.push_back("finish"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

u32 user_pauses()
{
    u32 count = 0;
    for (const str_shared& reason : engine.pause_stack())
        count += reason == str_shared("level_user_pause");
    return count;
}

class prompts_engine : public support::demo_engine<&write_content_and_shaders> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_shown, 20000));
        hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        g_level->dialog().deactivate();
        hud->deactivate_use_icon();
        hud->ui_mode(0);
        demo_engine::TearDown();
    }
    static bool capture() { return support::capture_presented(); }
    static support::presented_pixels::mean_rgb mean(float x, float y, float w, float h)
    {
        return support::presented.mean(x, y, w, h);
    }

    support::presented_frames_scope presented;
    chudmanager* hud = nullptr;
};

// The icon's rectangle, and the hint's to its right.
constexpr const float* icon = vfx::demo_use_icon_rect;

// The level's first environment fades its sky's light in from none; once
// the blend is done the scene behind the icon stays as it is.
bool environment_blended()
{
    const urender::environment_state* environment = urender::scene_environment();
    return environment && environment->environment_blend >= 1;
}

// Each request is made before every frame, as the player's pick-up step
// makes it while an object lies ahead (with nothing ahead the step takes
// the prompt down again each frame).
TEST_F(prompts_engine, the_take_prompt_shows_its_icon_and_hint_and_a_timed_one_is_red)
{
    ASSERT_TRUE(support::frames_until(environment_blended, 20000));
    ASSERT_TRUE(capture());
    const auto bare = mean(icon[0], icon[1], icon[2], icon[3]);
    const auto bare_hint = mean(icon[0] + icon[2], icon[1], 240, icon[3]);
    const auto ask = [this](int timed) {
        return [this, timed] { hud->activate_use_icon(str_shared("take"), str_shared(), timed); };
    };
    ASSERT_TRUE(support::capture_presented(ask(0)));
    const auto white = mean(icon[0], icon[1], icon[2], icon[3]);
    const auto hint = mean(icon[0] + icon[2], icon[1], 240, icon[3]);
    EXPECT_GT(white.sum(), bare.sum() + 60) << "the icon lights its rectangle";
    EXPECT_GT(std::abs(hint.sum() - bare_hint.sum()), 3.0f) << "the hint's letters to the icon's right";
    EXPECT_LT(std::abs(white.r - white.g), 20.0f) << "in white";

    hud->deactivate_use_icon();
    ASSERT_TRUE(support::capture_presented(ask(1)));
    const auto red = mean(icon[0], icon[1], icon[2], icon[3]);
    EXPECT_GT(red.r, red.g + 30) << "a timed prompt is red";
    hud->deactivate_use_icon();
    ASSERT_TRUE(capture());
    EXPECT_LT(std::abs(mean(icon[0], icon[1], icon[2], icon[3]).sum() - bare.sum()), 30.0f) << "gone with the request";
}

TEST_F(prompts_engine, the_gas_mask_prompt_draws_the_weapon_take_icon_then_the_masks)
{
    u8 first = 0;
    ASSERT_TRUE(support::capture_presented([this, &first] {
        hud->activate_use_icon(str_shared("gasmask_take"), str_shared(), 0);
        first = hud->use_icons().first_drawn();
    }));
    EXPECT_EQ(first, 1) << "the weapon-take icon first";
    const auto icons = mean(icon[0], icon[1], icon[2] * 1.5f, icon[3]);
    hud->deactivate_use_icon();
    ASSERT_TRUE(capture());
    EXPECT_GT(icons.sum(), mean(icon[0], icon[1], icon[2] * 1.5f, icon[3]).sum() + 30) << "the pair lights its place";
}

TEST_F(prompts_engine, dialog_mode_takes_the_input_and_its_receiver_answers_the_listener)
{
    console()->execute("dialog_mode 1");
    support::frames(2);
    dialog_mode& dialog = g_level->dialog();
    EXPECT_TRUE(dialog.is_active());
    EXPECT_EQ(hud->current_ui_mode(), u32(chudmanager::ui_dialog)) << "the widgets hidden";
    ASSERT_TRUE(support::frames_until([] { return subtitle_manager::subtitle_alpha() <= 0.0f; }, 200))
        << "the subtitles hidden";
    EXPECT_GT(hud->dialog().opacity(), 0.0f) << "the dialog is drawn, fading in";
    // The level's dialog is the HUD's; its receiver holds the input.
    dialog_mode_input* input = &static_cast<hud_dialog_mode&>(dialog).input();
    EXPECT_TRUE(g_input->captured(input));
    answers listener;
    dialog.set_listener(&listener);

    input->r_on_key_press(input_action::wpn_fire, 0, 0, 0);
    input->r_on_key_press(input_action::wpn_fire, 0, 0, 0);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"yes"}) << "one answer a frame";
    // The pad's A and B answer whatever the input mode (the actions only
    // outside gamepad mode, which a pad's own presses select).
    support::frames(1);
    input->r_on_key_press(0, int(uinput::key_pad_a), 0, 0);
    support::frames(1);
    input->r_on_key_press(0, int(uinput::key_pad_b), 0, 0);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"yes", "no"}));

    support::frames(1);
    input->r_on_key_press(input_action::pause, 0, 0, 0);
    EXPECT_EQ(user_pauses(), 1u);
    support::frames(2);
    input->r_on_key_press(input_action::pause, 0, 0, 0);
    EXPECT_EQ(user_pauses(), 0u);

    input->r_on_key_press(input_action::pause, 0, 0, 0);
    ASSERT_EQ(user_pauses(), 0u) << "the same frame's second press";
    support::frames(1);
    input->r_on_key_press(input_action::pause, 0, 0, 0);
    ASSERT_EQ(user_pauses(), 1u);
    console()->execute("dialog_mode 0");
    support::frames(2);
    EXPECT_EQ(user_pauses(), 0u) << "closing the dialog lifts its pause";
    EXPECT_FALSE(dialog.is_active());
    EXPECT_EQ(hud->current_ui_mode(), u32(chudmanager::ui_game));
    EXPECT_FALSE(g_input->captured(input)) << "the input given back";
    input = nullptr;
    dialog.set_listener(nullptr);
}

} // namespace
