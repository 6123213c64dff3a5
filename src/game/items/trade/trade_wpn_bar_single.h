#pragma once
// trade_wpn_bar_single: the weapon trade screen's home bar, one slot per
// weapon slot of the player (inventory slots 1, 2 and, outside ranger
// mode, 16) showing the weapon held there with its loaded and carried
// rounds. Its slots' menus offer what can be done with the selected
// weapon: "trade" (or "replace" in charity mode) and "buy" open the
// screen's trader bars, "custom" its customisation bar, "sell" is this
// bar's own: a confirmation (none in charity mode), the loaded rounds back
// to the stock, the weapon destroyed at the next garbage collection, its
// trade-in value added to the money, menu event 48 to the level. For 410
// game milliseconds after a sale the menu is frozen: two timer calls
// refresh the slots (400 ms, once the weapon has left the inventory) and
// then the menu and the new-attachment marks.
//
// The last weapon is never sold ("sell" needs two weapons).
//
// Threads: the game thread, as its screen (the HUD update, and the input
// the game half dispatches); the timer calls run from the engine's timer
// queue on the game thread. The calls are plain callbacks (no save holds
// them): the bar removes them when it is deactivated and destroyed.

#include <string>

#include "core/types.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "game/items/trade/trade_wpn_bar.h"

class cplayer;
class inventory;

class trade_wpn_bar_single : public trade_wpn_bar {
public:
    // The player's weapon slots, closed by 255.
    static constexpr u32 slots_ids[] = {1, 2, 16, 255};
    static constexpr u32 ranger_left_out = 16;
    // The timer calls after a sale, in game milliseconds.
    static constexpr u32 update_slots_delay = 400, after_sell_delay = 410;
    // Marks of a weapon with new attachments (corner kinds).
    static constexpr u8 mark_new_selected = 16, mark_new = 8;
    // Money kind and menu event of a sale.
    static constexpr u8 weapon_money_kind = 4;
    static constexpr int menu_event_weapon_sell = 48;
    // The call targets of the timer calls.
    static constexpr const char* call_targets[] = {"trade_wpn_bar_single:update_slots",
                                                   "trade_wpn_bar_single:handle_menu",
                                                   "trade_wpn_bar_single:on_after_sell"};

    trade_wpn_bar_single() = default;
    ~trade_wpn_bar_single() override;

    // ---- context_menu_handler ----
    void on_click(u8 index, const str_shared& key) override;
    void on_change_item() override;

    // The bar record, then sections "context_menu", "context_menu_charity"
    // and "sell_dialog".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    void update() override;
    // Rebuilds the slots from the player's weapons; `for_item` is not used.
    void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused) override;
    // Also drops the pending timer calls.
    void deactivate() override;
    void draw(u32 frame) override;
    void draw_wms(const engine_camera& camera) override;
    // False even when the bar took the key (a child bar answers itself).
    bool r_on_key_press(int action, int key, int extra) override;
    bool r_on_mouse_move(float x, float y, int wheel, int extra) override;
    void child_closed() override;
    void set_update_callbacks() override;
    void on_slot_changed() override;
    void on_slot_will_be_changed() override;
    // Every answer but cancel sells; confirm and cancel close the dialog.
    void handle_dialog(u8 answer) override;
    using trade_wpn_bar::purge_slot;
    // Puts the slot's weapon's rounds back, prices it (0 in charity mode)
    // and queues its destruction; false without a weapon there.
    virtual bool purge_slot(u32 slot, u32& money, bool unused);

    void update_slots();
    // Shows the entries that apply to the selected slot (the empty-slot
    // ones with `empty_menu`); nothing while the menu is frozen.
    void handle_menu(bool empty_menu);
    void on_after_sell();
    void update_slots_seen_status();
    void sell_weapon();
    u32 get_current_wpn_price();
    // What the slots show, for the log: each slot's weapon or "empty".
    std::string holdings() const;
    // The weapon slot listed at the selection (255 none).
    u32 current_slot_id() const;
    // The call target of "trade_wpn_bar_single:handle_menu".
    static void handle_menu_call(void* bar);

    u32 seen_refresh = 0;
    trade_confirm_dialog sell_dialog;
    u8 menu_enabled = 0;

private:
    void remove_update_callbacks();
    void open_child(trade_wpn_bar* child, u32 slot, inventory_item* weapon, bool trade);
    void show_weapon(trade_wpn_slot& slot, inventory* carried);
    u8 new_mark(inventory_item* weapon, bool selected);
    trade_wpn_bar* screen_bar(u8 index) const;
};
