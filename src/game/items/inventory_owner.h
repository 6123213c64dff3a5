#pragma once
// inventory_owner: the part of a body that owns its inventory. It holds a
// plain inventory (inventory.h) from its construction; the player's body
// swaps it for its inventory_player when it takes control and back for a
// new plain one when it gives control up (inventory::pass_on): the
// plain inventory holds the state byte (the slot in the hands) and the
// active item id over the gap, so a body that gives control up and takes
// it again holds what it held.
//
// Its saved-game data is the inventory's, then the two spawn keys.
//
// Its level data is the inventory's: the entity id of the item in the
// hands ("active_item", 0xFFFF for none). The placement is read before the
// body takes control, so the plain inventory keeps it and the player's
// inventory, once made, puts that item back into the hands (also when the
// body takes control only after a load).
//
// Threads: the game thread (control changes, the body's frame and its
// persistence).

#include <memory>

#include "core/strings/str_shared.h"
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

    // Swaps the plain inventory for the player's (one already made
    // stays), and back.
    void create_inventory_player();
    void destroy_inventory_player();
    // The player's inventory; null while none is made.
    inventory* owned_inventory() const;
    // The inventory installed, plain or the player's.
    inventory& installed_inventory() const { return *m_inventory; }
    // The body's dynamic data is unloaded: the inventory's unload.
    void unload_inventory();

    // u16 "active_item"; an item named there goes into the hands once the
    // level runs (loaded_active), for a level's own record as for a save.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // A saved game's state was loaded: the hands are set from the loaded
    // active item once the level runs (the inventory's frame update).
    void loaded_active();
    // Saved games: the inventory's active data (the plain layout, or the
    // player's state), then stringz "_item_to_spawn" and u32
    // "_ammo_in_box_to_spawn", which the owner only keeps.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;
    const str_shared& item_to_spawn() const { return m_item_to_spawn; }
    u32 ammo_in_box_to_spawn() const { return m_ammo_in_box_to_spawn; }
    // The body's entity id.
    u16 object_id() const;
    // The body is a player character.
    bool is_player() const;
    // The body's frame: the inventory's update.
    void update_inventory_owner();

private:
    human& m_body;
    str_shared m_item_to_spawn;
    u32 m_ammo_in_box_to_spawn = 0;
    // Never null: plain, or the player's while m_player is set.
    std::unique_ptr<inventory> m_inventory;
    inventory_player* m_player = nullptr;
};
