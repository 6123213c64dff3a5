#pragma once
// player_item: the base of the items the player always carries (the bare
// arms among them): a hud item container with the operable item's state
// machine, bound to the carrying player; such an item has no world object
// of its own, so its class, placement and saved data come through the
// player's layers. The base keeps no data: each item reads and writes its
// own parts.
//
// Threads: the game thread, with its player.

#include "core/types.h"
#include "game/items/operable_item.h"
#include "objects/base/chud_item.h"

class u_archive;

class player_item : public chud_item_container, public operable_item {
public:
    explicit player_item(uobject* holder = nullptr) : operable_item(holder) {}

    // The item's class data was read.
    virtual void on_load_static_data() {}
    // Level placement and saves (dynamic layer), and the save game's
    // running state (active layer).
    virtual void load_dynamic(u_archive& in) { (void)in; }
    virtual void save_dynamic(u_archive& out) const { (void)out; }
    virtual void unload_dynamic() {}
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) const { (void)out; }
    // Once a frame with the player's update (the container's own step,
    // with the holder, stays beside it).
    virtual void update_state(u32 delta_ms) { (void)delta_ms; }
    using chud_item_container::update_state;
};
