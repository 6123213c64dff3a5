#pragma once
// Buckshot from a shotgun's own shells:
//
//   shotgun_base          the mix-in: the shell kind and cartridge (its
//                         parameter block), the shells loaded, loading
//                         shells from the carrier's box, the pellets of a
//                         shot, unloading and the inventory queries
//   weapon_item_shotgun   the under-barrel shotgun, an attachment that its
//                         host firearm works in tube mode ("noobegun");
//                         registered as "WEAPON_ITEM_NOOBEGUN"
//   weapon_shotgun        a magazine firearm whose magazine holds the shells;
//                         no class name registers it
//
// Every step acts for the firearm W that the shotgun works for
// (get_weapon_magazined): the under-barrel shotgun counts its own shells,
// the standalone one its magazine (shells_loaded).
//
// Threads: the thread that updates the weapon (centity.h).

#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"

class human;
class weapon_ammo;

class shotgun_base {
public:
    // The shotgun's block, in file order: "noobe_ammo_sdata" (a name up to
    // version 26, its identifier after; empty is 0xFFFFFFFF) and the section
    // of the same name, the cartridge, whose key becomes the shell kind.
    struct static_params {
        u32 noobe_ammo_sdata = 0xFFFFFFFF;
        ccartridge cartridge;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    virtual ~shotgun_base() = default;
    virtual weapon_magazined* get_weapon_magazined() { return nullptr; }
    virtual const weapon_magazined* get_weapon_magazined() const { return nullptr; }
    virtual const static_params* shotgun_params() const { return shotgun_record; }
    virtual void shotgun_params(const static_params& record) { shotgun_record = &record; }
    // The shells W has loaded for this shotgun.
    virtual u32 shells_loaded() const = 0;
    virtual void shells_loaded(u32 count) = 0;

    // Loads shells from W's carrier: one in tube mode, else `count`, never
    // past W's magazine_size, at most what the carried box of the shell
    // kind holds; with `check_only` nothing moves. A W without any view
    // model is filled by its own force_reload. The shells loaded after.
    u32 reload_shells(u32 count, int check_only);
    // With W carried: the shot's particles and light, then "buck_shot"
    // pellets (none when not positive, at most the magazine weapon's cap)
    // with bit 0 of the shot's flag byte; one shell spent.
    void fire_shells(const _vector& pos, const _vector& dir, const _vector& up, int id);
    // With `keep` 0 the shells are dropped (they do not go back).
    void unload_shells(int keep);
    // The carried box's shells of the kind; 0 without a box.
    u32 shells_available() const;
    // The slot of the carried box of the kind, 255 without one.
    u32 shells_slot() const;
    // A taker whose inventory holds fewer shells of the kind than W has
    // loaded leaves W empty.
    void take_shells(human* taker);
    // The "shells_reload" tag loads one shell.
    void on_shells_tag(const uskeleton::time_tag& tag);

    u32 noobe_ammo_loaded = 0;
    const static_params* shotgun_record = nullptr;

private:
    weapon_ammo* carried_box() const;
};

// The under-barrel shotgun's view model: a plain attachment's.
using weapon_item_shotgun_hud_item = weapon_item_hud_item;

class weapon_item_shotgun : public weapon_item, public shotgun_base {
public:
    // The attachment's parameters, then the shotgun's block (no section).
    struct static_params : weapon_item_static_params {
        shotgun_base::static_params shotgun;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& shotgun_item_record() const { return *static_cast<const static_params*>(params); }

    // The host firearm, as a magazine weapon.
    weapon_magazined* get_weapon_magazined() override { return attacher_firearm(); }
    const weapon_magazined* get_weapon_magazined() const override { return attacher_firearm(); }
    const shotgun_base::static_params* shotgun_params() const override;
    using shotgun_base::shotgun_params;
    u32 shells_loaded() const override { return noobe_ammo_loaded; }
    void shells_loaded(u32 count) override { noobe_ammo_loaded = count; }

    bool working() const override { return working_flag; }
    void working(bool on) override { working_flag = on; }
    bool passive() const override { return false; }
    u32 ammo_loaded() const override { return noobe_ammo_loaded; }
    void ammo_loaded(u32 count) override { noobe_ammo_loaded = count; }
    u32 ammo_sdata_key() const override;
    u32 allowed_slot() const override { return shells_slot(); }
    bool ammo_available() const override { return shells_available() != 0; }
    void force_item_take(human* taker, bool) override { take_shells(taker); }
    void fire_trace(const _vector& pos, const _vector& dir, const _vector& up, u32 id) override
    {
        fire_shells(pos, dir, up, int(id));
    }
    void unload_magazine(u32 keep) override { unload_shells(int(keep)); }
    u32 reload_magazine(u32 count, int, int check_only) override { return reload_shells(count, check_only); }

    // The attachment's level data, then "noobe_ammo_loaded" (cut, with a
    // line, to the add-on's magazine).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    bool working_flag = false;
};

class weapon_shotgun : public shotgun_base, public weapon_magazined {
public:
    // The magazine weapon's parameters, then the section "shotgun".
    struct static_params : weapon_magazined::static_params {
        shotgun_base::static_params shotgun;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    weapon_magazined* get_weapon_magazined() override { return this; }
    const weapon_magazined* get_weapon_magazined() const override { return this; }
    const shotgun_base::static_params* shotgun_params() const override;
    using shotgun_base::shotgun_params;
    u32 shells_loaded() const override { return weapon_magazined::ammo_loaded(); }
    void shells_loaded(u32 count) override { weapon_magazined::ammo_loaded(count); }

    using weapon_magazined::ammo_loaded;
    u32 ammo_sdata_key() const override;
    bool ammo_available() const override { return shells_available() != 0; }
    void force_item_take(human* taker, bool) override { take_shells(taker); }
    u32 reload_magazine(u32 count, int, int check_only) override { return reload_shells(count, check_only); }
    void unload_magazine(int keep, int) override { unload_shells(keep); }
    void fire_trace(const _vector& pos, const _vector& dir, const _vector& up, int id) override
    {
        fire_shells(pos, dir, up, id);
    }
    // Only "shells_reload" acts (one shell); the magazine weapon's tags do
    // not run.
    void on_event(const uskeleton::time_tag& tag, float, float) override { on_shells_tag(tag); }

    // The magazine weapon's level data, then in the section "shotgun"
    // "noobe_ammo_loaded".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
};
