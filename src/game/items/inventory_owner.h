#pragma once
// inventory_owner: the part of a body that owns its inventory. The player's
// body makes its inventory_player when it takes control and destroys it
// when it gives control up; the state byte of the inventory (the slot in
// the hands) is kept over the gap, so a body that gives control up and
// takes it again holds what it held.
//
// Threads: the game thread (control changes and the body's frame).

#include <memory>

#include "core/types.h"

class human;
class inventory;
class inventory_player;

class inventory_owner {
public:
    explicit inventory_owner(human& body);
    virtual ~inventory_owner();
    inventory_owner(const inventory_owner&) = delete;
    inventory_owner& operator=(const inventory_owner&) = delete;

    // Makes the player's inventory; one already made stays.
    void create_inventory_player();
    void destroy_inventory_player();
    // The player's inventory; null while none is made.
    inventory* owned_inventory() const;
    // The body's dynamic data is unloaded: the inventory's unload.
    void unload_inventory();

private:
    human& m_body;
    std::unique_ptr<inventory_player> m_inventory;
    u8 m_kept_state;
};
