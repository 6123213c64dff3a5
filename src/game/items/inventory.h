#pragma once
// inventory: the items an entity carries, as the game's hints, the
// weapons and the player carry-over ask about them. This base holds
// nothing and takes nothing; the player's inventory (inventory_player.h)
// answers for the items the player carries.
//
// Threads: the game thread, or the level set-up on the secondary thread.

#include "core/containers/u_vector.h"
#include "core/math/matrix4.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class heap;
class inventory_item;
class uobject;
struct heap_info;
class weapon;

// What a take into an inventory asks for: at most `count` units of the
// item.
struct take_info {
    u32 count = 0xFFFFFFFF;
};

// Inventory slots (eslot_id). Slots 1, 2 and 16 hold weapons; 255 is no
// slot as an argument (every slot, or the item's own).
namespace eslot {
inline constexpr u32 knife = 0;
inline constexpr u32 secondary = 1;
inline constexpr u32 primary_1 = 2;
inline constexpr u32 grenade = 3;
inline constexpr u32 gasmask = 4;
inline constexpr u32 nightvision = 5;
inline constexpr u32 map = 6;
inline constexpr u32 medkit = 7;
inline constexpr u32 filter = 8;
inline constexpr u32 grenade_sticky = 9;
inline constexpr u32 launcher_time = 10;
inline constexpr u32 macheta = 11;
inline constexpr u32 charger = 12;
inline constexpr u32 grenade_flame = 13;
inline constexpr u32 claymore = 14;
inline constexpr u32 heap = 15;
inline constexpr u32 primary_2 = 16;
inline constexpr u32 arrow = 17;
inline constexpr u32 c4 = 18;
inline constexpr u32 lighter = 19;
inline constexpr u32 shield = 21;
inline constexpr u32 no_slot = 22;
inline constexpr u32 none = 255;
inline constexpr bool is_weapon(u32 slot) { return slot == secondary || slot == primary_1 || slot == primary_2; }
} // namespace eslot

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
    // Busy with night vision (worn or being put on).
    virtual bool is_nightvision() const { return false; }
    // Civil mode: the weapons are hidden (on 1) or restored (on 0) for a
    // reason bit (a ladder's is 32).
    virtual void civil_mode(int on, u32 reason) { (void)on, (void)reason; }
    // The gas mask may be put on now.
    virtual bool can_use_gasmask(int a, int b) const
    {
        (void)a, (void)b;
        return false;
    }
    // The item in the hands (with `weapons_only`, only an item of a slot
    // that holds something to strike or throw with), or null. The _mt form
    // is the one the movement asks each frame.
    virtual inventory_item* active_item(int weapons_only, int a, int b) const
    {
        (void)weapons_only, (void)a, (void)b;
        return nullptr;
    }
    virtual inventory_item* active_item_mt(int weapons_only) const { return active_item(weapons_only, 0, 0); }
    // The units of the items with the static-data key (with `all` their
    // sum, else the first useful one's); and the units held in a slot.
    virtual u32 units_count(int key, int all) const
    {
        (void)key, (void)all;
        return 0;
    }
    virtual u32 units_count(u32 slot, int all, int none_as_minus_one) const
    {
        (void)slot, (void)all, (void)none_as_minus_one;
        return 0;
    }
    // The rounds of an ammunition key carried (with `with_weapons` also
    // those loaded in the magazine weapons), `except` left out; 0 when
    // none.
    virtual u32 ammo_count(int key, int with_weapons, const inventory_item* except) const
    {
        (void)key, (void)with_weapons, (void)except;
        return 0;
    }
    // Under way with an action that passes (a throw, a quick strike, a
    // medkit).
    virtual bool transient_action() const { return false; }
    // The inventory's network state, one byte: bits 0-4 the slot in the
    // hands (22 none), bit 5 the gas mask worn.
    virtual void load_network(u8 state) { (void)state; }
    virtual void save_network(u8& state) const { (void)state; }
    // The weapon in the hands, or null.
    virtual weapon* active_weapon(int flag) const
    {
        (void)flag;
        return nullptr;
    }
    // How many more units of the item the inventory can take (0: none).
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
    // Starts taking the item into the inventory: its world object becomes
    // a child of the holder.
    virtual void take_task(inventory_item* item) { (void)item; }
    // The holder got the item as a child (take) or let it go (drop; quiet
    // when it goes without the inventory's own bookkeeping).
    virtual void take(inventory_item* item) { (void)item; }
    virtual void drop(inventory_item* item, bool quiet) { (void)item, (void)quiet; }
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

    // ---- what the weapon widget asks ----
    // The player's money: the rounds of the money ammunition carried.
    virtual u32 money() const { return 0; }
    // The quick-throw slot (eslot::no_slot: none), and making a slot the
    // quick-throw slot.
    virtual u32 fast_slot() const { return eslot::no_slot; }
    virtual void fast_slot(u32 slot) { (void)slot; }
    // Before the player goes to the next level: the carried state reset.
    virtual void nl_reset() {}
    // After a carried player was loaded (`player` 1).
    virtual void on_after_load(int player) { (void)player; }
    // The holder died: what it drops goes (this base holds nothing).
    virtual void on_owner_die() {}
    // Switches the hands to the item of the slot (the widget's pick).
    virtual void action_slot(u32 slot, int a, int b) { (void)slot, (void)a, (void)b; }

    // ---- what the player's bookkeeping asks ----
    // After a load with moved ids (old to new, entities_core::id_map).
    virtual void correct_links(const void* id_map) { (void)id_map; }
    // The player's network class changed: what the class forbids is
    // looked at again (single play has no class: nothing here).
    virtual void update_class_restrictions() {}

    // ---- the holder's unload ----
    // The holder's dynamic data is unloaded: the keepsakes go (each told
    // on_keepsakes_max) and are forgotten.
    virtual void unload_dynamic() {}

    // ---- what a weapon's unload tells ----
    // The carried ammunition changed other than by what the hands did.
    virtual void on_ammo_changed() {}

    // ---- a flamethrower's fire spot ----
    // Uses the carried item of static-data key `key` at the pending flame
    // point: one unit of it thrown; nothing when none is carried.
    virtual void make_fucking_hell(int key) { (void)key; }

    // ---- what the gamepad device menu asks ----
    // The filter's remaining seconds (0 without one).
    virtual u32 filters_time() const { return 0; }
    // Whether each device may be used now (the flag asks for a use by the
    // player's own input); the charger in use.
    virtual bool can_use_nightvision(int flag) const { return (void)flag, false; }
    virtual bool can_use_medkit(int flag) const { return (void)flag, false; }
    virtual bool can_use_filter(int flag) const { return (void)flag, false; }
    virtual bool can_use_lighter() const { return false; }
    virtual bool can_use_charger(int flag) const { return (void)flag, false; }
    virtual bool is_charger() const { return false; }
    // ---- a bundle of loot (heap.h) ----
    // Some of the bundle's ammunition can be taken: the base takes none.
    virtual bool can_process_heap(const heap* bundle) const
    {
        (void)bundle;
        return false;
    }
    // Fills, for each kind, the bundle's template child and the count this
    // inventory takes (at most the bundle's); true when any is above 0. The
    // base answers true and fills nothing.
    virtual bool can_heap(const heap* bundle, heap_info& info) const
    {
        (void)bundle, (void)info;
        return true;
    }
    // The bundle's ammunition children that the carried weapons use call
    // back the bundle's heap_ammo. Nothing in the base.
    virtual void process_ammo_heap(heap* bundle) { (void)bundle; }
    // Takes what fits of `count` cartridges of the item's ammunition; the
    // count left (all of it in the base).
    virtual u16 heap_ammo(const inventory_item* item, u16 count)
    {
        (void)item;
        return count;
    }
    // Gives the owner `count` items of the template's kind (the filter:
    // `count` seconds of filter time). Nothing in the base.
    virtual void heap_knife(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_filter(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_dynamite(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_arrow(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_medkit(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_claymore(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }
    virtual void heap_c4(const gtl::weak_ptr<uobject>& item, u32 count) { (void)item, (void)count; }

    // ---- the hands' state machine ----
    // An item in the hands tells of a step of its own: 11 its view model
    // went, 255 it is put away (inventory_item_object::inventory_step).
    virtual void on_fsm_step(u32 step) { (void)step; }
};
