#pragma once
// weapon_item_launcher: the under-barrel grenade launcher, an attachment
// (weapon_item first, then launcher_base; launcher_base.h tells how it
// loads, fires and switches) that its host firearm works in tube mode.
// Registered as "WEAPON_ITEM_NOOBETUBE". Its grenades are its own
// noobe_ammo_loaded, kept in its level data; a kind switch leaves it empty
// until it is reloaded; taken off, it hands its grenades back.
//
// Its record is the attachment's parameters directly followed by the
// launcher block (no section), then its view model's part.
//
// Threads: the thread that updates the host firearm (centity.h).

#include "game/weapons/attachments/launcher_base.h"
#include "game/weapons/attachments/weapon_item.h"

// The under-barrel launcher's view model: while it waits to be attached
// to the firearm's view model (need_attach), it takes only motions its
// skeleton has; the plain attachment's takes none then.
class weapon_item_launcher_hud_item : public weapon_item_hud_item {
public:
    using weapon_item_hud_item::weapon_item_hud_item;
    bool valid_for_anim(const str_shared& name) const override;
};

class weapon_item_launcher : public weapon_item, public launcher_base {
public:
    struct static_params : weapon_item_static_params {
        launcher_base::static_params launcher;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& launcher_item_record() const { return *static_cast<const static_params*>(params); }

    // ---- the mix-in ----
    // The host firearm, as a magazine weapon; null without a live one.
    weapon_magazined* get_weapon_magazined() override { return attacher_firearm(); }
    const weapon_magazined* get_weapon_magazined() const override { return attacher_firearm(); }
    // The record's launcher block; null before the record is bound.
    const launcher_base::static_params* current_params() const override;
    // Binds the record (the three parameter parts start at it).
    void current_params(const static_params& record) { params = &record; }
    using launcher_base::current_params;
    u32 grenades_loaded() const override { return noobe_ammo_loaded; }
    void grenades_loaded(u32 count) override { noobe_ammo_loaded = count; }
    void on_ammo_type_selected(u8, weapon_magazined&) override {}

    // ---- the attachment ----
    // Taken off: the grenades go back to the inventory.
    void attacher_drop() override { launcher_base::unload_magazine(0); }
    bool working() const override { return working_flag; }
    void working(bool on) override { working_flag = on; }
    bool passive() const override { return false; }
    u32 allowed_slot() const override { return launcher_base::allowed_slot(); }
    bool ammo_available() const override { return launcher_base::ammo_available() != 0; }
    u32 ammo_loaded() const override { return noobe_ammo_loaded; }
    void ammo_loaded(u32 count) override { noobe_ammo_loaded = count; }
    u32 ammo_sdata_key() const override { return current_key(); }
    void force_item_take(human* taker, bool flag) override { launcher_base::force_item_take(taker, flag); }
    void special_reload() override { launcher_base::special_reload(); }
    void fire_trace(const _vector& origin, const _vector& direction, const _vector& angles, u32 flag) override
    {
        launcher_base::fire_trace(origin, direction, angles, int(flag));
    }
    void unload_magazine(u32 keep) override { launcher_base::unload_magazine(int(keep)); }
    u32 reload_magazine(u32 count, int unused, int check_only) override
    {
        return launcher_base::reload_magazine(count, unused, check_only);
    }
    weapon_item_launcher* dcast_weapon_item_launcher() override { return this; }

    // ---- level data and saved state ----
    // The attachment's level data, then "noobe_ammo_loaded" (the kind back
    // to the first).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The attachment's saved state, then "_fired_dynamite", "_ammo_type".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    bool working_flag = false;
};
