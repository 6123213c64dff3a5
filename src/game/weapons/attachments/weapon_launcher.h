#pragma once
// weapon_launcher: the magazine firearm whose main action is the grenade
// launcher (launcher_base first, then weapon_magazined; launcher_base.h
// tells how a launcher loads, fires and switches its grenades). Its clip
// holds one grenade; its grenades are the firearm's loaded count, stored
// with the firearm's data. The record is the firearm's parameters, then the
// launcher block in the section "launcher".
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/attachments/launcher_base.h"
#include "game/weapons/magazined/weapon_magazined.h"

class weapon_launcher : public launcher_base, public weapon_magazined {
public:
    struct static_params : weapon_magazined::static_params, launcher_base::static_params {
        // The firearm part, then the launcher block in the section
        // "launcher", written as that section so that it loads back.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // Input actions of its own.
    static constexpr u32 aim_action = 30;
    // The state a kind switch asks for (e_reload).
    static constexpr u8 reload_state = 9;

    weapon_magazined* get_weapon_magazined() override { return this; }
    const weapon_magazined* get_weapon_magazined() const override { return this; }
    u32 grenades_loaded() const override { return weapon_magazined::ammo_loaded(); }
    void grenades_loaded(u32 count) override { weapon_magazined::ammo_loaded(count); }
    // The firearm empties and asks for e_reload, so that the new kind is
    // loaded by the reload cycle.
    void on_ammo_type_selected(u8 kind, weapon_magazined& host) override;

    // ---- level data and saved state ----
    // The firearm's level data, then "noobe_ammo_loaded" in the section
    // "launcher" (the kind back to the first).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The firearm's saved state, then "_fired_dynamite" and "_ammo_type".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // Aiming (30) is refused; the special key (32) switches the grenade
    // kind on its press and is taken in any case; the rest is the
    // firearm's.
    bool action(u32 kind, u32 flags, u32 key) override;
    void force_item_take(human* taker, bool flag) override { weapon_magazined::force_item_take(taker, flag); }
    weapon_launcher* dcast_weapon_launcher() override { return this; }
    bool ammo_available() const override { return launcher_base::ammo_available() != 0; }
    u32 reload_magazine(u32 count, int unused, int check_only) override
    {
        return launcher_base::reload_magazine(count, unused, check_only);
    }
    // With `keep` 0 (the clip taken out) every loaded grenade goes back
    // onto the carried item of the current kind, unscaled; what its count
    // cannot hold stays loaded. A full unload keeps them.
    void unload_magazine(int keep, int chamber) override
    {
        (void)chamber;
        launcher_base::unload_magazine(keep);
    }
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override
    {
        launcher_base::fire_trace(point, direction, side, flag);
    }
    // A clip of the launcher holds one shot.
    virtual u32 oboyma_size() const { return 1; }
    // The firearm's "shells_reload" tag loads one grenade; every other tag
    // is the firearm's.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;

    // The record the object-model part points into.
    const static_params* current_params() const override
    {
        return static_cast<const static_params*>(weapon_magazined::params);
    }
    // Points the inventory-item, object-model, shooting and hud-container
    // parts at `record`; nothing else changes.
    void current_params(const static_params& record);
    using launcher_base::current_params;

    void on_load_static_data() override;
};
