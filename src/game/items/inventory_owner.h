#pragma once
// inventory_owner: the part of a body that owns its inventory. The player's
// body makes its inventory_player when it takes control and destroys it
// when it gives control up; the state byte of the inventory (the slot in
// the hands) is kept over the gap, so a body that gives control up and
// takes it again holds what it held.
//
// Its level data is the entity id of the item in the hands ("active_item",
// 0xFFFF for none), kept here while no player inventory exists (the
// placement is read before the body takes control) and handed to the
// inventory, which puts that item back into the hands after a load (also
// when the body takes control only after the load).
//
// Threads: the game thread (control changes and the body's frame).

#include <memory>

#include "core/types.h"

class human;
class inventory;
class inventory_item;
class inventory_player;
class u_archive;

class inventory_owner {
public:
    explicit inventory_owner(human& body);
    virtual ~inventory_owner();
    inventory_owner(const inventory_owner&) = delete;
    inventory_owner& operator=(const inventory_owner&) = delete;

    // An item was taken into the owner's inventory (not one absorbed by an
    // item held already). Nothing here; the body's kinds answer.
    virtual void on_item_take(inventory_item* item, bool a, bool b, bool by_slot)
    {
        (void)item, (void)a, (void)b, (void)by_slot;
    }

    // Makes the player's inventory; one already made stays.
    void create_inventory_player();
    void destroy_inventory_player();
    // The player's inventory; null while none is made.
    inventory* owned_inventory() const;
    // The body's dynamic data is unloaded: the inventory's unload.
    void unload_inventory();

    // u16 "active_item"; an item named there goes into the hands once the
    // level runs (loaded_active), for a level's own record as for a save.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // A saved game's state was loaded: the hands are set from the loaded
    // active item once the level runs (the inventory's frame update).
    void loaded_active();
    // The body's frame: the inventory's update.
    void update_inventory_owner();

private:
    human& m_body;
    std::unique_ptr<inventory_player> m_inventory;
    u8 m_kept_state;
    u16 m_kept_active_item;
    // A load's hands are still to be set when the inventory is made.
    bool m_kept_after_load = false;
};
