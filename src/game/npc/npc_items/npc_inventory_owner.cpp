/*
 * Narrows the active inventory item to its object, then to a weapon; empty hands or another item
 * give null.
 */
#include "game/npc/npc_items/npc_inventory_owner.h"

#include "game/items/inventory.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"

weapon* npc_inventory_owner::active_weapon() const
{
    inventory_item* held = installed_inventory().active_item(1, 0, 0);
    uobject* object = held ? held->item_object() : nullptr;
    return object ? object->dcast_weapon() : nullptr;
}
