#pragma once
// trade_exchange_bar: the group bar of the exchange screen
// (cui_bullet_exchange, trade_screens.h). Its slots are the goods groups
// the trade trigger has something for, in the layout's order: ammunition,
// quick-throw items, survival items. A group's index in "group_slots" is
// the screen's `bar(k)` argument; choosing a group opens that goods bar as
// this bar's child, which hands control back by `child_closed`.
//
// Threads: the game thread, as the screen that owns it (trade_wpn_bar.h).

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class inventory_item;

class trade_exchange_bar : public trade_wpn_bar {
public:
    // Indices of the groups (and of the screen's goods bars).
    static constexpr u8 group_ammo = 0, group_fastdrop = 1, group_survival = 2, group_count = 3;
    static constexpr int key_escape = 1, key_mouse1 = 241, key_pad_a = 267, key_pad_b = 268;

    struct group_slot {
        // Loaded and saved; nothing reads it.
        u32 id = 0;
        ui_item icon;
        locale slot_caption;
    };

    // Which group an offered item belongs to: ammunition (its ammo type),
    // quick-throw (knife, grenade, sticky and flame grenade, claymore and
    // c4 slots), survival (medkit and filter slots), or group_count.
    static u8 group_of(const inventory_item& item);

    // The bar record, then "group_slots"; the bar has no parent, keeps the
    // trigger's selection and shows no description panel.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // One slot for each group the trigger has goods of.
    void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused) override;
    void update() override;
    void draw(u32 frame) override;
    void draw_wms(const engine_camera& camera) override;
    // Whether it took the key. With a goods bar open that bar's answer;
    // the back keys close this bar and answer false (the screen closes).
    bool r_on_key_press(int action, int key, int extra) override;
    void on_slot_changed() override;
    // Opens the selected group's goods bar when its slot is enabled; a
    // group without a bar on the screen opens nothing.
    void select_group();

    u_vector<group_slot> group_slots;
};
