#pragma once
// The trader's weapons on the weapon trade screen, opened by the player's
// weapon bar (trade_wpn_bar_single) for one of its weapon slots:
//
//   trade_wpn_bar_trader  for an empty slot: one of the trader's weapons is
//                         bought into it
//   trade_wpn_bar_change  for a slot holding a weapon: the old weapon is
//                         traded in (its loaded rounds back to the stock,
//                         destroyed, its trade-in value credited) and the
//                         chosen one bought into the slot once the old one
//                         has left the inventory
//
// Both list the trade trigger's objects that are inventory items, priced by
// the game's weapon cost (nothing in charity mode), marked when the player
// cannot afford them, and confirm each purchase in a dialog outside charity
// mode. A bought weapon is a copy of the offered object, made for the
// player by the level's serial clone, so the trader keeps offering it.
// Each closing tells the trigger "trade finish".
//
// Threads: the game thread, as the screen that owns them (trade_wpn_bar.h).

#include "core/math/vector.h"
#include "core/types.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "game/items/trade/trade_wpn_bar.h"

// What both trader bars share: the record's "wpn_group" and dialog, the
// offered slots, the refusal of what the player cannot afford, the keys
// that close the bar, the drawing.
class trade_offer_bar : public trade_wpn_bar {
public:
    // Corner marks of an offered slot.
    static constexpr u8 mark_same_kind = 1, mark_too_dear = 2;
    // The money kind of a weapon deal.
    static constexpr u8 weapon_money_kind = 4;
    static constexpr int key_escape = 1, key_mouse1 = 241, key_pad_a = 267, key_pad_b = 268;
    static constexpr int action_menu_ok = 78;

    explicit trade_offer_bar(const char* dialog_section) : m_dialog_section(dialog_section) {}

    // The bar record, "wpn_group", the dialog's section.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // Tells the trigger "trade finish" when the bar was open.
    void deactivate() override;
    // A confirmation closes the dialog and goes on with the deal.
    void handle_dialog(u8 answer) override;
    void change_slot(bool right) override;
    void draw(u32 frame) override;
    void draw_wms(const engine_camera&) override {}
    // The base's keys first, then the close keys and the purchase keys.
    bool r_on_key_press(int action, int key, int extra) override;

    // A weapon's price here: 0 in charity mode, else the game's weapon cost
    // (a negative one counts as 0).
    u32 offer_price(inventory_item* weapon) const;
    virtual void start_buy() = 0;

    u32 wpn_group = 0;
    trade_confirm_dialog offer_dialog;

protected:
    // One slot per trigger object that is an inventory item (others are
    // skipped with a "!" line), affordable with the player's money plus
    // `extra`; `held` (the change bar's weapon) sets the same-kind flags.
    void make_offered_slots(u64 extra, inventory_item* held);
    // The slot blinks, the money blinks, the trigger hears "nomoney".
    void refuse(trade_wpn_slot& slot);
    // Opens a requested dialog (`first` its first text) and clears the
    // request.
    void show_requested_dialog(const locale& first);
    // Leaves the parent bar and closes this one.
    void close_bar();
    // The selected slot's offered object as an inventory item, or null.
    inventory_item* offered_item();
    // Whether the player's weapon is clicked on for an exchange (the change
    // bar takes every click and "menu_ok").
    virtual bool takes_any_click() const = 0;
    // The deal after its confirmation.
    virtual void on_confirmed() = 0;
    virtual u8 hint_label() const = 0;

private:
    const char* m_dialog_section;
};

class trade_wpn_bar_trader final : public trade_offer_bar {
public:
    static constexpr int menu_event_weapon_buy = 47;

    trade_wpn_bar_trader() : trade_offer_bar("buy_dialog") {}

    void update() override;
    // Without offered objects the bar stays closed and the parent hears
    // child_closed().
    void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused) override;
    void start_buy() override;
    void buy_weapon();

protected:
    bool takes_any_click() const override { return false; }
    void on_confirmed() override { buy_weapon(); }
    u8 hint_label() const override;
};

class trade_wpn_bar_change final : public trade_offer_bar {
public:
    static constexpr int menu_event_weapon_replace = 60;
    static constexpr u8 no_purge = 255;

    trade_wpn_bar_change() : trade_offer_bar("change_dialog") {}

    // The common record, then "change_wpn_slot_pos".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // Also the player's slot and the pending exchange.
    void update() override;
    // Without offered objects the bar stays closed and the parent hears
    // child_closed().
    void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused) override;
    // A pending exchange is dropped (no money moves) with a "!" line.
    void deactivate() override;
    void draw(u32 frame) override;
    // The old weapon's rounds back, its value into `refund`, destroyed;
    // false when the slot holds nothing to remove.
    bool purge_slot(u32 slot, u32& refund) override;
    void start_buy() override;
    void buy_wpn();
    // True when no exchange is pending or it has just been completed (the
    // old weapon has left the slot and takes no room there any more).
    bool check_empty_slot();

    trade_wpn_slot player_slot;
    _vec2<float> change_wpn_slot_pos{0, 0};
    u8 purge_slot_id = no_purge;
    u32 refund = 0;

protected:
    bool takes_any_click() const override { return true; }
    void on_confirmed() override { begin_exchange(); }
    u8 hint_label() const override;

private:
    // The weapon's inventory slot, or 255 without a weapon.
    u32 weapon_slot() const;
    void begin_exchange();
    void show_player_weapon(u32 value);
    u32 trade_in = 0;
};
