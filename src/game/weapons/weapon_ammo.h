#pragma once
// weapon_ammo: a box of cartridges of one kind, lying in the level or
// carried. The class registry makes it under "AMMO"; its record holds the
// cartridge block (ccartridge.h), price, box size and weight.
//
// A box merges into the box of the same static-data key that the taker
// carries (before_item_take), is counted, sorted and spent, can serve as
// money (cartridge flag bit 5), and scales its count by the difficulty's
// loot factors when it is used. The level counts the cartridges of types 0
// to 5 lying in it (igame_level::ammo_counters).
//
// Counts are kept within [0, box_size] wherever they move from one box to
// another: a count above box_size (level data allow 65,534) moves nothing
// into the box rather than taking cartridges out of it.
//
// Threads: the thread that updates the box (centity.h).

#include "core/types.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/throwables/ccartridge.h"

class heap;
class human;

class weapon_ammo : public inventory_item_object {
public:
    struct static_params : inventory_item_object::static_params {
        ccartridge cartridge;
        u32 cost = 0;
        u32 cost_sell = 0;
        // "box_size" is stored as an s32; its low 16 bits are kept.
        u16 box_size = 0;
        u16 weight = 0;
        u16 magazine = 0;
        u16 magazine_sell = 0;
        // Scaled by the difficulty's "loot" rather than "loot_money".
        bool balanced = false;

        // The item's part, the cartridge, then "box_size", "balanced",
        // "cost", "magazine", "cost_sell", "magazine_sell", "weight".
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    static constexpr u16 unset16 = 0xFFFF;

    const static_params& ammo_params() const { return *static_cast<const static_params*>(params); }
    const ccartridge& cartridge() const { return ammo_params().cartridge; }

    // ---- the count ----
    s32 box_curr() const { return box_count; }
    // Sets the count; a gold box carried by the level's player tells it.
    void box_curr(s32 count);
    u32 units() const override { return u32(box_count); }
    void units(u32 count) override { box_curr(s32(count)); }
    u32 ammo_type() const override { return cartridge().type; }
    bool is_money() const override { return cartridge().is_money(); }
    u32 money_count() const override { return is_money() ? u32(box_curr()) : 0; }
    u32 cost() const { return ammo_params().cost; }
    u16 magazine() const { return ammo_params().magazine; }
    u16 magazine_sell() const { return ammo_params().magazine_sell; }
    bool is_boxable() const { return true; }
    bool may_be_destroyed() const override { return box_curr() == 0; }
    void clear() { box_count = 0; }
    // Never below 0.
    void throw_away(s32 count);
    u32 user_amount(int flag) const { return (void)flag, 0; }
    bool allow_reload_use(const cplayer*) const override { return true; }

    // ---- moving cartridges ----
    // 0 unless `item` is ammunition of the same key; then -1 when it holds
    // fewer than this box, else 1.
    s32 sort(inventory_item* item) const;
    // Fills this box from `item` (ammunition of the same key) up to
    // box_size; false for anything else.
    bool merge(inventory_item* item);
    // Adds what fits of `amount` and lowers it by that; the added count.
    s32 recharge_ammo(s32& amount);
    // A money box pays a positive `amount` (lowered by what it paid) or
    // takes an income of -amount (left at what did not fit, negative).
    void money_spend(s32& amount) override;
    // The difficulty's factor for this kind: "loot" for a balanced kind,
    // else "loot_money"; false without a player.
    bool get_loot(const cplayer* player, float& factor) const override;
    // The count scaled by the loot factor, never below 1; false without a
    // factor.
    bool calc_ammo(const cplayer* player, s32& count) const;
    // Scales the count (when there is a factor), then the entity's use.
    void use_begin(const object_ref& user) override;

    // ---- taking ----
    // Merges into the box of the same key that the taker carries: moves
    // what fits (at most info.amount) and keeps the rest; marked taken once
    // empty. False when the taker carries none (the box is taken whole,
    // with at most info.amount cartridges).
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    void on_item_take(int flag) override;
    bool can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const override;

    // ---- persistence ----
    // "box_min", "box_max", "box_value" (u16 each) after the item's; the
    // count is "box_value", or box_min when that is 0xFFFF (0 when both
    // are). The level counts the box.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // "_box_curr" (u16; 0xFFFF is unset, -1) after the item's.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- children ----
    // Taken by anything but a player: the level no longer counts it.
    void on_after_child(const object_ref& parent, const parent_context& context) override;
    // Released when no longer useful: destroyed.
    void on_before_independent(const object_ref& parent, const parent_context& context) override;

    weapon_ammo* dcast_weapon_ammo() override { return this; }

    // The level's counter of this box's type; null for types above 5 or
    // without a level.
    s32* level_counter() const;

    u16 box_min = 0;
    u16 box_max = 0;
    // -1: unset.
    s32 box_count = -1;

    // What fits below box_size: never below 0.
    s32 room() const;
    // A bundle of loot's ammunition child the owner's weapons fire: the
    // bundle gives the owner's box what fits (heap::heap_ammo).
    void process_ammo_heap(heap* bundle, human* owner);

private:
    static weapon_ammo* same_kind(const weapon_ammo& self, inventory_item* item);
};
