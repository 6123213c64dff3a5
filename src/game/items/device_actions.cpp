/*
 * Turns inventory action codes into devices and switches them. One table ties each action to its
 * slot; the lookups and the restore after a load read it, so a new row reaches them all.
 */
#include "game/items/device_actions.h"

#include "game/items/device.h"
#include "game/items/inventory.h"

namespace device_actions {

namespace {

struct action_slot {
    u32 action;
    u32 slot;
};

constexpr action_slot slots[] = {
    {map, eslot::map},       {gasmask, eslot::gasmask}, {nightvision, eslot::nightvision},
    {medkit, eslot::medkit}, {filter, eslot::filter},   {charger, eslot::charger},
};

device* device_in(const inventory& items, u32 slot)
{
    inventory_item* item = items.get_item(slot, 0);
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_device() : nullptr;
}

} // namespace

u32 slot_of(u32 action)
{
    for (const action_slot& row : slots)
        if (row.action == action)
            return row.slot;
    return eslot::none;
}

device* device_of(const inventory& items, u32 action)
{
    const u32 slot = slot_of(action);
    return slot == eslot::none ? nullptr : device_in(items, slot);
}

// A press and a release give the same answer: false for an unknown action, an empty slot or an
// item that is no device. A release, with bit 0 clear, leaves the device as it is.
bool apply(const inventory& items, u32 action, u32 flags)
{
    if (slot_of(action) == eslot::none)
        return false;
    device* item = device_of(items, action);
    if (!item || (flags & 1u) == 0)
        return item != nullptr;
    // The state is read at the press, so one call makes at most one switch; no_hud_idle counts as
    // worn.
    if (item->deactivated_state())
        (void)item->activate();
    else if (item->activated_state() || item->no_hud_idle())
        item->deactivate();
    return true;
}

void restore_worn(const inventory& items)
{
    for (const action_slot& row : slots)
        if (device* item = device_in(items, row.slot); item && item->activated_item() && !item->activated_state())
            item->activate_on_load();
}

} // namespace device_actions
