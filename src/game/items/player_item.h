#pragma once
// player_item: the base of the items the player always carries (the bare
// arms among them): a hud item container with the operable item's state
// machine, bound to the carrying player; such an item has no world object
// of its own, so its class, placement and saved data come through the
// player's layers. The holder (player_items) walks its items in one list
// through these layers; the base's own are the container's, and an item
// replaces those it has more to do in.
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

    // The item's section in the player's level data, unique among the
    // player's items, and its caption (none for the carried items).
    virtual const char* section_name() const = 0;
    virtual const char* section_caption() const { return nullptr; }
    // Per frame, from the holder: the view model shown while `holder` sees
    // through the hud, else given back.
    virtual void update(uobject* holder) { update_state(holder); }
    // The player's level data, read from the item's section.
    virtual void load_dynamic(u_archive& in, u16 version) { chud_item_container::load_dynamic(in, version); }
    virtual void save_dynamic(u_archive& out) const { chud_item_container::save_dynamic(out); }
    // The level ends: the container is deactivated and its view model goes.
    virtual void unload_dynamic()
    {
        deactivate();
        chud_item_container::unload_dynamic();
    }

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
