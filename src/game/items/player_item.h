#pragma once
// player_item: the base of the items the player always carries (the bare
// arms among them): a hud item container with the operable item's state
// machine, bound to the carrying player; such an item has no world object
// of its own, so its class, placement and saved data come through the
// player's layers. The base keeps no data: each item reads and writes its
// own parts, through the container's layers (load_dynamic, load_active
// and save_active, unload_dynamic, update_state), which it does not hide.
//
// Threads: the game thread, with its player.

#include "game/items/operable_item.h"
#include "objects/base/chud_item.h"

class player_item : public chud_item_container, public operable_item {
public:
    explicit player_item(uobject* holder = nullptr) : operable_item(holder) {}

    // The container's saved state, as before the operable part had one of
    // its own (the carried items' own format adds that part).
    using chud_item_container::load_active;
    using chud_item_container::save_active;
};
