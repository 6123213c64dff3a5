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
//   trade_wpn_bar_single  (trade_wpn_bar_single.h) the player's weapons,
//                         the weapon trade screen's home bar
//   weapon_attach_codes   (weapon_attach_codes.h) attachments by trade
//                         group, the defaults, the rounds put back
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
// The weapon trade screen shows the money plate, the hint labels, the
// player's weapon bar (its input goes there first) and the cursor; the
// trader's and the customisation bars are not built yet (bar() answers
// null, so their entries do nothing). Escape or the right mouse button
// closes it when the bar does not take the key.
//
// Threads: update, activate and deactivate on the game thread; the input
// and the draws on the main thread (trade_base.h says what is shared).

#include "core/types.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_wpn_bar_single.h"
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

    // The common record, then section "base_wpn_bar_single".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) override;
    // Nothing while the screen is closed; `keep_objects` also keeps the
    // player's bar as it is.
    void deactivate(bool keep_objects) override;
    void update() override;
    // The player's bar (up to the money plate's left edge outside charity
    // mode), the hint row (the exit label), the money plate, the cursor.
    void draw(u32 screen_width) override;
    void draw_wms_int(const engine_camera& camera) override { single_bar.draw_wms(camera); }
    void r_on_key_press(int action, int key, int shift, int repeat) override;
    void r_on_key_release(int action, int key, int shift, int repeat) override;
    // The HUD's cursor follows the mouse; the bar gets it in pixels.
    void r_on_mouse_move(float dx, float dy, int wheel, int shift) override;

    trade_wpn_bar_single single_bar;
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
