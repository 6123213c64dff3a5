#pragma once
// What the player inventory's files share: the play mode, the pad, the
// HUD's disabled counter and the item's weapon side. Only for
// src/game/items/inventory_player*.cpp and inventory/state_application.cpp.

#include "core/types.h"
#include "game/items/battery/charger.h"
#include "game/weapons/weapon.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"

namespace inventory_player_local {

inline bool single_play() { return engine.network_mode == 0; }

// The pad's rules (the charger stop, the transient charger) hold in
// gamepad mode.
inline bool gamepad_mode() { return g_input && g_input->gamepad_mode(); }

inline u32 static_key(const uobject& object) { return object.params ? object.params->info.static_id : 0xFFFFFFFF; }

inline weapon* as_weapon(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_weapon() : nullptr;
}

} // namespace inventory_player_local
