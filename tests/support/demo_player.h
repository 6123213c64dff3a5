#pragma once
// The demo level's player with its own inventory, as the weapons' engine
// cases hand it their weapons: the demo level started ("map 000") when no
// level runs, its player's inventory made when it has none.
//
//   cplayer* player = nullptr;
//   inventory* items = nullptr;
//   ASSERT_TRUE(support::demo_player_with_inventory(player, items));

#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "objects/base/cplayer.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

// False when the level does not start or has no player with an inventory.
inline bool demo_player_with_inventory(cplayer*& player, inventory*& items)
{
    if (!level_running()) {
        console()->execute_deferred("map 000");
        if (!frames_until([] { return level_running() && g_level->frames > 6; }, 20000))
            return false;
    }
    uobject* body = g_level->player();
    player = body ? body->dcast_cplayer() : nullptr;
    if (!player)
        return false;
    if (inventory_owner* owner = body->dcast_inventory_owner())
        owner->create_inventory_player();
    items = player->player_inventory();
    return items != nullptr;
}

} // namespace support
