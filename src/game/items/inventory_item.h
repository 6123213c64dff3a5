#pragma once
// inventory_item: the inventory side of an item object
// (uobject::dcast_inventory_item), as the entity carrying the item sees it:
// whether the item may be taken and how many units it holds. Taking,
// captions and network use go through the item's world-object operations.
// The inventory subsystem fills the rest in.

#include "core/types.h"

class inventory_item {
public:
    virtual ~inventory_item() = default;
    // Bit 6 of the item's "flags0" spawn byte.
    virtual bool can_take() const = 0;
    virtual u32 units() const = 0;
    // Resets the carried state (in the hands, in use) before the item's
    // active data is saved with a player moving to the next level.
    virtual void nl_reset() {}
};
