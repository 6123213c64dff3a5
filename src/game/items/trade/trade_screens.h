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
//   cui_bullet_exchange   the ammunition and equipment exchange (here; it
//                         keeps the scene it shows, draws nothing yet)
//
// A level script's trade trigger (vs::itrigger_trade, objects/vs/) asks the
// HUD manager to show a screen and hands itself over. From then on the
// screen holds the input, plays its camera track and hides the subtitles
// until it closes: by the HUD, a bar, or a close key. The HUD manager owns
// one screen of each kind, loads them from its configuration, updates them
// every game frame and draws them over the HUD; the world-model pass draws
// their prices.
//
// The weapon trade screen shows two bands along the top and the bottom, the
// money plate, the hint labels, the bar that has the input (the player's
// weapon bar, which hands over to the trader's bars as its children) and
// the cursor; the customisation bars are loaded but not opened yet. The
// level sees every key first; Escape, the right mouse button or the pad's
// B close the screen when the bar does not take the key (the level hears
// menu event 68, "trade end").

// Threads: update, activate and deactivate on the game thread; the input
// and the draws on the main thread (trade_base.h says what is shared).

#include "core/types.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_wpn_bar_single.h"
#include "game/items/trade/trade_wpn_bar_trader.h"
#include "menu/ui_mouse_cursor.h"
#include "vEdiroz/game/ui_item.h"

class cui_weapon_background;
struct engine_camera;

namespace vs {
class itrigger_trade;
}

class chudmanager;

class cui_trade_deal : public trade_base {
public:
    // Keys that close the screen.
    static constexpr int key_escape = 1, key_mouse1 = 241, key_pad_b = 268;
    // The console's action, which the level's own receiver gets unchanged.
    static constexpr int action_console = 39;
    static constexpr int menu_event_trade_end = 68;
    // Room of the hint label queue.
    static constexpr u32 label_room = 8;

    // The common record inline, then sections "base_wpn_bar_single",
    // "single_trader_bar", "change_wpn_bar", "customization_wpn_bar",
    // "customize_bar", "background_top", "background_bottom". The HUD
    // manager is not used.
    void load(u_archive& archive, chudmanager* hud);
    void save(u_archive& archive) const override;
    // Opens on the player's bar (a screen open already: its trigger is
    // told deactivate_trigger first).
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) override;
    // Nothing while the screen is closed, or without a level or an input
    // manager (shut-down); `keep_objects` also keeps the bar as it is.
    void deactivate(bool keep_objects) override;
    void update() override;
    // The bands, the bar (up to the previous frame's money plate outside
    // charity mode), the exit label, the money plate, the cursor last.
    void draw(u32 screen_width) override;
    void draw_wms_int(const engine_camera& camera) override;
    // 0 the trader bar, 1 the change bar, 2 the customisation bar, 3 the
    // customize bar; null for any other.
    void* bar(u8 index) override;
    gtl::weak_ptr<uobject> storage() override;
    void r_on_key_press(int action, int key, int shift, int repeat) override;
    void r_on_key_release(int action, int key, int shift, int repeat) override;
    // The HUD's cursor follows the mouse; the bar gets it in pixels.
    void r_on_mouse_move(float dx, float dy, int wheel, int shift) override;
    void r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt) override;
    void activate_preset() {}

    trade_wpn_bar_single single_bar;
    trade_wpn_bar_trader trader_bar;
    trade_wpn_bar_change change_bar;
    // The customisation bars: loaded and saved, not opened yet.
    trade_wpn_bar customization_bar, customize_bar;
    trade_wpn_bar* current_bar = nullptr;
    ui_item background_top, background_bottom;

private:
    using trade_base::load;
    void draw_bands();
    // Escape and its kin: menu event 68, then closed at once in the main
    // menu's default state, else by the next update.
    void close_by_key();
    // The cursor's design position as last logged (the window check follows
    // the cursor by these lines).
    _vec2<float> m_cursor_logged{-1, -1};
};

// The exchange screen as far as the scenes need it: opened for a trade
// trigger (or none), it keeps that trigger until it closes and answers
// whether it is open; a trigger it showed before is told
// deactivate_trigger first, as the weapon trade screen does. Its bars are
// not built: it draws and takes no input.
class cui_bullet_exchange : public ui_gamepad_analog_event {
public:
    bool active() const { return m_active; }
    vs::itrigger_trade* trigger() const { return m_trigger; }
    void update() {}
    void draw(u32 screen_width) { (void)screen_width; }
    void draw_wms(const engine_camera& camera) { (void)camera; }
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background);
    void deactivate();
    // Closes the screen when it holds `gone` (a trigger destroyed or
    // unlinked).
    void drop_trigger(const vs::itrigger_trade* gone)
    {
        if (gone && m_trigger == gone)
            deactivate();
    }
    void on_map() {}

    ui_mouse_cursor cursor;

private:
    vs::itrigger_trade* m_trigger = nullptr;
    bool m_active = false;
};
