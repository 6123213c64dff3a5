#pragma once
// weapon_magazined: the magazine firearm, base of every firearm the class
// registry makes (firearms.h); its view model is cweapon_magazined_hud_item.
//
// Over the weapon it keeps the cartridges loaded in barrel and magazine,
// the current cartridge (the record's default cartridge until another is
// loaded), the installed attachment flags and the script's fire and
// ignore-ammo flags, and answers the small queries of a firearm: whether it
// fires, reloads or is ready, which ammunition it takes, how its generic
// item parameters are named. Its parameter parts are
// weapon_magazined_params.h.
//
// Here only what those queries need is built: loading takes what it is
// given (no inventory is searched), and attachments are flags.
//
// Threads: the thread that updates the weapon (centity.h), as the weapon.

#include "core/types.h"
#include "game/weapons/ccartridge.h"
#include "game/weapons/cweapon_magazined_hud_item.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_magazined_params.h"

class weapon_magazined : public weapon {
public:
    using static_params = weapon_magazined_static_params;

    // Attachment flag bits of the underbarrel tube and gun.
    static constexpr u64 noobtube_flag = u64(1) << 15;
    static constexpr u64 noobgun_flag = u64(1) << 16;

    const static_params& firearm_record() const { return *static_cast<const static_params*>(params); }

    // ---- the weapon's queries ----
    bool can_kill() const override { return ammo_loaded() > 0; }
    bool ready_to_kill() const override { return ammo_loaded() > 0 && (in(0) || in(5)); }
    bool is_firing() const override;
    bool is_reloading() const override;
    bool sp_can_fire() const override;
    bool sp_can_switch_fire() const override;
    bool is_vs_fire() const override { return vs_fire; }
    bool need_crosshair() const override { return need_crosshair_flag; }
    u64 attach_flags() const override { return attachments; }
    bool noobetube_visible() const override { return (attachments & noobtube_flag) != 0; }
    bool noobegun_visible() const override
    {
        return (attachments & noobgun_flag) != 0 && (attachments & noobtube_flag) == 0;
    }
    // The view model's compensation aim track; the view model is made
    // first when there is none. Empty while another object holds the view
    // model of the record.
    const str_shared& idle_comp_track() const override;
    u32 ammo_loaded() const override { return barrel + magazine; }
    u32 ammo_sdata_key() const override { return current_cartridge.ammo_class; }

    // ---- the firearm's own ----
    // Fills the barrel first (up to max_bullets_in_burrel), then the
    // magazine.
    virtual void ammo_loaded(u32 count);
    // With subject 0: the magazine's cartridges, and the barrel's with
    // `with_barrel`.
    virtual u32 available_ammo_count(bool with_barrel, u32 subject) const;
    virtual u32 magazine_size() const { return firearm_record().mag_size; }
    virtual u32 max_bullets_in_burrel() const { return firearm_record().max_bullets_in_burrel; }
    // Whether the owner carries ammunition of the current key.
    virtual bool ammo_available() const;
    virtual bool unlimited_ammo() const { return false; }
    // Loads at most `count` until barrel and magazine hold magazine_size;
    // the count loaded. With `check_only` nothing changes.
    virtual u32 reload_magazine(u32 count, int flag, int check_only);
    virtual bool can_reloading() const;
    bool need_drop_shell() const override;
    // The script's ignore-ammo flag; an empty firearm gets one bullet while
    // it is set.
    virtual bool vs_ignore_ammo();
    virtual void vs_ignore_ammo(bool on) { ignore_ammo = on; }
    bool valid_for_ui_render() const override { return ui_render; }
    virtual u32 units_loaded() const { return ammo_loaded(); }
    virtual u32 ammo_to_fire() const { return 1; }
    virtual const ccartridge& cartridge() const { return current_cartridge; }
    virtual const u32& ammo_sdata() const { return current_cartridge.ammo_class; }
    virtual u32 get_shot_sound() const { return 1; }
    virtual u32 get_shot_sound_id() const { return get_shot_sound(); }
    virtual void fake_reload() { (void)reload_magazine(2147483647u, 1, 0); }
    using weapon::set_attaches;
    virtual void set_attaches(u64 flags) { attachments = flags; }
    virtual void reset_attaches() { set_attaches(firearm_record().attach_flags); }
    virtual bool can_do_something(const cplayer*) const { return true; }
    virtual bool patron_bone_recursive() const { return true; }
    virtual bool aimed_empty_click() const { return false; }
    virtual void on_attach_added(uobject* item) { (void)item; }
    virtual void mech_up() {}
    virtual void sniper_reload() {}
    virtual void check_special_state() {}
    virtual void update_on_start_mech_reload(u32 time) { (void)time; }
    virtual void update_on_start_oboyma_reload(u32 time, u32 count) { (void)time, (void)count; }
    virtual void force_item_take(human* taker, bool flag) { (void)taker, (void)flag; }

    // ---- the inventory item ----
    const char* p1_u32() const override { return "ammo_loaded"; }
    const char* p2_u32() const override { return "ammo_balance"; }
    const char* p3_u32() const override { return "ammunition"; }
    const char* p1_u32_editor() const override { return "Weapon\\Ammo Loaded"; }
    const char* p2_u32_editor() const override { return "Weapon\\Ammo Balance"; }
    const char* p3_u32_editor() const override { return "Weapon\\Ammunition"; }

    // ---- the world object ----
    // The record's default cartridge and attachment set.
    void on_load_static_data() override;
    weapon_magazined* dcast_weapon_magazined() override { return this; }

    // ---- fields, in order ----
    u32 barrel = 0;
    u32 magazine = 0;
    bool vs_fire = false;
    bool ignore_ammo = false;
    bool need_crosshair_flag = false;
    bool ui_render = false;
    // Raised while the firearm works on an attachment's ammunition.
    bool attach_ammo = false;
    u64 attachments = 0;
    ccartridge current_cartridge;
};
