#pragma once
// item_keepsakes: the dropped items an inventory remembers, a list per
// slot (a remote charge's placed charges). An item the holder lets go of
// joins its slot's list when its record keeps any ("keepsakes_count" above
// 0); at the limit the oldest of the slot is told on_keepsakes_max (it
// goes) and leaves the list first. Entries whose objects went are dropped
// whenever a list is processed or asked.
//
// Threads: the thread that updates the holder (the game frame), as every
// inventory operation.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class inventory_item;
class uobject;

class item_keepsakes {
public:
    static constexpr u32 slot_count = 23;
    static constexpr u32 every_slot = 255;
    using list = u_vector<gtl::weak_ptr<uobject>>;

    // The item let go of from `slot` (its slot while held): remembered when
    // its record keeps any.
    void process(inventory_item& item, u32 slot);
    // The live keepsakes of the slot; null when it has none.
    const list* find(u32 slot) const;
    // every_slot: each keepsake is told on_keepsakes_max and every list
    // emptied; another slot: its first keepsake is forgotten (the item
    // itself stays).
    void destroy(u32 slot);
    // The holder's dynamic data is unloaded: as destroy(every_slot).
    void unload() { destroy(every_slot); }

private:
    void drop_dead(u32 slot) const;
    // Mutable: asking drops entries whose objects went.
    mutable list m_lists[slot_count];
};
