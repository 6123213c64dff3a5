#pragma once
// The grenade launcher's parts as the firearm registrations lay them out:
// launcher_base, the mix-in that keeps the grenade kinds, the kind in use
// and the armed flag, with its parameter block (the section "launcher" of
// a launcher weapon's record); and weapon_launcher, the magazine firearm
// whose main action is the launcher (launcher_base first, then
// weapon_magazined).
//
// Here are the data, the block's loading, the queries of the firearm part
// and the clip-out unload; firing, loading and switching grenades are the
// launcher's own operations, not built yet.
//
// Threads: the thread that updates the weapon (centity.h).

#include "core/containers/u_vector.h"
#include "core/strings/u_identifier.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/magazined/weapon_magazined.h"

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
        // The section "noobe_ammo_sdata"; its ammo_class is the first kind.
        ccartridge cartridge;
        u32 collision_exp_delay = 0;

        void load(u_archive& in, u16 version);
        // The kinds always as identifiers, the cartridge in place.
        void save(u_archive& out) const;
    };

    virtual ~launcher_base() = default;
    virtual bool blank_fire() const { return false; }
    virtual weapon_magazined* get_weapon_magazined() { return nullptr; }
    virtual const weapon_magazined* get_weapon_magazined() const { return nullptr; }
    virtual const static_params* current_params() const { return launcher_record; }
    virtual void current_params(const static_params& record) { launcher_record = &record; }

    u32 noobe_ammo_loaded = 0;
    bool fired_dynamite = false;
    u8 ammo_type = 0;
    // The mix-in's own record (its carrier's world object has `params`).
    const static_params* launcher_record = nullptr;
};

class weapon_launcher : public launcher_base, public weapon_magazined {
public:
    struct static_params : weapon_magazined::static_params, launcher_base::static_params {
        // The firearm part, then the launcher block in the section
        // "launcher", written as that section so that it loads back.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    weapon_magazined* get_weapon_magazined() override { return this; }
    const weapon_magazined* get_weapon_magazined() const override { return this; }
    void force_item_take(human* taker, bool flag) override { weapon_magazined::force_item_take(taker, flag); }
    // A clip of the launcher holds one shot.
    virtual u32 oboyma_size() const { return 1; }
    weapon_launcher* dcast_weapon_launcher() override { return this; }
    // A full unload keeps the grenades loaded. The clip taken out (a
    // partial unload) puts every loaded grenade back into the carried box
    // of the current kind, unscaled; what the box's count cannot hold stays
    // loaded. Nothing without an inventory or such a box.
    void unload_magazine(int full, int chamber) override;
    // The grenade kind in use: the current entry of "noobe_ammo_sdata_arr",
    // 0xFFFFFFFF when the index is past the list.
    u32 current_grenade_key() const;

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
