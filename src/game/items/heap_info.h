#pragma once
// heap_info: what an inventory can take from a bundle of loot (heap.h):
// for each kind (loot_info's order) the bundle's template child of that
// kind and the count the inventory takes. Filled by inventory::can_heap.
//
// Threads: the game thread.

#include "core/memory/intrusive_ptr.h"
#include "network/net_loot.h"

class uobject;

struct heap_info {
    gtl::weak_ptr<uobject> items[loot_info::count];
    u32 counts[loot_info::count] = {};

    loot_info loot() const
    {
        loot_info out;
        for (u32 kind = 0; kind < loot_info::count; ++kind)
            out.counts[kind] = counts[kind];
        return out;
    }
};
