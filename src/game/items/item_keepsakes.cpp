/*
 * Remembers, for each inventory slot, the items its holder let go of, through weak pointers that
 * do not keep the objects alive. Adding and asking first clear a slot's expired entries; adding
 * then makes room under the item's own limit, and destroying forgets one entry or tells and
 * empties every list.
 */
#include "game/items/item_keepsakes.h"

#include <utility>

#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"

void item_keepsakes::drop_dead(u32 slot) const
{
    list& kept = m_lists[slot];
    // Backwards, so an erase shifts only entries already checked; an empty list ends the loop
    // before the unsigned index is used.
    for (u32 i = kept.size(); i-- > 0;)
        if (!kept[i].get())
            kept.erase(i);
}

void item_keepsakes::process(inventory_item& item, u32 slot)
{
    const u32 limit = item.keepsakes_count();
    uobject* object = item.item_object();
    if (limit == 0 || !object || slot >= slot_count)
        return;
    drop_dead(slot);
    list& kept = m_lists[slot];
    if (kept.size() >= limit) {
        // The oldest goes; the last entry takes its place.
        gtl::weak_ptr<uobject> oldest = kept[0];
        // Out of the list before it is told, as its reaction may reach this list; the copy above
        // outlives the entry.
        kept.erase_fast(0);
        if (uobject* gone = oldest.get())
            if (inventory_item* pushed_out = gone->dcast_inventory_item())
                pushed_out->on_keepsakes_max();
    }
    if (!kept.push_back(gtl::weak_ptr<uobject>(object)))
        rlog("! inventory: no room to remember a keepsake of slot %u", slot);
}

const item_keepsakes::list* item_keepsakes::find(u32 slot) const
{
    if (slot >= slot_count)
        return nullptr;
    drop_dead(slot);
    return m_lists[slot].empty() ? nullptr : &m_lists[slot];
}

void item_keepsakes::destroy(u32 slot)
{
    if (slot != every_slot) {
        if (slot < slot_count && !m_lists[slot].empty())
            m_lists[slot].erase(0u);
        return;
    }
    for (list& kept : m_lists) {
        // Told after the list is emptied: an item that goes may touch it.
        list told;
        std::swap(told, kept);
        // The entries are weak: an item destroyed by an earlier call in this loop reads as null
        // and is skipped.
        for (const gtl::weak_ptr<uobject>& entry : told)
            if (uobject* object = entry.get())
                if (inventory_item* item = object->dcast_inventory_item())
                    item->on_keepsakes_max();
    }
}
