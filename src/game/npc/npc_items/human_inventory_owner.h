#pragma once
// human_inventory_owner: the inventory-owner part of every human's body,
// the player's as an NPC's (game/items/inventory_owner.h). An NPC's plain
// inventory takes the items that become the body's children, puts a
// weapon-slot item into the hands as it is taken and keeps the level's
// "active_item", so an NPC placed with its rifle as a child holds and
// fires it (the brains reach it through the body's active_child). The
// player's body swaps it for the player's inventory while it has control.
//
// The owner's notifications are answered for the player's body by the
// player (cplayer): the busy and weapon-taking notices for its listeners,
// the ammunition readiness after a hand item showed, the slot change, the
// HUD's weapon display and its disable counter, whether a copy's
// inventory updates. For an NPC they are the owner's own (nothing).
//
// Threads: the game thread (the body's frame, its children and its
// persistence); the brain's update reads the item in the hands on the
// thread that owns the body at the time.

#include "game/items/inventory_owner.h"

class cplayer;

class human_inventory_owner final : public inventory_owner {
public:
    explicit human_inventory_owner(human& body) : inventory_owner(&body) {}

    void show_weapon() override;
    void notify_weapon_taking(u32 slot) override;
    void notify_busy(int busy) override;
    bool is_hud_disabled() const override;
    bool need_inventory_update() const override;
    void on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item, inventory_item* new_item) override;
    void on_item_activate() override;

private:
    // The holder as the player's body, or null for an NPC.
    cplayer* player() const;
};
