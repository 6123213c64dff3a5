#pragma once
// inventory_owner: the part of every human (NPCs and the player's body)
// that owns its inventory. It holds a plain inventory (inventory.h) from
// its construction; the player's body swaps it for its inventory_player
// when it takes control and back for a new plain one when it gives control
// up (inventory::pass_on): the plain inventory holds the state byte (the
// slot in the hands), the fast slot and the active item id over the gap,
// so a body that gives control up and takes it again holds what it held.
// An inventory tells its holder through the owner's notifications; the
// human's part (game/npc/npc_items/human_inventory_owner.h) answers them
// for the player's body, the base with nothing.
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
    // Makes the plain inventory (state byte 22, no keepsakes, no active
    // item), owned by this part. `holder` may be null (a bare owner).
    explicit inventory_owner(human* holder);
    inventory_owner(const inventory_owner&) = delete;
    inventory_owner& operator=(const inventory_owner&) = delete;

    // ---- the owner's operations, in their table's order ----
    // Deletes whichever inventory is installed.
    virtual ~inventory_owner();
    // The holder's static data are attached: the inventory's owner is this
    // part.
    virtual void on_load_static_data();
    // The body's dynamic data is unloaded: the inventory's unload (its
    // keepsakes go), then its owner set again.
    virtual void unload_dynamic();
    // u16 "active_item"; an item named there goes into the hands once the
    // level runs (loaded_active), for a level's own record as for a save.
    virtual void load_dynamic(u_archive& in);
    virtual void save_dynamic(u_archive& out) const;
    // Saved games: the inventory's active data (the plain layout, or the
    // player's state), then stringz "_item_to_spawn" (the reader cuts a
    // string longer than its limit) and u32 "_ammo_in_box_to_spawn", which
    // the owner only keeps.
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out) const;
    // The body's frame: the inventory's update.
    virtual void update_inventory_owner();
    // What the inventory tells its holder. The base answers true, nothing,
    // false and true as below; the human's part answers for the player.
    virtual bool can_put_in_slot(inventory_item* item, u32 slot)
    {
        (void)item, (void)slot;
        return true;
    }
    virtual void show_weapon() {}
    // An item was taken into `slot` (weapon-taking and readiness notices).
    virtual void notify_weapon_taking(u32 slot) { (void)slot; }
    // The inventory became busy (not 0) or free.
    virtual void notify_busy(int busy) { (void)busy; }
    virtual bool is_hud_disabled() const { return false; }
    virtual bool need_inventory_update() const { return true; }
    // An item was taken into the owner's inventory (not one absorbed by an
    // item held already).
    virtual void on_item_take(inventory_item* item, bool a, bool b, bool by_slot)
    {
        (void)item, (void)a, (void)b, (void)by_slot;
    }
    virtual void on_item_slot(inventory_item* item, u8 slot) { (void)item, (void)slot; }
    virtual void on_item_drop_update() {}
    // The hands changed from `old_slot` to `new_slot` (22 none); either
    // item may be null.
    virtual void on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item, inventory_item* new_item)
    {
        (void)old_slot, (void)new_slot, (void)old_item, (void)new_item;
    }
    // A hand item finished showing.
    virtual void on_item_activate() {}

    // ---- the inventory swap ----
    // Swaps the plain inventory for the player's (one already made
    // stays), and back. Without a holder there is no player's inventory.
    void create_inventory_player();
    void destroy_inventory_player();
    // The player's inventory; null while none is made.
    inventory* owned_inventory() const;
    // The inventory installed, plain or the player's.
    inventory& installed_inventory() const { return *m_inventory; }

    // A saved game's state was loaded: the hands are set from the loaded
    // active item once the level runs (the inventory's frame update).
    void loaded_active();
    const str_shared& item_to_spawn() const { return m_item_to_spawn; }
    u32 ammo_in_box_to_spawn() const { return m_ammo_in_box_to_spawn; }
    human* holder() const { return m_holder; }
    // The holder's entity id (0xFFFF without a holder).
    u16 object_id() const;
    // The holder is a player character; false without a holder.
    bool is_player() const;

private:
    human* m_holder;
    str_shared m_item_to_spawn;
    u32 m_ammo_in_box_to_spawn = 0;
    // Never null: plain, or the player's while m_player is set.
    std::unique_ptr<inventory> m_inventory;
    inventory_player* m_player = nullptr;
};
