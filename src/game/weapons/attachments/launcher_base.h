#pragma once
// launcher_base: the grenade launcher's mix-in, carried by two weapons:
//
//   weapon_launcher        a magazine firearm whose main action is the
//                          launcher (weapon_launcher.h); its grenades are
//                          the firearm's loaded count
//   weapon_item_launcher   the under-barrel launcher, an attachment that its
//                          host firearm works in tube mode
//                          (weapon_item_launcher.h); its grenades are its
//                          own noobe_ammo_loaded
//
// The mix-in never owns the firearm: every step first asks its carrier for
// the magazine firearm W it works on (get_weapon_magazined: the launcher
// weapon itself, or the attachment's host), and does nothing (answering 0
// or false) without one, as for an attachment whose host is gone.
//
// The grenades are items of the owner's inventory, one static-data key a
// kind ("noobe_ammo_sdata_arr", walked in that order by the kind switch;
// ammo_type indexes it). A shot arms the launcher (fired_dynamite) and
// lowers the loaded count; the launch consumes the arming, stamps the
// carried grenade of the current kind (the firing class, its launch timer,
// the launch matrix) and hands it to the network core as a throw event
// (net_core::send_throw), which the grenade's net_throw carries out at the
// next serial step.
//
// Threads: the thread that updates the weapon (centity.h).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/u_identifier.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"

class dynamite;
class human;
class inventory;
class inventory_item;
class weapon_magazined;

class launcher_base {
public:
    // The launcher block, in file order.
    struct static_params {
        float throw_speed = 0;
        u32 explosion_delay = 0;
        bool auto_switch_ammo = false;
        // The grenade kinds (ammunition static-data keys), in switching
        // order: names up to version 26, identifiers after.
        u_vector16<u_identifier_typed<4>> noobe_ammo_sdata_arr;
        // The section "noobe_ammo_sdata"; its ammo_class is the first kind
        // (the invalid identifier for an empty list).
        ccartridge cartridge;
        u32 collision_exp_delay = 0;

        void load(u_archive& in, u16 version);
        // The kinds always as identifiers, the cartridge in place.
        void save(u_archive& out) const;
    };

    // The time of a launch that names none: the block's "explosion_delay".
    static constexpr u32 no_time = 0xFFFFFFFF;
    static constexpr u32 no_key = 0xFFFFFFFF;
    static constexpr u32 no_slot = 255;

    // ---- the mix-in's virtual operations, in slot order ----
    virtual ~launcher_base() = default;
    // Switches to the next grenade kind the inventory holds (next_ammo_type):
    // the grenades loaded go back to the old kind's item first.
    virtual void special_reload();
    // After a switch: the launcher weapon empties and asks for e_reload.
    virtual void on_ammo_type_selected(u8 kind, weapon_magazined& host) { (void)kind, (void)host; }
    virtual bool blank_fire() const { return false; }
    virtual weapon_magazined* get_weapon_magazined() { return nullptr; }
    virtual const weapon_magazined* get_weapon_magazined() const { return nullptr; }
    virtual const static_params* current_params() const { return launcher_record; }
    virtual void current_params(const static_params& record) { launcher_record = &record; }
    // The grenades W has loaded for this launcher: the firearm's count on
    // the launcher weapon, noobe_ammo_loaded on the attachment.
    virtual u32 grenades_loaded() const = 0;
    virtual void grenades_loaded(u32 count) = 0;

    // ---- the launcher's steps (a W is needed for each) ----
    // The trigger: with a grenade loaded, the shot's particles, one grenade
    // spent, armed, then launched through the view model's fire event
    // (on_dynamite_fire) when W has or makes a view model, else from
    // `origin` and `angles` at once. Nothing at all with none loaded.
    void fire_trace(const _vector& origin, const _vector& direction, const _vector& angles, int unused);
    // Launches from W's owner's fire parameters; the owner's target hears
    // of it. Nothing without a live owner.
    void on_dynamite_fire(u32 time, int noob);
    // The launch itself (the direction is not used): false, and nothing
    // thrown, unless armed and the inventory carries a grenade of the
    // current kind; the arming is consumed either way.
    bool fire_dynamite(const _vector& origin, const _vector& direction, const _vector& angles, u32 time, int noob);
    // Loads grenades from W's owner's inventory; the loaded count after
    // (with `check_only` what loading would give, changing nothing). One at
    // a time in tube mode; never past W's magazine_size.
    u32 reload_magazine(u32 count, int unused, int check_only);
    // With `keep` 0 the grenades loaded go back onto the current kind's
    // item (as far as its count holds them) and the rest stays loaded.
    void unload_magazine(int keep);
    // The kind a switch would choose: the first one after the current
    // (cyclically) whose key the inventory holds units of; else the
    // current one.
    u8 next_ammo_type() const;
    // The inventory's units of the current kind; 0 without an inventory.
    u32 ammo_available() const;
    // The slot of the current kind's item; no_slot without one.
    u32 allowed_slot() const;
    // W's magazine size minus its loaded count; 0 when `loaded_only` and
    // nothing is loaded.
    u32 current_dynamite(int loaded_only) const;
    void force_item_take(human* taker, bool flag) { (void)taker, (void)flag; }
    // The current kind's key: the list's entry at ammo_type; no_key past
    // the list or for an empty one.
    u32 current_key() const;
    // The grenade's launch timer: `now` plus the block's
    // "collision_exp_delay", saturated at the largest u32.
    static u32 launch_deadline(u32 now, u32 delay);

    // ---- level data and saved state ----
    // "noobe_ammo_loaded"; ammo_type back to the first kind.
    void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out) const;
    // "_fired_dynamite", "_ammo_type" (a kind past the list is 0, with a
    // "!" line).
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    u32 noobe_ammo_loaded = 0;
    bool fired_dynamite = false;
    u8 ammo_type = 0;
    // The mix-in's own record (its carrier's world object has `params`).
    const static_params* launcher_record = nullptr;

private:
    ::inventory* host_inventory() const;
    inventory_item* current_item(int flag) const;
    inventory_item* kind_item(u8 kind, int flag) const;
};
