#pragma once
// inventory: the items a human carries, as the game's hints, the weapons,
// the HUD and the player carry-over ask about them. This base is the whole
// inventory of a body that is not the player: it keeps the state byte, the
// keepsakes and the item-in-the-hands id, takes and drops the body's
// children and answers the room for an item; the player's inventory
// (inventory_player.h) overrides nearly every operation.
//
// Threads: the game thread, or the level set-up on the secondary thread.
// One exception: the weapon widget's closed draw reads the quick-throw slot
// on the main thread while the game thread may change it, so that byte is
// an atomic (the draw takes either value whole).

#include <atomic>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix4.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class heap;
class human;
class u_archive;
class inventory_item;
class inventory_player;
class inventory_owner;
class uobject;
struct heap_info;
struct u_token;
class weapon;
namespace vs {
class block;
}
class dynamite;

// Inventory slots: the 8-bit slot number of an item. Items keep their
// slot as a 32-bit integer and every comparison is 32-bit. Slots 1, 2 and
// 16 hold weapons; 255 is no slot as an argument (every slot, or the
// item's own).
using eslot_id = u8;
namespace eslot {
inline constexpr eslot_id knife = 0;
inline constexpr eslot_id secondary = 1;
inline constexpr eslot_id primary_1 = 2;
inline constexpr eslot_id grenade = 3;
inline constexpr eslot_id gasmask = 4;
inline constexpr eslot_id nightvision = 5;
inline constexpr eslot_id map = 6;
inline constexpr eslot_id medkit = 7;
inline constexpr eslot_id filter = 8;
inline constexpr eslot_id grenade_sticky = 9;
inline constexpr eslot_id launcher_time = 10;
inline constexpr eslot_id macheta = 11;
inline constexpr eslot_id charger = 12;
inline constexpr eslot_id grenade_flame = 13;
inline constexpr eslot_id claymore = 14;
inline constexpr eslot_id heap = 15;
inline constexpr eslot_id primary_2 = 16;
inline constexpr eslot_id arrow = 17;
inline constexpr eslot_id c4 = 18;
inline constexpr eslot_id lighter = 19;
inline constexpr eslot_id shield = 21;
inline constexpr eslot_id no_slot = 22;
inline constexpr eslot_id none = 255;
inline constexpr u32 count = 23;
inline constexpr bool is_weapon(u32 slot) { return slot == secondary || slot == primary_1 || slot == primary_2; }
} // namespace eslot

// The slot names (the choice list of the record key "slot" and of the
// civil-mode block), terminated.
extern const u_token _eslot_token[];
// Drop priority by slot (0 to 22): what a dying body lets fall first.
extern const s32 primary[eslot::count];
// One-shot uses (a throw, a medkit) as against items that stay in the
// hands; the gas mask, night vision and map count as one-shot unless
// `keep_devices`.
bool is_transient_slot(u32 slot, int keep_devices);
// A slot read from a record or a save: above 22 and not 255 it would
// index the per-slot tables past their end, so it reads as 22 (one "!"
// line naming the item).
u32 checked_slot(u32 slot, const char* item_name);

// The room for an item (how_much): how many units more may be taken and
// the slot the item would go to (255: none). Handed on to the item's
// before_item_take; made without values it asks for no limit.
struct take_info {
    u32 amount = 0xFFFFFFFF;
    u32 slot = eslot::none;
};
// No room, no slot.
inline constexpr take_info no_room = {0, eslot::none};

// The base is the whole inventory of a body that is not the player: it
// keeps the state byte, the keepsakes and the item-in-the-hands id, and
// answers the room for an item (how_much) from the held items; every
// other question gets a neutral answer.
//
// Items are never owned: an item is held while its world object is a
// child of the holder's and has an inventory side. Each held item keeps a
// link to the inventory (inventory_item_object::holding); the destructor
// clears the links of the items still held, so no link outlives it.
class inventory {
public:
    static constexpr u16 no_item = 0xFFFF;
    static constexpr u8 slot_bits = 0x1F;
    static constexpr u8 gasmask_bit = 0x20;
    static constexpr u8 nightvision_bit = 0x40;

    explicit inventory(human* holder = nullptr, u8 state = eslot::no_slot) : m_holder(holder), m_state(state) {}
    inventory(const inventory&) = delete;
    inventory& operator=(const inventory&) = delete;

    // ==== the operations, in the order of their table ====
    // The answers here are the whole inventory of a body that is not the
    // player; the player's inventory overrides nearly all of them.

    // Releases the keepsake list and clears the links of the items still
    // held.
    virtual ~inventory();
    // The holder's dynamic data is unloaded: the keepsakes go (each told
    // on_keepsakes_max) and are forgotten; the kept hands go too.
    virtual void unload_dynamic();
    // Level data: u16 "active_item", the entity id of the item in the
    // hands (0xFFFF none). Read into the active item id, which the base
    // only keeps; written from the item in the hands (active_item(1, 1,
    // 0)).
    virtual void load_dynamic(u_archive& in);
    virtual void save_dynamic(u_archive& out) const;
    // Saved-game data, the layout the player's inventory fills: u16
    // "item", u8 "action", the ten u8 device and one-shot phases
    // (fast_slot_keys), the "civil" array, u8 "_fast_slot", u8
    // "_fsm_update_mode". The base keeps what it read (kept_hands) and
    // writes it back unchanged; one that never held any writes zeros, an
    // empty array and "_fast_slot" 255. So the player's wish saved while
    // its inventory was installed survives a load into a plain one, and a
    // save made in a gap of the player's control.
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out) const;
    // Before the player goes to the next level: the carried state reset
    // (the kept hands' civil stack goes).
    virtual void nl_reset() { m_kept_hands.civil.clear(true); }
    // The holder died: drop_mp.
    virtual void on_owner_die() { drop_mp(); }
    // Switches the hands to the item of the slot (the widget's pick, a
    // script's request); true when the wish was taken.
    virtual bool action_slot(u32 slot, int press, int step)
    {
        (void)slot, (void)press, (void)step;
        return false;
    }
    // An input action (id and the press, release and repeat flags) for the
    // carried items; true when one took it.
    virtual bool action(u32 id, u32 flags)
    {
        (void)id, (void)flags;
        return false;
    }
    // A flamethrower's fire spot: uses the carried item of static-data key
    // `key` at the pending flame point, one unit of it thrown; nothing when
    // none is carried.
    virtual void make_fucking_hell(int key) { (void)key; }
    // The carried ammunition changed other than by what the hands did.
    virtual void on_ammo_changed() {}
    // The milliseconds left of the hands' motion under way (0 none).
    virtual u32 seq_time_remain() const { return 0; }
    // The item in the hands (with `weapons_only`, only an item of a slot
    // that holds something to strike or throw with), or null. The _mt form
    // is the one the movement asks each frame.
    virtual inventory_item* active_item(int weapons_only, int a, int b) const;
    virtual inventory_item* active_item_mt(int weapons_only) const { return active_item(weapons_only, 0, 0); }
    // The slot of the item in the hands, 255 when none.
    virtual u32 active_slot() const;
    // The slot whose weapon a taken weapon replaces.
    virtual u32 replace_slot(int flag) const
    {
        (void)flag;
        return eslot::primary_1;
    }
    // Busy switching or using items (the two flags choose what counts).
    virtual bool busy(int a, int b) const
    {
        (void)a, (void)b;
        return false;
    }
    // The quick-throw slot (eslot::no_slot: none). The fast slot is kept by
    // every inventory, so that it passes from one to the next with the
    // owner's control (pass_on) and is saved with it.
    virtual u32 fast_slot() const { return m_fast_slot.load(std::memory_order_relaxed); }
    // The body got the item as a child. `merge_any` (b1), `by_slot` (b4)
    // and `no_activate` (b6) as the body's hook passes them; b2 and b3
    // are handed to before_item_take.
    virtual void take(inventory_item* item, bool b1 = false, bool b2 = false, bool b3 = true, bool b4 = false,
                      bool b5 = true, bool b6 = false);
    // The body let the item go; unless `no_keepsake` it may be
    // remembered. The item's link to the inventory is cleared.
    virtual void drop(inventory_item* item, bool no_keepsake);
    // Where a weapon being taken was: its parent, the point it hung at and
    // its transform.
    virtual void taken_weapon_data(const gtl::weak_ptr<uobject>& parent, const str_shared& bone,
                                   const _matrix& transform)
    {
        (void)parent, (void)bone, (void)transform;
    }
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
    // The first held item of the slot, or null; with `useful_only`, null
    // when that first item is not useful.
    virtual inventory_item* get_item(u32 slot, int useful_only) const;
    // The first carried item with the static-data key, or null.
    // (With `useful_only`, null when that first item is not useful.)
    virtual inventory_item* get_item_sdata_key(int key, int useful_only) const;
    // The player's network class changed: what the class forbids is
    // looked at again (single play has no class: nothing here).
    virtual void update_class_restrictions() {}
    // The item that holds the money (the money ammunition), null in the
    // base; the player's money: the rounds of the money ammunition
    // carried.
    virtual inventory_item* money_item() const { return nullptr; }
    virtual u32 money() const { return 0; }
    // Income (delta above 0) or a spend, reported under `kind` (1
    // ammunition, 2 equipment, 4 weapons, 8 customisation); the base holds
    // no money.
    virtual void money_change(s32 delta, u8 kind) { (void)delta, (void)kind; }
    // The rounds of an ammunition key carried (with `with_weapons` also
    // those loaded in the magazine weapons), `except` left out; 0 when
    // none.
    virtual u32 ammo_count(int key, int with_weapons, const inventory_item* except) const
    {
        (void)key, (void)with_weapons, (void)except;
        return 0;
    }
    // The summed inventory_space of the other useful held items of the
    // slot (255: the item's own).
    virtual float item_space(const inventory_item* item, u32 slot) const;
    // Another carried item of the same kind as `item` (not `item`), or null.
    virtual inventory_item* same(const inventory_item* item) const
    {
        (void)item;
        return nullptr;
    }
    // ---- a bundle of loot (heap.h) ----
    // Some of the bundle's ammunition can be taken: the base takes none.
    virtual bool can_process_heap(const heap* bundle) const
    {
        (void)bundle;
        return false;
    }
    // How many more units of the item may be taken and into which slot. A
    // full weapon slot moves a weapon to another (in single play); an
    // over-full slot gives no room.
    virtual take_info how_much(const inventory_item* item, int mode, int fast_only, u32 extra,
                               const inventory_item* exclude) const;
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
    // Starts taking the item into the inventory: its world object becomes
    // a child of the holder (deferred, through the entity registry).
    virtual void take_task(inventory_item* item);
    // Detaches the item's world object from the holder (deferred).
    virtual void drop_task(inventory_item* item, const gtl::weak_ptr<uobject>& where, bool flag);
    // ---- what the gamepad device menu asks ----
    // The filter's remaining seconds (0 without one); the gas mask's
    // time worn.
    virtual u32 filters_time() const { return 0; }
    virtual u32 gasmask_time() const { return 0; }
    // Under way with an action that passes (a throw, a quick strike, a
    // medkit).
    virtual bool transient_action() const { return false; }
    // Nothing in the hands (the state's slot is none).
    virtual bool no_active_item() const { return state_slot() == eslot::no_slot; }
    // Busy with the gas mask (worn or being put on).
    virtual bool is_gasmask() const { return (m_state & gasmask_bit) != 0; }
    // Busy with night vision (worn or being put on).
    virtual bool is_nightvision() const { return (m_state & nightvision_bit) != 0; }
    virtual bool is_charger() const { return false; }
    // Whether the player's item menus may open now.
    virtual bool is_ui_allowed() const { return false; }
    // Whether each item may be used now (the flag asks for a use by the
    // player's own input, which the player's civil mode may refuse). The
    // base answers by what is carried: a useful item of the slot (that
    // passes its own use test, for the medkit, the charger and the loot
    // bundle) or units of the slot; the medkit also asks the holder.
    virtual bool can_use_medkit(int flag) const;
    // The gas mask may be put on now: one is carried, and a filter has
    // time left unless `need_filters` is 0.
    virtual bool can_use_gasmask(int need_filters, int flag) const;
    virtual bool can_use_lighter() const { return false; }
    // The gas mask on and filters carried.
    virtual bool can_use_filter(int flag) const;
    virtual bool can_use_nightvision(int flag) const;
    virtual bool can_use_dynamite(int flag) const;
    virtual bool can_use_sdynamite(int flag) const;
    virtual bool can_use_fdynamite(int flag) const;
    virtual bool can_use_knife(int flag) const;
    virtual bool can_drop_knife(int flag) const;
    virtual bool can_use_claymore(int flag) const;
    // Charges carried, or one placed that the list remembers (to set off).
    virtual bool can_use_c4(int flag) const;
    virtual bool can_use_heap() const;
    virtual bool can_use_charger(int flag) const;
    // ---- the hands' state machine ----
    // One step of the hands' state machine (the player's inventory walks
    // its hands and worn devices one item operation at a time; the base
    // holds no hands). An item reports the end of its motion through
    // inventory_item_object::inventory_step, the owner's timer through
    // human::on_fsm_step.
    virtual void on_fsm_step(int reselect, u32 done_slot, int done_flag, int clear_return_item, int reprioritize,
                             int direct, int civil_limits, int silent, int force, int silent_only, int drop_hud,
                             int silent_done)
    {
        (void)reselect, (void)done_slot, (void)done_flag, (void)clear_return_item, (void)reprioritize;
        (void)direct, (void)civil_limits, (void)silent, (void)force, (void)silent_only, (void)drop_hud;
        (void)silent_done;
    }
    // The owner's fast-step timer: the quick-throw slot follows what is held.
    virtual void update_fast_slot() {}
    // An item held changed its state (the argument is not used).
    virtual void on_item_state_changed(u8 state) { (void)state; }
    // Civil mode: a request for the hands to hold only what `mask` allows
    // starts (on nonzero) or ends; `block` names the script block that
    // asked (identity only), `callback` is called once the hands comply.
    // The bool and int are the script block's and not used.
    virtual void civil_mode(int on, const serializable_callback& callback, u32 mask, bool flag, int mode,
                            vs::block* block)
    {
        (void)on, (void)callback, (void)mask, (void)flag, (void)mode, (void)block;
    }
    // Forgets the block and the callback in every civil request; how many
    // of the civil lists held the block (0 to 2).
    virtual u32 clear_civil(vs::block* block, const serializable_callback& callback)
    {
        (void)block, (void)callback;
        return 0;
    }
    // Makes a slot the quick-throw slot.
    virtual void fast_slot(u32 slot) { m_fast_slot.store(u8(slot), std::memory_order_relaxed); }
    // A peer's gas mask or night vision switch.
    virtual void net_gasmask(int on) { (void)on; }
    virtual void net_nightvision(int on) { (void)on; }
    // A script's drop of `count` items of the slot to `target` (attached
    // to it with `attach`); `out` gets the last one let go. True when the
    // count was covered.
    virtual bool drop_by_slot(u32 slot, u8 count, const gtl::weak_ptr<uobject>& target, gtl::weak_ptr<uobject>& out,
                              bool attach)
    {
        (void)slot, (void)count, (void)target, (void)out, (void)attach;
        return false;
    }
    // The held weapons of the main ammunition `key` lose `n` loaded rounds.
    virtual void ammo_loaded(u32 key, u32 n) { (void)key, (void)n; }
    // ---- one inventory replacing another (inventory_owner) ----
    // The player's inventory takes over from the plain one as the body
    // takes control (its own init) and hands back to a new plain one as it
    // gives control up; the base does nothing.
    virtual void init(inventory* from) { (void)from; }
    virtual void deinit(inventory* to) { (void)to; }
    // After a load with moved ids (old to new, entities_core::id_map).
    virtual void correct_links(const void* id_map) { (void)id_map; }
    // After a carried player was loaded (`player` 1).
    virtual void on_after_load(int player) { (void)player; }
    // The hud steps of the item in `slot` that the time tags of a weapon's
    // view-model motions call.
    virtual void prepare_hud(u32 slot) { (void)slot; }
    virtual void prepare_hud_drop(u32 slot) { (void)slot; }
    virtual void action_hud_drop(u32 slot) { (void)slot; }
    virtual void action_hud_deactivate(u32 slot) { (void)slot; }
    virtual void action_special_on(u32 slot) { (void)slot; }
    virtual void action_special_off(u32 slot) { (void)slot; }
    // The HUD going off.
    virtual void on_disable_hud() {}
    // An item's busy flag changed.
    virtual void notify_busy(bool busy) { (void)busy; }
    // Empties every stock of the ammunition kind (and, with
    // `including_loaded`, the magazines loaded with it).
    virtual void vs_purge_ammo(int key, int including_loaded) { (void)key, (void)including_loaded; }
    // Puts the night vision on from the player's input; false when it was
    // refused.
    virtual bool activate_nightvision() { return false; }
    // The frame's step of the hands.
    virtual void update() {}
    // A quick strike of the melee knife under way.
    virtual bool doing_fast_macheta() const { return false; }
    // The inventory's network state, one byte: bits 0-4 the slot in the
    // hands (22 none), bit 5 the gas mask worn. A received byte becomes the
    // state byte; slot bits above 22 (a peer's byte is unchecked) read as
    // 22. A gas mask bit that comes on without a gas mask is logged; a
    // slot change between two slots other than the gas mask's puts the
    // old slot's weapon away, draws the new one's and tells the owner
    // (inventory_owner::on_slot_changed).
    virtual void load_network(u8 state);
    virtual void save_network(u8& state) const { state = m_state; }

    // ==== appended: the player's inventory's own, and this code's ====
    // The first carried item of the entity class (with `useful_only`,
    // null when that first item is not useful); the base finds none.
    virtual inventory_item* get_item_clsid(u32 class_id, int useful_only) const
    {
        (void)class_id, (void)useful_only;
        return nullptr;
    }
    // Lets the item go at the transform (the bool is not used).
    virtual void drop_task(inventory_item* item, const _matrix& where, bool flag)
    {
        (void)where, (void)flag;
        drop_task(item, gtl::weak_ptr<uobject>(), false);
    }
    // The player's inventory, or null for a plain one.
    virtual const inventory_player* dcast_inventory_player() const { return nullptr; }
    // True when `action` has rules for the id, even where they refuse it
    // now (a slot key with nothing in its slot): the player then says
    // nothing of a key left unbuilt.
    virtual bool answers_action(u32 id) const
    {
        (void)id;
        return false;
    }
    // The weapon in the hands (the item of active_item(1, 0, 0)), or null;
    // null too for the items of the knife, grenade and machete slots,
    // which strike or are thrown but are no weapon in the hands. The flag
    // is not used. (Virtual only for the tests' doubles.)
    virtual weapon* active_weapon(int flag) const;
    // Appends the items attached to the owner.
    virtual void attach_list(u_vector<gtl::weak_ptr<uobject>>& out) const { (void)out; }
    // Takes the owner's carried items from `list` (objects of every kind:
    // the items are those with an inventory side) and destroys the items it
    // held that the list no longer names.
    virtual void set_attach_list(const u_vector<gtl::weak_ptr<uobject>>& list) { (void)list; }

    // ==== the base state ====
    human* holder() const { return m_holder; }
    inventory_owner* owner() const { return m_owner; }
    void owner(inventory_owner* to) { m_owner = to; }
    u8 state_byte() const { return m_state; }
    // The state byte's slot in the hands (22 none).
    u32 state_slot() const { return m_state & slot_bits; }
    // state = gas mask on in bit 5, the slot in bits 0-4, bits 6-7 kept;
    // 1 always. The holder sets it as its level data loads.
    int switch_state(u32 slot, int gasmask_on);
    // Activates the useful item of the slot; 1 when there was one.
    int try_switch_state(u32 slot);
    // The first useful dynamite of slots 3, 13, then 9; null when none.
    dynamite* get_dynamite() const;
    u16 active_item_id_stored() const { return m_active_item; }
    void active_item_id_stored(u16 id) { m_active_item = id; }

    // ---- the items held (children with an inventory side) ----
    // Calls f(item, object) for each held item in the order of
    // held_children; f answers true to stop. `free_only` skips children
    // hung at a point of the holder.
    template <class F>
    inventory_item* find_held(bool free_only, F&& wanted) const;
    // The weapon slots' item becomes the one in the hands as it is taken.
    void on_take_activate(inventory_item* item);
    // The holder died: at most two visible items fall, the best by the
    // drop priority first; every visible item, with drop_all.
    void drop_mp();
    void drop_all();
    // An item's own use test: the charger's (its battery not full), else
    // units left.
    static bool item_can_use(const inventory_item& item);

    // ---- keepsakes: dropped items the inventory remembers ----
    // The first remembered item of the slot, or null.
    inventory_item* find_keepsakes(u32 slot) const;
    // Forgets the item when it is remembered (taken back).
    void take_keepsake(const inventory_item* item);
    // Slot 255: every keepsake is told on_keepsakes_max and the list
    // emptied; another slot: its first keepsake is forgotten (the item
    // itself stays).
    void destroy_keepsakes(u32 slot);
    // A dropped item: remembered when its record keeps any; at the
    // record's count the first of its slot is told on_keepsakes_max and
    // its entry takes the last one's place.
    void keepsakes_process(const inventory_item* item);
    u32 keepsake_count() const { return m_keepsakes.size(); }

    // ---- one inventory replacing another ----
    // What one inventory hands the next: the owner and the pointer kept
    // with it, the state byte, the fast slot and the held items' links,
    // which point at `to` from then on. The active item id is each kind's
    // own matter.
    void pass_on(inventory& to) const;
    // A stored "_fast_slot": a slot as it is, 255 as none (22), anything
    // else as none with one "!" line.
    static u8 read_fast_slot(u_archive& in);

    // One entry of a civil-mode stack (the player's inventory keeps the
    // stack): the callback to call, the script block that asked (may be
    // null), the mask of the slots concerned.
    struct s_civil {
        serializable_callback callback{};
        vs::block* block = nullptr;
        u32 civil = 0;
    };
    // The "civil" array: records "rec_%04d" of "callback", the block
    // reference "civil_block" and u32 "civil". A stack holds at most
    // 65,535 entries: of a longer stored array the rest is stepped over
    // with one "!" line.
    static void civil_load(u_archive& in, u_vector<s_civil>& stack);
    static void civil_save(u_archive& out, const u_vector<s_civil>& stack);
    // The keys of the ten phases after "action", in their order.
    static const char* const fast_slot_keys[10];
    // The player's wish for the hands in its stored form (what the
    // player's inventory saves of its target state and step mode): u16
    // "item", u8 "action", the ten phases and the civil stack (read and
    // write cover these; the caller puts "_fast_slot" between them and
    // "_fsm_update_mode"). A plain inventory keeps the one a save or the
    // player's inventory gave it (`held`) over a gap in the player's
    // control; the player's inventory takes it back as it takes over.
    struct stored_hands {
        u16 item = 0;
        u8 action = 0;
        u8 phases[10] = {};
        u_vector<s_civil> civil;
        u8 fsm_update_mode = 0;
        bool held = false;
        void read(u_archive& in);
        void write(u_archive& out) const;
    };
    const stored_hands& kept_hands() const { return m_kept_hands; }
    void keep_hands(const stored_hands& hands);

protected:
    // The state byte: bits 0-4 the slot in the hands, bit 5 the gas mask
    // on, bit 6 the night vision on, bit 7 kept by every writer here.
    void set_state_slot(u32 slot) { m_state = u8((m_state & ~slot_bits) | (slot & slot_bits)); }
    void set_state(u8 state) { m_state = state; }
    // The world objects find_held walks: the holder's children, in child
    // order (the player's inventory keeps its own list, in the order
    // taken). Only called with a holder.
    virtual const u_vector<gtl::weak_ptr<uobject>>& held_children() const;

private:
    // The object's inventory side while it is still the holder's child
    // (a listed item carried away without a drop is not held), or null.
    inventory_item* held_item_of(uobject& object, bool free_only) const;
    // Points each held item's inventory link at `to` (null: cleared).
    void relink_held(inventory* to) const;

    // The body the items are children of (its owner part is m_owner).
    human* m_holder = nullptr;
    u8 m_state;
    // Dropped items remembered (placed charges and the like).
    u_vector16<gtl::weak_ptr<uobject>> m_keepsakes;
    // The entity id "active_item" of the level data (0xFFFF none).
    u16 m_active_item = no_item;
    // The owner part; and the pointer copied with it when one inventory
    // replaces another (unread here).
    inventory_owner* m_owner = nullptr;
    void* m_extra = nullptr;
    // Written on the game thread, read by the main thread's draw as well.
    std::atomic<u8> m_fast_slot{eslot::no_slot};
    stored_hands m_kept_hands;
};

template <class F>
inventory_item* inventory::find_held(bool free_only, F&& wanted) const
{
    if (!m_holder)
        return nullptr;
    for (const gtl::weak_ptr<uobject>& child : held_children()) {
        uobject* object = child.get();
        inventory_item* item = object ? held_item_of(*object, free_only) : nullptr;
        if (item && wanted(*item, *object))
            return item;
    }
    return nullptr;
}

