#pragma once
// inventory: the items an entity carries, as the game's hints and the
// player carry-over ask about them. The inventory subsystem fills the rest
// in; until then an inventory holds nothing and takes nothing.
//
// Threads: the game thread, or the level set-up on the secondary thread.

#include "core/containers/u_vector.h"
#include "core/math/matrix4.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/inventory_item.h"

class uobject;
class weapon;

// What a take into an inventory asks for: at most `count` units of the
// item.
struct take_info {
    u32 count = 0xFFFFFFFF;
};

class inventory {
public:
    virtual ~inventory() = default;
    // The first carried item with the static-data key, or null.
    virtual inventory_item* get_item_sdata_key(int key, int unused) const
    {
        (void)key, (void)unused;
        return nullptr;
    }
    // The item in the slot, or null.
    virtual inventory_item* get_item(u32 slot, int flag) const
    {
        (void)slot, (void)flag;
        return nullptr;
    }
    // An input action (id and the press, release and repeat flags) for the
    // carried items; true when one took it.
    virtual bool action(u32 id, u32 flags)
    {
        (void)id, (void)flags;
        return false;
    }
    // Another carried item of the same kind as `item` (not `item`), or null.
    virtual inventory_item* same(const inventory_item* item) const
    {
        (void)item;
        return nullptr;
    }
    // Busy with the gas mask (worn or being put on).
    virtual bool is_gasmask() const { return false; }
    // The weapon in the hands, or null.
    virtual weapon* active_weapon(int flag) const
    {
        (void)flag;
        return nullptr;
    }
    // How many of the item are carried.
    virtual u32 how_much(const inventory_item* item, int units, int a, int b, u32 c,
                         const inventory_item* other = nullptr) const
    {
        (void)item, (void)units, (void)a, (void)b, (void)c, (void)other;
        return 0;
    }
    // Appends the items attached to the owner.
    virtual void attach_list(u_vector<gtl::weak_ptr<uobject>>& out) const { (void)out; }
    // Takes the owner's carried items from `list` (objects of every kind:
    // the items are those with an inventory side) and destroys the items it
    // held that the list no longer names.
    virtual void set_attach_list(const u_vector<gtl::weak_ptr<uobject>>& list) { (void)list; }
    // The hud steps of the item in `slot` that the time tags of a weapon's
    // view-model motions call.
    virtual void prepare_hud(u32 slot) { (void)slot; }
    virtual void prepare_hud_drop(u32 slot) { (void)slot; }
    virtual void action_hud_drop(u32 slot) { (void)slot; }
    virtual void action_hud_deactivate(u32 slot) { (void)slot; }
    virtual void action_special_on(u32 slot) { (void)slot; }
    virtual void action_special_off(u32 slot) { (void)slot; }

    // The units carried of the static-data key: the first such item's.
    virtual u32 units_count(int key, int flag) const
    {
        const inventory_item* item = get_item_sdata_key(key, flag);
        return item ? item->units() : 0;
    }
    // Busy with a transient action (an item being switched in or out): a
    // launcher loads nothing meanwhile.
    virtual bool transient_action() const { return false; }

    // ---- what a weapon's use asks ----
    // Busy switching or using items (the two flags choose what counts).
    virtual bool busy(int a, int b) const
    {
        (void)a, (void)b;
        return false;
    }
    // The slot whose weapon a taken weapon replaces.
    virtual u32 replace_slot(int flag) const
    {
        (void)flag;
        return 255;
    }
    // Where a weapon being taken was: its parent, the point it hung at and
    // its transform.
    virtual void taken_weapon_data(const gtl::weak_ptr<uobject>& parent, const str_shared& bone,
                                   const _matrix& transform)
    {
        (void)parent, (void)bone, (void)transform;
    }
    // Starts taking the item into the inventory.
    virtual void take_task(inventory_item* item) { (void)item; }
    // An item's busy flag changed.
    virtual void notify_busy(bool busy) { (void)busy; }
    // The keepsakes kept for a slot (a remote charge's detonator); null for
    // none.
    virtual const u_vector<gtl::weak_ptr<uobject>>* find_keepsakes(u32 slot) const
    {
        (void)slot;
        return nullptr;
    }
    virtual void destroy_keepsakes(u32 slot) { (void)slot; }
};
