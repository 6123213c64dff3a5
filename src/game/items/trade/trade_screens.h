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
//   trade_customize_bars  (trade_customize_bars.h) the weapon's attachment
//                         groups and one group's attachments at the bench
//   weapon_attach_codes   (weapon_attach_codes.h) attachments by trade
//                         group, the defaults, the rounds put back
//   cui_trade_deal        the weapon trade screen (here)
//   trade_exchange_bar    (trade_exchange_bar.h) the exchange's goods groups
//   trade_goods_bars      (trade_goods_bars.h) the exchange's goods rows
//   cui_bullet_exchange   the ammunition and equipment exchange (here)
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
#include "game/items/trade/trade_customize_bars.h"
#include "game/items/trade/trade_exchange_bar.h"
#include "game/items/trade/trade_goods_bars.h"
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
    trade_bar_customizes customization_bar;
    trade_bar_customize customize_bar;
    trade_wpn_bar* current_bar = nullptr;
    ui_item background_top, background_bottom;

private:
    using trade_base::load;
    // The cursor's design position as last logged (the window check follows
    // the cursor by these lines).
    _vec2<float> m_cursor_logged{-1, -1};
};

// The ammunition and equipment exchange: a trade trigger in exchange mode
// (trade type 1) opens it. Its group bar lists the goods groups the
// trigger has something of; choosing one opens that group's goods bar
// (trade_goods_bars.h) as the group bar's child. Escape in a goods bar goes
// back to the groups, in the groups it closes the screen (the level hears
// menu event 68). The mouse is ignored in gamepad mode.
class cui_bullet_exchange : public trade_base {
public:
    // The common record inline, then sections "base_trader_bar",
    // "ammo_trader_bar", "fast_trader_bar", "surv_trader_bar",
    // "background_top", "background_bottom", then "sell_label_hint" and
    // "buy_label_hint".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // Opens on the group bar (a screen open already: its trigger is told
    // deactivate_trigger first).
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) override;
    // Closes (the flag is not used); the goods bars keep their state, the
    // group bar's next activation forgets an open one.
    void deactivate(bool keep_objects) override;
    void deactivate() { deactivate(false); }
    void update() override;
    void draw(u32 screen_width) override;
    void draw_wms_int(const engine_camera& camera) override;
    str_shared buy_hint() const override { return m_buy_hint; }
    str_shared sell_hint() const override { return m_sell_hint; }
    // Replaces the visible price of the same object; a price for an object
    // without a visible one is not added.
    void add_custom_price(const wms_price& price) override;
    // 0 the ammunition bar, 1 the quick-throw bar, 2 the survival bar; null
    // for any other.
    void* bar(u8 index) override;
    void r_on_key_press(int action, int key, int shift, int repeat) override;
    void r_on_key_release(int action, int key, int shift, int repeat) override;
    void r_on_mouse_move(float dx, float dy, int wheel, int shift) override;
    void r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt) override;

    trade_exchange_bar group_bar;
    trade_ammo_bar ammo_bar;
    trade_fastdrop_bar fastdrop_bar;
    trade_survival_bar survival_bar;
    ui_item background_top, background_bottom;

private:
    str_shared m_sell_hint, m_buy_hint;
};
