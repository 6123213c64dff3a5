#pragma once
// inventory_item: the inventory side of an item object
// (uobject::dcast_inventory_item), as the entity carrying the item sees it:
// whether the item may be taken and how many units it holds, its display
// class and the kinds of item it may be. Taking, captions and network use
// go through the item's world-object operations. The inventory subsystem
// fills the rest in.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class arrow;
class ui_item;
class dynamite;
class uobject;
class gasmask;
class charger;
class player_map;
class human;
class nightvision;
class operable_item;
class inventory;
class inventory_item_object;
class weapon_ammo;
class weapon_magazined;

class inventory_item {
public:
    virtual ~inventory_item() = default;
    // The item's world object; null for an item that has none.
    virtual uobject* item_object() { return nullptr; }
    const uobject* item_object() const { return const_cast<inventory_item*>(this)->item_object(); }
    // The inventory slot the item is held in or goes to (an eslot_id, 22
    // none); a carrier may give it another one.
    virtual u32 item_slot() const { return 22; }
    virtual void item_slot(u32 slot) { (void)slot; }
    // The slot of the item's static parameters, which a dropped item goes
    // back to.
    virtual u32 static_slot() const { return 22; }
    // Whether the item may be taken now: it has units, its record lets it
    // be taken, and the inventory holding it (if any) lets it go to the
    // taker.
    virtual bool can_take() const = 0;
    // Offered together with its holder (bit 6 of "flags0"): the holder's
    // pick-up and use prompt look at the children that say so.
    virtual bool taken_with_holder() const { return false; }
    virtual u32 units() const = 0;
    virtual void units(u32 count) { (void)count; }
    // What the item fills of its slot (its units); how_much sums it over
    // the slot's other items.
    virtual float inventory_space() const { return float(units()); }
    // The inventory that holds the item: set by its take, cleared by its
    // drop and by the inventory's destruction; null when none. An item
    // without a world form keeps none.
    virtual ::inventory* holding_inventory() const { return nullptr; }
    virtual void holding_inventory(::inventory* to) { (void)to; }
    // Whether the item is still worth carrying; an item that may be
    // destroyed (an empty box) is not.
    virtual bool may_be_destroyed() const { return false; }
    virtual bool useful() const { return !may_be_destroyed(); }
    // Money: the item's units serve as currency. money_spend pays from the
    // item and lowers `amount` by what it paid (the plain item pays
    // nothing).
    // The item's price, as the game's item-cost query gives it for the
    // item's kind; 0 for a kind without one.
    virtual s32 get_price() const { return 0; }
    // Told once the item is bought; the kinds with a HUD display of their
    // own show it (the medkit's).
    virtual void hud_show() {}
    virtual bool is_money() const { return false; }
    virtual u32 money_count() const { return 0; }
    virtual void money_spend(s32& amount) { (void)amount; }
    // Cuts the loaded ammunition to what the holder may carry, as the
    // holder takes the item; the loaded count (a firearm), 0 here.
    virtual u32 clamp_ammo_loaded() { return 0; }
    // The ammunition type of an ammunition item (5: the money ammunition);
    // not_ammo for every other item.
    static constexpr u32 not_ammo = 0xFFFFFFFF;
    virtual u32 ammo_type() const { return not_ammo; }
    // The names of the item's six generic parameter pairs in its level
    // data (a kind names those it uses), and the captions of the first
    // three u32 in the level editor.
    virtual const char* p1_u32() const { return "p1_u32"; }
    virtual const char* p2_u32() const { return "p2_u32"; }
    virtual const char* p3_u32() const { return "p3_u32"; }
    virtual const char* p4_u32() const { return "p4_u32"; }
    virtual const char* p5_u32() const { return "p5_u32"; }
    virtual const char* p6_u32() const { return "p6_u32"; }
    virtual const char* p1_fp32() const { return "p1_fp32"; }
    virtual const char* p2_fp32() const { return "p2_fp32"; }
    virtual const char* p3_fp32() const { return "p3_fp32"; }
    virtual const char* p4_fp32() const { return "p4_fp32"; }
    virtual const char* p5_fp32() const { return "p5_fp32"; }
    virtual const char* p6_fp32() const { return "p6_fp32"; }
    virtual const char* p1_u32_editor() const { return "p1_u32"; }
    virtual const char* p2_u32_editor() const { return "p2_u32"; }
    virtual const char* p3_u32_editor() const { return "p3_u32"; }
    // The values of the three parameters (index 1 to 3) and of the token
    // parameter (4); a plain item holds none (0, nothing stored).
    virtual u32 param_u32(u32 index) const { return (void)index, 0; }
    virtual void param_u32(u32 index, u32 value) { (void)index, (void)value; }
    // The item's display class: a string-table key that hints show.
    virtual const str_shared& hr_class() const { return str_shared::empty; }
    // The item as that kind (the player's map among them), or null.
    virtual inventory_item_object* dcast_inventory_item_object() { return nullptr; }
    virtual weapon_magazined* dcast_weapon_magazined() { return nullptr; }
    virtual weapon_ammo* dcast_weapon_ammo() { return nullptr; }
    virtual arrow* dcast_arrow() { return nullptr; }
    virtual dynamite* dcast_dynamite() { return nullptr; }
    virtual gasmask* dcast_gasmask() { return nullptr; }
    virtual nightvision* dcast_nightvision() { return nullptr; }
    virtual charger* dcast_charger() { return nullptr; }
    virtual player_map* dcast_player_map() { return nullptr; }
    // The item's state machine (weapons and devices), or null.
    virtual operable_item* dcast_operable_item() { return nullptr; }
    // ---- as attachments see their firearm ----
    // Whether the item takes an attachment of kind `kind` (0 to 34), or of
    // any kind of the list; a plain item takes none.
    virtual bool check_attach_enable(u32 kind) const { return (void)kind, false; }
    virtual bool check_attach_enable_vec(const u_vector<u32>& kinds) const { return (void)kinds, false; }
    // The item is out of sight (a firearm put away).
    virtual bool is_hidden() const { return false; }

    // ---- as the weapon widget shows the item ----
    // The icon of the item's interface type (null: none), and how its model
    // sits in an interface rectangle.
    virtual const ui_item* get_icon() const { return nullptr; }
    // The item's interface type: equal for items of one kind (all ones:
    // none).
    virtual u32 ui_type() const { return 0xFFFFFFFF; }
    virtual float get_ui_base_scale() const { return 1.0f; }
    // Where the item's count is printed on its icon.
    virtual _vec2<float> get_font_pos() const { return {0, 0}; }
    virtual _vec2<float> get_ui_base_offset() const { return {0, 0}; }
    // The weapon can switch its loaded ammunition to the normal kind, or to
    // the military-grade (money) kind.
    virtual bool can_special_normal() const { return false; }
    virtual bool can_special_golden() const { return false; }

    // Resets the carried state (in the hands, in use) before the item's
    // active data is saved with a player moving to the next level.
    virtual void nl_reset() {}

    // ---- as the holder takes and drops it ----
    // The holder's item-taken step, after the item is held: the forced
    // take (the holder's reserve and the item's load settle; `silent` for a
    // take nobody is told of), then, for the level's player in a running
    // level, clamp_ammo_loaded and, unless silent, on_item_take(0). A drop
    // from the holder's inventory calls on_item_drop.
    virtual void force_item_take(human* taker, bool silent) { (void)taker, (void)silent; }
    virtual void on_item_take(int flag) { (void)flag; }
    virtual void on_item_drop() {}
    // The holder died and lets the item fall.
    virtual void owner_die_drop() {}
    // A taker without room may still take the item by letting the carried
    // one of its kind go first.
    virtual bool can_take_twise() const { return true; }
    // The item leaves whole on a script's drop (a stack that cannot is
    // counted down by its units).
    virtual bool can_drop() const { return true; }
    // A stock that is used up or not in use; the setter makes it ready
    // again (or not).
    virtual bool ready_for_something() const { return false; }
    virtual void ready_for_something(int value) { (void)value; }
    // The offset at which the item hangs on an object it is dropped onto
    // (the identity unless the item has its own).
    virtual const matrix_43T& trade_att_offset() const
    {
        static constexpr matrix_43T identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        return identity;
    }

    // ---- as the holder moves with it in the hands ----
    // Factors of the holder's movement speed and aim sensitivity (a
    // turning rotary gun lowers both), and whether the holder may change
    // weapons or crouch now.
    virtual float speed_coef() const { return 1.0f; }
    virtual float sens_coef() const { return 1.0f; }
    // The holder's control inertia with it in the hands: the keyboard look
    // turns at its speed divided by this.
    virtual float control_inertion_factor() const { return 1.0f; }
    virtual bool can_changed() const { return true; }
    virtual bool allow_crouch() const { return true; }

    // ---- as the left hand uses it beside a drawn weapon ----
    // The item must be ended before the weapon goes on (a lighter put
    // away); shows no hud of its own while idle; is busy in the left hand.
    virtual bool need_LH_end() const { return false; }
    virtual bool no_hud_idle() const { return false; }
    virtual bool is_LH_busy() const { return false; }
    virtual bool activated_item() const { return false; }
    virtual void smart_deactivate() {}
    virtual void toggle_on_off() {}
    virtual void switch2_no_hud_idle() {}
    virtual void left_hand_end() {}

    // ---- used without the view model, the slot's special use, keepsakes ----
    // The holder readies the item for a use without its view model, and
    // for a throw without it; the throw itself.
    virtual void prepare_no_hud() {}
    virtual void prepare_no_hud_drop() {}
    virtual void no_hud_drop() {}
    virtual void no_hud_deactivate() {}
    // The holder's inventory switches the slot's special use on or off (a
    // remote charge's detonation).
    virtual void on_special_activate() {}
    virtual void on_special_deactivate() {}
    // How many dropped items of its slot the holder's inventory remembers
    // (the record's "keepsakes_count"; 0 none), and what a remembered item
    // does when a newer one pushes it out of the list.
    virtual u32 keepsakes_count() const { return 0; }
    virtual void on_keepsakes_max() {}
    // ---- the slot's limit (the throwing knife's) ----
    // The most units the item's slot holds; all ones: no limit.
    virtual u32 slot_max_num() const { return 0xFFFFFFFF; }

    // ---- thrown items ----
    // Released: the item was let go by a throw and flies on its own.
    // Consumed: its units went into an item of the same kind on pick-up.
    // Set by the thrown kinds; the inventory reads them. Game thread.
    void release_mark(bool on) { m_released = on; }
    bool release_marked() const { return m_released; }
    void consumed_mark(bool on) { m_consumed = on; }
    bool consumed_marked() const { return m_consumed; }

    // ---- what a flamethrower's fire spot asks of the item ----
    // Lifetime in milliseconds of an explosive-like item; -1 for others.
    virtual s32 explosion_time_life() const { return -1; }
    // Throws the item from its holder (the grenade kinds); nothing here.
    virtual void throw_item() {}

private:
    bool m_released = false;
    bool m_consumed = false;
};
