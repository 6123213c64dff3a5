#pragma once
// npc_inventory_owner: the inventory-owner part of a human NPC's body (the
// player's body is an inventory owner of its own). It keeps the plain
// inventory (game/items/inventory.h), which takes the items that become
// the body's children, puts a weapon-slot item into the hands as it is
// taken and keeps the level's "active_item". So an NPC placed with its
// rifle as a child holds and fires it (the brains reach it through the
// body's active_child).
//
// Threads: the game thread (the body's frame, its children and its
// persistence); the brain's update reads the item in the hands on the
// thread that owns the body at the time.

#include "game/items/inventory_owner.h"

class weapon;

class npc_inventory_owner final : public inventory_owner {
public:
    explicit npc_inventory_owner(human& body) : inventory_owner(body) {}
    // The weapon in the hands, or null.
    weapon* active_weapon() const;
};
