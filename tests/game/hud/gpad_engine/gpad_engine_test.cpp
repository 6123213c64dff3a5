// The gamepad device menu in the real engine on the packed demo content
// (the fixture of game/hud/hud_engine_fixture.h), read back from the
// presented frame after the game-UI pass: the player's device-menu hold
// opens it, and once shown both controls show their icons in the state
// colours; a preset key press becomes the medkit and its release after the
// closing is translated once; a low-battery notice shows the charger's
// icon once the menu has closed; in menu mode the cursor shows where the
// mouse is. With the menu open a worn gas mask shows on, and a stick
// direction the preset binds picks its device instead of moving the player.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "demo/devices/demo_devices.h"
#include "game/hud/hud_engine_fixture.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace hud_engine_cases;
using popup = cui_popup_gpad_menu::popup_menu;

constexpr int popup_devices = 69;

bool near(const u8* pixel, u32 colour, int tolerance = 16)
{
    const int want[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - want[i]) > tolerance)
            return false;
    return true;
}

// Gamepad mode for the case, the input's own state put back at the end.
class gamepad_scope {
public:
    gamepad_scope()
    {
        g_input->simulate_gamepad(true);
    }
    ~gamepad_scope()
    {
        g_input->simulate_gamepad(false);
    }
    gamepad_scope(const gamepad_scope&) = delete;
    gamepad_scope& operator=(const gamepad_scope&) = delete;
};

// Where the demo menu puts an icon of the right (buttons) or left (d-pad)
// control by its align, in pixels of the read-back frame.
_vec2<float> icon_anchor(bool right, u8 align)
{
    const vfx::hud_gpad_menu m = vfx::demo_gpad_menu();
    const float w = float(s_pixels.width), h = float(s_pixels.height);
    const float s = std::min(w / 1024, h / 768);
    const float aspect = engine.window().aspect_ratio();
    const _vec2<float> at = right ? m.base_rctrl_pos : m.base_lctrl_pos;
    const float cx = at.x * w / 1024, cy = at.y * h / 768;
    const float half_w = float(m.pictures[0].wnd_rect.z) / 2 * s * (aspect != 0 ? aspect : 1);
    const float half_h = float(m.pictures[0].wnd_rect.w) / 2 * s;
    switch (align) {
    case 0:
        return {cx - half_w - m.labels_indent, cy};
    case 1:
        return {cx + half_w + m.labels_indent, cy};
    case 2:
        return {cx, cy - half_h - m.labels_indent};
    default:
        return {cx, cy + half_h - m.labels_indent};
    }
}

TEST_F(hud_engine, the_device_menu_opens_on_the_hold_and_translates_its_keys_and_a_notice_shows_after_it)
{
    const gamepad_scope pad;
    cplayer& player = *g_level->player()->dcast_cplayer();
    ASSERT_TRUE(support::frames_until([&] { return hud->hud_items_drawable(); }, 400));
    cui_popup_gpad_menu& menu = hud->popup();
    // The demo's two firearms make the next weapon a choice.
    inventory* items = carry_the_demo_firearms(player);
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return items->get_item(eslot::primary_1, 0) != nullptr; }, 100));
    ASSERT_FALSE(player.can_use_medkit()) << "at full health the demo player's medkit is of no use";

    // The hold opens the menu at once and shows it after its delay.
    const int hold_key = g_input->key_to_id("x_left_shoulder");
    (void)player.rcv_key_press(popup_devices, hold_key, 0, 0);
    ASSERT_TRUE(menu.active()) << "the hold opens the menu";
    EXPECT_FALSE(menu.render_enabled());
    ASSERT_TRUE(support::frames_until([&] { return menu.render_enabled(); }, 400)) << "shown after the delay";
    ASSERT_TRUE(support::frames_until([&] { return menu.current_alpha() >= 1.0f; }, 400));
    u32 value = 0;
    ASSERT_EQ(popup::check_action(44, value, nullptr), 0) << "full health: the medkit unavailable";
    ASSERT_EQ(popup::check_action(47, value, nullptr), 1) << "two firearms: the next weapon is on";
    {
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        const _vec2<float> medkit = icon_anchor(true, 3), next = icon_anchor(true, 2);
        EXPECT_TRUE(near(s_pixels.at(medkit.x, medkit.y), vfx::demo_gpad_color_disable))
            << "the medkit in the unavailable colour";
        EXPECT_TRUE(near(s_pixels.at(next.x, next.y), vfx::demo_gpad_color_on)) << "the next weapon in the on colour";
    }

    // A preset key while shown becomes the medkit; its release after the
    // closing is translated once.
    const int a_key = g_input->key_to_id("x_a");
    int action = 0, key = a_key, modifiers = 0;
    ASSERT_TRUE(hud->popup_translate_action(action, key, modifiers, 0));
    EXPECT_EQ(action, 44);
    EXPECT_TRUE(hud->popup_has_keys());
    (void)player.rcv_key_release(popup_devices, hold_key, 0, 0);
    EXPECT_FALSE(menu.active()) << "letting go closes it";
    action = 0, key = a_key;
    EXPECT_TRUE(hud->popup_translate_action(action, key, modifiers, 2));
    EXPECT_EQ(action, 44);
    action = 0, key = a_key;
    EXPECT_FALSE(hud->popup_translate_action(action, key, modifiers, 2)) << "once";
    EXPECT_EQ(action, 0);

    // Closed and faded out, a low battery shows the charger's icon (white:
    // the demo has no warning animation).
    ASSERT_TRUE(support::frames_until([&] { return menu.fade_start() == 0; }, 400));
    hud->on_low_battery();
    ASSERT_EQ(menu.notifications().size(), 1u);
    {
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        const _vec2<float> charger = icon_anchor(false, 1);
        EXPECT_TRUE(near(s_pixels.at(charger.x, charger.y), 0xFFFFFFFF)) << "the charger's notice";
        EXPECT_EQ(menu.current_alpha(), 0.0f) << "the menu itself is not drawn";
    }
    menu.deactivate(1);
}

// The demo player's own gas mask (slot 4), put on quietly (the state of a
// worn mask, its activated flag) with its filter time loaded from the stock:
// the menu offers a mask only while it has filter time.
gasmask* wear_demo_mask()
{
    uobject* object = g_entities->e_find(str_shared(vfx::demo_carried_gasmask_name)).get();
    gasmask* mask = object ? object->dcast_gasmask() : nullptr;
    if (!mask)
        return nullptr;
    (void)mask->activate_silent();
    mask->activated_flag_to(true);
    return mask;
}

TEST_F(hud_engine, the_open_device_menu_shows_a_worn_gas_mask_on_and_a_bound_stick_direction_picks_a_device)
{
    const gamepad_scope pad;
    cplayer& player = *g_level->player()->dcast_cplayer();
    ASSERT_TRUE(support::frames_until([&] { return hud->hud_items_drawable(); }, 400));
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    gasmask* mask = wear_demo_mask();
    ASSERT_NE(mask, nullptr) << "the demo mask is worn";
    ASSERT_TRUE(player.gasmask_activated());
    EXPECT_EQ(mask->current_time, float(vfx::demo_gasmask_capacity)) << "loaded from the stock";

    cui_popup_gpad_menu& menu = hud->popup();
    const int hold_key = g_input->key_to_id("x_left_shoulder");
    (void)player.rcv_key_press(popup_devices, hold_key, 0, 0);
    ASSERT_TRUE(menu.active());
    ASSERT_TRUE(support::frames_until([&] { return menu.current_alpha() >= 1.0f; }, 400));
    u32 value = 0;
    ASSERT_EQ(popup::check_action(42, value, nullptr), 1) << "the worn mask is on";
    {
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        const _vec2<float> gas = icon_anchor(true, 1);
        EXPECT_TRUE(near(s_pixels.at(gas.x, gas.y), vfx::demo_gpad_color_on)) << "the gas mask in the on colour";
    }

    // The preset binds the stick's left to night vision: that direction is
    // the menu's, so neither stick moves nor turns the player; up is bound
    // to nothing and still walks.
    namespace ps = player_state;
    int action = 0, key = 0, handled = 0;
    const float left_stick[6] = {-0.8f, 0, 0, 0, 0, 0};
    ASSERT_TRUE(hud->popup_translate_pad(left_stick, action, key, handled));
    EXPECT_EQ(key, g_input->key_to_id("x_dpad_left"));
    const float yaw = player.move_y;
    (void)player.rcv_pad(-0.8f, 0, 0.9f, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, 0u) << "no step to the left";
    EXPECT_EQ(player.move_y, yaw) << "no turn";
    (void)player.rcv_pad(0, 0.8f, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, ps::forward) << "an unbound direction moves";
    (void)player.rcv_pad(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, 0u);

    (void)player.rcv_key_release(popup_devices, hold_key, 0, 0);
    EXPECT_FALSE(menu.active());
    // Closed, the same stick steps left again.
    (void)player.rcv_pad(-0.8f, 0, 0, 0, 0, 0);
    EXPECT_EQ(player.state_target & ps::moving, ps::left);
    (void)player.rcv_pad(0, 0, 0, 0, 0, 0);
    menu.deactivate(1);
    (void)mask->deactivate_silent();
    mask->activated_flag_to(false);
    support::frames(2);
}

TEST_F(hud_engine, in_menu_mode_the_cursor_shows_where_the_mouse_is)
{
    SDL_Window* window = engine.window().handle();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int mx = w / 4, my = h / 3;
    console()->execute("menu_mode 1");
    SDL_WarpMouseInWindow(window, mx, my);
    ASSERT_TRUE(support::frames_until([&] { return hud->current_ui_mode() == 1; }, 100));
    {
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        EXPECT_NEAR(hud->get_cursor_pos_p().x, float(mx), 1.0f);
        EXPECT_NEAR(hud->get_cursor_pos_p().y, float(my), 1.0f);
        EXPECT_NEAR(hud->get_cursor_pos_i().x, 1024.0f * float(mx) / float(w), 1.0f);
        // The read-back frame may be the window's size or the render's.
        const float sx = float(s_pixels.width) / float(w), sy = float(s_pixels.height) / float(h);
        EXPECT_TRUE(near(s_pixels.at((float(mx) + 4) * sx, (float(my) + 4) * sy), vfx::demo_cursor_colour))
            << "the cursor's arrow at the mouse";
    }
    console()->execute("menu_mode 0");
    support::frames(2);
}

} // namespace
