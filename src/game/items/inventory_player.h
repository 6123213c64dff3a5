#pragma once
// inventory_player: the player's inventory. It stores no items: an item is
// held while its world object is a child of the player's body and has an
// inventory side, so a dropped, destroyed or carried-over item never
// leaves a stale entry behind. The inventory keeps what the object tree
// does not: the state byte (the slot in the hands, the gas mask worn),
// the last busy report of the items, and where the weapon being taken
// hung, so the weapon it replaces goes to that place.
//
// Taking: take_task makes the item a child of the body; the body's
// add_child calls take, which gives the item its slot (the weapon slots
// fill in the order 1, 2, 16 in single play), lets an ammunition box pour
// its cartridges into the box of its kind already carried (the emptied
// box is destroyed) and, while the level runs, puts a new weapon into the
// hands. A weapon taken with its slots full replaces the weapon of its
// slot, which is dropped where the new one lay (or hung where it hung).
//
// Switching: action takes the weapon keys ("wpn_2" slot 1, "wpn_3" slot 2,
// "special" slot 16, "inventory" the next weapon) and hands every other
// code to the item in the hands. A switch is immediate: the old weapon is
// deactivated and the new one activated in one step.
//
// Threads: the game thread (the body's frame, the serial step applying
// uses); the queries read the body's children, which only that thread
// changes.

#include "core/math/matrix4.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory.h"

class human;
class weapon_ammo;

class inventory_player final : public inventory {
public:
    explicit inventory_player(human& holder);

    // Takes over from the plain inventory the body held while nobody
    // controlled it (inventory::pass_on); an active item id it kept (a
    // level's record or a save named the item in the hands) goes into the
    // hands once the level runs.
    using inventory::init;
    void init(const inventory* from);
    // Hands over to the plain inventory that follows; the active item id
    // goes with it only while the hands still wait for it.
    void deinit(inventory* to) override;

    // ---- the items held ----
    // The quick throw's tag: the item of the slot throws without its view
    // model (a knife of the fast slot).
    void action_hud_drop(u32 slot) override;
    inventory_item* same(const inventory_item* item) const override;
    u32 units_count(int key, int all) const override;
    u32 units_count(u32 slot, int all, int none_as_minus_one) const override;
    u32 ammo_count(int key, int with_weapons, const inventory_item* except) const override;

    // ---- the hands ----
    weapon* active_weapon(int flag) const override;
    u32 active_slot() const { return state_slot(); }
    bool busy(int pending, int mt) const override;
    bool transient_action() const override { return false; }
    u32 replace_slot(int weapon_fallback) const override;
    bool action(u32 id, u32 flags) override;
    // The civil-mode reasons in force (a ladder's, the scripts'); hiding
    // and restoring the weapons for them comes with the inventory's hands.
    void civil_mode(int on, u32 reason) override
    {
        m_civil_reasons = on ? m_civil_reasons | reason : m_civil_reasons & ~reason;
    }
    u32 civil_reasons() const { return m_civil_reasons; }
    // The units of the money ammunition carried; the weapon widget's pick
    // of a slot switches as the weapon keys do.
    u32 money() const override;
    void action_slot(u32 slot, int, int) override { (void)select_slot(slot); }
    // The item of `key` gets one unit and is thrown: a flame's fire spot.
    void make_fucking_hell(int key) override;
    // Puts the useful item of the slot into the hands; false when the slot
    // holds none. The slot already in the hands stays.
    bool select_slot(u32 slot);
    void notify_busy(bool is_busy) override { m_items_busy = is_busy; }
    bool items_busy() const { return m_items_busy; }
    // The quick-throw slot the weapon widget's selector picks.
    u32 fast_slot() const override { return m_fast_slot; }
    void fast_slot(u32 slot) override { m_fast_slot = u8(slot); }

    // ---- the devices the gamepad device menu shows ----
    // A device may be used while the player carries it (the medkits and the
    // filter with units left); the charger is in use while activated.
    bool can_use_gasmask(int a, int b) const override;
    u32 filters_time() const override { return units_count(eslot::filter, 0, 0); }
    bool can_use_nightvision(int flag) const override;
    bool can_use_medkit(int flag) const override;
    bool can_use_filter(int flag) const override;
    bool can_use_lighter() const override;
    bool can_use_charger(int flag) const override;
    bool is_charger() const override;

    // ---- taking and dropping ----
    void take_task(inventory_item* item) override;
    void take(inventory_item* item, bool b1 = false, bool b2 = false, bool b3 = true, bool b4 = false,
              bool b5 = true, bool b6 = false) override;
    void drop(inventory_item* item, bool quiet) override;
    void taken_weapon_data(const gtl::weak_ptr<uobject>& holder, const str_shared& point,
                           const _matrix& transform) override;
    // The holder's death: of the items drawn on the body while not in the
    // hands (not those hung at a point of it), the two of the highest drop
    // priority (the weapons of slots 2 and 16, then slot 1, then the
    // grenades) are let go, the first found first.
    void on_owner_die() override;
    void reset_taken_weapon_data();

    // ---- the hands after a load ----
    // The entity id saved as the item in the hands: the weapon in the hands
    // (0xFFFF none), or the loaded one while the hands wait for it.
    u16 active_item_id() const;
    void loaded_active_item(u16 id) { active_item_id_stored(id); }
    // A saved game was loaded (or a level's record named the item in the
    // hands): the next update of a running level puts the loaded item back
    // into the hands, unless a slot was chosen meanwhile.
    void after_load_due() { m_after_load_due = true; }
    bool after_load_pending() const { return m_after_load_due; }
    void update();
    // The loaded active item goes into the hands: a weapon of slot 1 or 16
    // into its slot, anything else (none included) gives the first primary
    // weapon's slot 2. An id that names no item held here counts as none.
    void on_after_load(int quiet) override;

    // ---- the network state ----
    // Nothing: the player's body keeps the received byte itself, and the
    // hands follow the player's own input.
    void load_network(u8 state) override;
    // Bits 0-5 from the state; bits 6 and 7 of `state` are kept.
    void save_network(u8& state) const override;


    // ---- keepsakes, the remote charge and the slots' special use ----
    // An item dropped without quiet may join the keepsakes (inventory.h).
    // "wpn_c4": on a press, with a remote charge carried or placed and no
    // transient action, the weapon in the hands is asked for its left-hand
    // action of slot 18 (telling it whether a charge is placed) when a
    // charge is placed or it can use that slot. Always false.
    bool action_c4(int pressed);
    // The slot's item is told on_special_activate / on_special_deactivate.
    void action_special_on(u32 slot) override;
    void action_special_off(u32 slot) override;

    // ---- a bundle of loot (inventory_player.cpp) ----
    // The bundle's ammunition children of the keys the carried weapons
    // (slots 1, 2 and 16) fire go to the carried boxes of those keys, as
    // far as the boxes have room; the other kinds come as copies of the
    // bundle's templates (igame_level::add_serial_clone), filter time in
    // whole minutes (one filter for them); remote charges never.
    bool can_process_heap(const heap* bundle) const override;
    bool can_heap(const heap* bundle, heap_info& info) const override;
    void process_ammo_heap(heap* bundle) override;
    u16 heap_ammo(const inventory_item* item, u16 count) override;
    // The knives join the carried stack of the template's record; without
    // one they come as copies (each joins the first, as a knife picked up).
    void heap_knife(const gtl::weak_ptr<uobject>& item, u32 count) override;
    // The template's time (its units) becomes `count`, and one copy comes.
    void heap_filter(const gtl::weak_ptr<uobject>& item, u32 count) override;
    void heap_dynamite(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_arrow(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_medkit(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_claymore(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_c4(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }

private:
    // The useful items of the slot other than `item`: how many, or with
    // `units` their units.
    u32 others_in_slot(const inventory_item& item, u32 slot, bool units) const;
    // The bundle's ammunition children that a carried weapon fires and a
    // carried box of their key has room for; each is told `each`.
    template <class F>
    bool each_heap_ammo(const heap& bundle, F&& each) const;
    // The carried box of the same kind as the ammunition `like`, or null.
    weapon_ammo* carried_box(const uobject& like) const;
    // `count` copies of the template for the holder.
    void give_copies(const gtl::weak_ptr<uobject>& item, u32 count);
    // Where single play puts a weapon offered the slot: the first empty
    // weapon slot in the order 1, 2, 16.
    u32 weapon_slot_for(u32 offered, const inventory_item& item) const;
    // Puts `next` (of `slot`) into the hands in place of `current`.
    void hand_over(inventory_item* current, inventory_item& next, u32 slot);
    // Lets the weapon of the slot go where the taken weapon was.
    void replace_in_slot(u32 slot, const inventory_item& incoming);
    void place_dropped(uobject& dropped, const _matrix& where);
    void set_active_slot(u32 slot) { set_state_slot(slot); }
    bool level_running() const;
    // The holder's item-taken step once the item is held: its forced take,
    // then for the level's player in a running level its clamp and its
    // own take.
    void item_taken(inventory_item& item);

    human& m_holder;
    bool m_after_load_due = false;
    bool m_items_busy = false;
    gtl::weak_ptr<uobject> m_taken_holder;
    str_shared m_taken_point;
    _matrix m_taken_xform;
    u32 m_civil_reasons = 0;
    u8 m_fast_slot = eslot::no_slot;
};
