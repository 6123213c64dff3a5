#pragma once
// inventory: the items an entity carries, as the game's hints ask about
// them. The inventory subsystem fills the rest in.

#include "core/types.h"

class inventory_item;

class inventory {
public:
    virtual ~inventory() = default;
    // The first carried item with the static-data key, or null.
    virtual inventory_item* get_item_sdata_key(int key, int unused) const
    {
        (void)key, (void)unused;
        return nullptr;
    }
    // How many of the item are carried.
    virtual u32 how_much(const inventory_item* item, int units, int a, int b, u32 c,
                         const inventory_item* other = nullptr) const
    {
        (void)item, (void)units, (void)a, (void)b, (void)c, (void)other;
        return 0;
    }
};
