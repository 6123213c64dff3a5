#pragma once
// The trade room: the HUD's two trading screens and what they are made of.
//
//   trade_base            (trade_base.h) the common base: layout record,
//                         opening and closing, the money plate, hint labels,
//                         the description panel, corner markers and the
//                         prices floating in the scene
//   trade_confirm_dialog  (trade_confirm_dialog.h) the question before a
//                         deal, answered to a trade_dialog_handler
//   trade_wpn_bar         (trade_wpn_bar.h) the base of every row of goods:
//                         its slots (trade_wpn_slot), the window of five
//                         with scroll arrows, keys, the mouse, the dialog
//   context_menu          (context_menu.h) the entries a grown slot opens,
//                         reported to its context_menu_handler (the bar)
//   cui_trade_deal        the weapon trade screen (here)
//   cui_bullet_exchange   the ammunition and equipment exchange (here; its
//                         operations do nothing yet)
//
// A level script's trade trigger (vs::itrigger_trade, objects/vs/) asks the
// HUD manager to show a screen and hands itself over. From then on the
// screen holds the input, plays its camera track and hides the subtitles
// until it closes: by the HUD, a bar, or a close key. The HUD manager owns
// one screen of each kind, loads them from its configuration, updates them
// every game frame and draws them over the HUD; the world-model pass draws
// their prices.
//
// The weapon trade screen shows the money plate, the hint labels and the
// cursor; its own bars (the player's and the trader's rows of weapons, on
// trade_wpn_bar) are not built yet: Escape or the right mouse button
// closes it.
//
// Threads: update, activate and deactivate on the game thread; the input
// and the draws on the main thread (trade_base.h says what is shared).

#include "core/types.h"
#include "game/items/trade/trade_base.h"
#include "menu/ui_mouse_cursor.h"

class cui_weapon_background;
struct engine_camera;

namespace vs {
class itrigger_trade;
}

class cui_trade_deal : public trade_base {
public:
    // Keys that close the screen.
    static constexpr int key_escape = 1, key_mouse1 = 241;

    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) override;
    // Nothing while the screen is closed.
    void deactivate(bool keep_objects) override;
    void update() override;
    // The hint row (the exit label), the money plate and the cursor.
    void draw(u32 screen_width) override;
    void r_on_key_press(int action, int key, int shift, int repeat) override;
    // The HUD's cursor follows the mouse.
    void r_on_mouse_move(float dx, float dy, int wheel, int shift) override;
};

class cui_bullet_exchange : public ui_gamepad_analog_event {
public:
    bool active() const { return false; }
    void update() {}
    void draw(u32 screen_width) { (void)screen_width; }
    void draw_wms(const engine_camera& camera) { (void)camera; }
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) { (void)trigger, (void)background; }
    void deactivate() {}
    void on_map() {}

    ui_mouse_cursor cursor;
};
