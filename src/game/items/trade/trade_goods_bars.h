#pragma once
// The goods bars of the exchange screen (cui_bullet_exchange,
// trade_screens.h), one for each group its group bar offers:
//
//   trade_ammo_bar       the trader's ammunition, with the player's hand
//                        weapons below it (trade_ammo_wpn_bar) and the
//                        repeat interval of a held buy or sell key
//   trade_fastdrop_bar   quick-throw items (knives, grenades, mines)
//   trade_survival_bar   medkits and gas-mask filters
//
// So far they read and write their layout and open as rows of the base's
// (trade_wpn_bar) with their description panel on; the back keys hand
// control back to the group bar. Buying and selling come with their own
// slots.
//
// Threads: the game thread, as the screen that owns them (trade_wpn_bar.h).

#include "core/types.h"
#include "game/items/trade/trade_wpn_bar.h"

// The back keys (Escape, the right button, the pad's B) close a goods bar
// and give the group bar its input again.
class trade_goods_bar : public trade_wpn_bar {
public:
    static constexpr int key_escape = 1, key_mouse1 = 241, key_pad_b = 268;

    // The bar record; the description panel is on whatever it says.
    void load(u_archive& archive) override;
    // Opens for the group (the group bar is the parent).
    void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 group) override;
    bool r_on_key_press(int action, int key, int extra) override;
};

// The player's hand weapons under the ammunition bar: it takes no key.
class trade_ammo_wpn_bar : public trade_wpn_bar {
public:
    bool r_on_key_press(int, int, int) override { return false; }
};

class trade_ammo_bar : public trade_goods_bar {
public:
    // The bar record, section "ammo_wpn_bar" (the weapon bar's record, its
    // "has_add_info" as loaded), "ammo_bue_delay".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;

    trade_ammo_wpn_bar weapon_bar;
    // Repeat interval of a held buy or sell key, game milliseconds.
    u32 ammo_bue_delay = 0;
};

// The equipment bars differ only in the inventory slots they accept.
class trade_equipment_bar : public trade_goods_bar {};
class trade_fastdrop_bar : public trade_equipment_bar {};
class trade_survival_bar : public trade_equipment_bar {};
