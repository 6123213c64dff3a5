#pragma once
// player_item: the base of the items the player always carries (the bare
// arms among them): a hud item container with the operable item's state
// machine, bound to the carrying player; such an item has no world object
// of its own, so its class, placement and saved data come through the
// player's layers. The base keeps no data: each item reads and writes its
// own parts, through the container's layers (load_dynamic, unload_dynamic,
// update_state), which it does not hide.
//
// Saved state (load_active, save_active): the operable part's record
// ("_state", "_target_state", "_input_state"), then the container's.
//
// Threads: the game thread, with its player.

#include "game/items/operable_item.h"
#include "objects/base/chud_item.h"

class player_item : public chud_item_container, public operable_item {
public:
    explicit player_item(uobject* holder = nullptr) : operable_item(holder) {}

    void load_active(u_archive& in, u16 version)
    {
        operable_item::load_active(in, version);
        chud_item_container::load_active(in, version);
    }
    void save_active(u_archive& out) const
    {
        operable_item::save_active(out);
        chud_item_container::save_active(out);
    }
};
