#pragma once
// inventory_item_object: the world-object form of an inventory item, a
// gameplay entity with the item's inventory side (inventory_item,
// iinventory_item). Weapons and attachments are built over it.
//
// Persistence: its static parameters put the inventory part (the slot
// record, the holder locator, the body's run and sprint times, the take and
// replace prompts, the item flags and the holder's attach points) before
// the entity's; its level data adds "flags0" after the entity's, its saved-game
// data "flags_active".
//
// Threads: the thread that updates the item (centity.h).

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/game/inventory_item.h"

class inventory_item_object : public centity, public inventory_item, public iinventory_item {
public:
    // Bits of flags0.
    static constexpr u8 take_flag = 1u << 1;
    static constexpr u8 ammo_flag = 1u << 2;
    static constexpr u8 can_take_flag = 1u << 6;
    // Bits of flags_active.
    static constexpr u32 take_request = 1u << 0;
    static constexpr u32 aiming_flag = 1u << 1;
    // The held mark: the item hangs on another object (its parent), which
    // the player's pickup offers in its place.
    static constexpr u32 held_flag = 1u << 2;
    // The longest run-to-sprint and sprint-to-run times kept.
    static constexpr u32 max_transition_time = 10000;
    static constexpr u32 no_slot = 22;

    // Tells the inventory of `holder` (a human's: only the player carries
    // one) of a step of the item's state machine (inventory::on_fsm_step);
    // nothing for another holder or none.
    static void inventory_step(uobject* holder, u32 step);
    // The carried items of a human holder (only the player carries any so
    // far); null for any other holder or none.
    static ::inventory* holder_inventory(const uobject* holder);

    struct static_params : centity::static_params {
        // The slot record: "slot", "priority".
        u32 slot = no_slot;
        u8 priority = 0;
        // The locator at which the item hangs on its holder.
        str_shared attach_hud_loc;
        u32 sprint2run_time = 0;
        u32 run2sprint_time = 0;
        // The pickup prompt when the item goes into a free slot, and when
        // it replaces a carried one (string-table keys).
        str_shared using_action;
        str_shared using_action_replace;
        // "flags": bit draw_inactive_flag draws the item on its holder
        // while another one is active.
        static constexpr u32 draw_inactive_flag = 0x20;
        u32 flags = 0;
        // The holder's attach points of the item while active and while
        // carried.
        str_shared active_holder_attp;
        str_shared holder_attp;
        // How many dropped items of the slot the holder remembers.
        u32 keepsakes_count = 0;

        // The inventory part, then the entity's.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& item_params() const { return *static_cast<const static_params*>(params); }

    // ---- inventory_item ----
    using inventory_item::item_object;
    uobject* item_object() override { return this; }
    inventory_item_object* dcast_inventory_item_object() override { return this; }
    u32 item_slot() const override { return slot; }
    void item_slot(u32 to) override { slot = to; }
    u32 static_slot() const override { return params ? item_params().slot : no_slot; }
    bool can_take() const override { return (flags0 & can_take_flag) != 0; }
    using inventory_item::units;
    u32 units() const override { return 0; }
    // The loot factor of the player's difficulty ("loot"); false without a
    // player.
    virtual bool get_loot(const cplayer* player, float& factor) const;
    // Items of one kind: the same class record.
    bool is_equal_item(const uobject& item) const { return params == item.params; }

    // A loose item (no holder) that may be taken is offered to a player;
    // otherwise the entity's rule (its use triggers and children).
    bool can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved,
                      u32 taken) const override;
    // With the take flag and room in the player's inventory the item goes
    // to the player first; then the entity's use.
    void use_begin(const object_ref& user) override;
    // Asked by the taker's inventory as the item comes in: true when the
    // item gave its units to one the taker holds already (and may go).
    virtual bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
    {
        (void)taker, (void)a, (void)b, (void)info, (void)quiet;
        return false;
    }

    // The record's "keepsakes_count"; pushed out of its holder's keepsakes,
    // the item goes (through the entity registry).
    u32 keepsakes_count() const override { return params ? item_params().keepsakes_count : 0; }
    void on_keepsakes_max() override;

    // ---- overrides ----
    inventory_item* dcast_inventory_item() override { return this; }
    // The interface draws the item's world model (the weapon widget's
    // slots).
    urender::model* get_ui_entity_model() const override { return model.get(); }
    // Items of one kind (one class and static-data key) share their
    // interface type; its icon is the game's.
    u32 ui_type() const override;
    const ui_item* get_icon() const override;
    iinventory_item* dcast_iinventory_item() override { return this; }
    u32 inventory_slot() const override { return slot; }
    void on_load_static_data() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    u32 slot = no_slot;
    u8 activated = 0;
    u8 flags0 = 0;
    u32 flags_active = 0;
    // Set when the item was taken by merging into an item the taker
    // carries already.
    bool taken_mark = false;

    // ---- the held mark (flags_active, saved with the item) ----
    bool held_marked() const { return (flags_active & held_flag) != 0; }
    void held_mark(bool on) { flags_active = on ? flags_active | held_flag : flags_active & ~held_flag; }
};
