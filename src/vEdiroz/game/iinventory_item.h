#pragma once
// iinventory_item: the inventory side of an item object
// (uobject::dcast_iinventory_item). Only what the object model's render
// commits and the player's use ask is here; the inventory subsystem
// fills it in.

#include "core/types.h"

class iinventory_item {
public:
    virtual ~iinventory_item() = default;
    // The item is drawn through its holder while it is not the active one.
    virtual bool draw_inactive() const { return false; }
    // The inventory slot the item goes to (22: none).
    virtual u32 inventory_slot() const { return 22; }
};
