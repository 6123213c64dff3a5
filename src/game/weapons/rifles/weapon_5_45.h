#pragma once
// weapon_5_45: the base of the 5.45 rifle family (rifles.h), a magazine
// weapon with a second kind of cartridge, the golden one: its own ballistic
// record, shot sound (slot 2), muzzle flame and smoke and cartridge
// textures. The holder switches kinds with a special reload (actions 32,
// 73, 74, or the reload key held); the switch is carried out by the empty
// reload's refill. In tube mode the special reload exchanges the
// under-barrel launcher's grenade kind instead, and the launcher's grenade
// models show by kind (attachment bits 31 and 34).
//
// It is never made by itself; its view model cweapon_5_45_hud_item is the
// base of the family's view models.
//
// Its record (weapon_5_45_static_params) is the magazine weapon's followed
// by the golden keys. Its level data are the magazine weapon's; the item's
// "bp_flags_c" says with bit 2 "golden_loot" that it was placed with golden
// cartridges loaded. Its saved state the magazine weapon's followed by "_golden_ammo" and
// "_is_noob_special_reload".
//
// Threads: the thread that updates the weapon (centity.h), as the magazine
// weapon; the texture copy "weapon_5_45:do_update_textures" runs from the
// game's frame callbacks on the same thread.

#include "game/weapons/magazined/weapon_magazined.h"
#include "uRender/front/texture.h"

class weapon_item_launcher;

struct weapon_5_45_static_params : weapon_magazined_static_params {
    u32 gold_ammo_class = 0xFFFFFFFF;
    // Its ammo_class is gold_ammo_class.
    ccartridge golden_cartridge;
    str_shared golden_flame_particles, golden_smoke_particles;
    motions_t anim_noob_bomb_exchange;
    str_shared noob_bomb_exchange_track;
    motions_t anim_noob_bolt_fixing;
    str_shared noob_shells_reload;
    str_shared golden_bullet_tex, golden_bullet_bump_tex, normal_bullet_tex, normal_bullet_bump_tex;
    // The shared cartridge textures "_patron" and "_patron_bump", and the
    // four named above, made by the load.
    urender::texture_ptr patron, patron_bump;
    urender::texture_ptr golden_bullet, golden_bullet_bump, normal_bullet, normal_bullet_bump;

    // The magazine weapon's keys, then "gold_ammo_class" (a name up to
    // version 26), its cartridge (section "gold_ammo_class"), the golden
    // particles, the exchange motions and track (precached), the bolt
    // fixing motions, "noob_shells_reload", "snd_golden_shoot_prefix"
    // (sound slot 2) and the four cartridge textures.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

class cweapon_5_45_hud_item : public cweapon_magazined_hud_item {
public:
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
};

class weapon_5_45 : public weapon_magazined {
public:
    using static_params = weapon_5_45_static_params;

    enum egolden_ammo : u8 { ga_normal = 0, ga_to_golden = 1, ga_to_normal = 2, ga_golden = 3 };
    // The special actions: golden and normal ammunition.
    static constexpr u32 golden_action = 73, normal_action = 74;
    // Bit 2 of "bp_flags_c".
    static constexpr u32 golden_loot_flag = 1u << 2;
    // The launcher's grenade models by kind.
    static constexpr u64 grenade_0_flag = u64(1) << 31;
    static constexpr u64 grenade_1_flag = u64(1) << 34;
    // The bolt-fixing gesture's channel.
    static constexpr u32 bolt_fixing_channel = 2;
    static constexpr const char* textures_call_target = "weapon_5_45:do_update_textures";

    // No queued texture copy outlives the rifle.
    ~weapon_5_45() override;
    const static_params& rifle_record() const { return *static_cast<const static_params*>(params); }
    weapon_5_45* dcast_weapon_5_45() override { return this; }

    // ---- the kind loaded ----
    // Golden cartridges in the magazine (ga_to_normal, ga_golden).
    bool golden_loaded() const { return (golden_ammo & ~u8(1)) == 2; }
    // Golden cartridges in use (ga_golden).
    bool golden_in_use() const { return golden_ammo == ga_golden; }
    const ccartridge& cartridge() const override { return golden_loaded() ? golden_cartridge : current_cartridge; }
    u32 golden_ammo_sdata_key() const override { return golden_cartridge.ammo_class; }
    // The inventory's item of the golden key while golden cartridges are
    // loaded; the base's otherwise.
    inventory_item* ammo_item() const override;
    // The owner carries golden, or normal, ammunition.
    virtual bool golden_ammo_available() const;
    bool normal_ammo_available() const;
    // In tube mode the base's; else the loaded kind's reserve, golden
    // cartridges falling back to normal ones.
    bool ammo_available() const override;
    bool can_special_golden() const override;
    bool can_special_normal() const override;
    const str_shared& flame_particles() const override;
    const str_shared& smoke_particles() const override;
    u32 get_shot_sound() const override { return golden_in_use() ? 2 : weapon_magazined::get_shot_sound(); }
    void update_balance(float& factor) override;
    bool net_add() const override { return golden_loaded(); }
    void net_add(bool value) override { golden_ammo = value ? ga_golden : ga_normal; }

    // ---- the switch ----
    // 32 the special reload, 73 golden, 74 normal (on press); the rest the
    // magazine weapon's.
    bool action(u32 kind, u32 flags, u32 key) override;
    // In tube mode with a launcher whose next kind differs: the grenade
    // exchange. Otherwise a switch to the other kind when it is carried,
    // asked as the empty reload; the aim remembered.
    virtual void special_reload();
    virtual void special_reload_golden();
    virtual void special_reload_normal();
    virtual void play_anim_noob_exchange();
    // A pending switch is carried out (the kind still carried when the
    // golden one is gone); else the base's.
    bool try_reload() override;
    // The refill (not a dry run) first takes the loaded kind out (without
    // "need_clip_out"), completes a pending switch or falls back to the
    // kind still carried, then fills from that kind.
    u32 reload_magazine(u32 count, int view, int dry) override;
    // The loaded kind back to the owning player's box (statistic 128, or
    // 133 with "golden_loot"); the money sound for golden cartridges.
    void unload_magazine(int full, int chamber) override;
    virtual void on_play_money_reload();
    void on_play_snd_unload() override;

    // ---- the launcher in tube mode ----
    // Outside tube mode or without a working launcher, the base's; in it,
    // "shells_reload" shows the grenades of the kind to come and
    // "finish_reload" loads the launcher (after the exchange when one is
    // pending); other tags do nothing.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The grenade models of the installed launcher (count 0xFFFFFFFF: its
    // loaded count; kind 255: its current kind).
    void update_noob_bombs_visibility(u32 count, u8 kind);
    // The base's shot, the grenade models, then in tube mode the bolt
    // fixing gesture.
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    // The launcher's reload (entering 34) in tube mode ends the bolt
    // fixing gesture.
    void do_state_switch(u8 state, int flag) override;
    // Nothing in tube mode.
    void update_oboyma_anim(u32 loaded) override;
    void update_oboyma_visibility(u32 loaded) override;
    void update_on_show_anim(u32 loaded) override;

    // ---- the world object ----
    // The golden cartridge from the record, as the magazine weapon takes
    // its own (an object made without level data has it too).
    void on_load_static_data() override;
    bool activate() override;
    // A pending switch returns to the kind loaded.
    void deactivate() override;
    // The base's, then the texture copy queued when none is.
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    // The golden cartridge from the record, the base's data: the item's
    // "bp_flags_c" with "golden_loot" loads golden cartridges; the textures
    // copied at once.
    void load_dynamic(u_archive& in, u16 version) override;
    // The base's, then "_golden_ammo" (above 3: normal, with a "!G" line)
    // and "_is_noob_special_reload".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // "_patron" and "_patron_bump" copy the golden or the normal textures
    // by the kind loaded.
    void do_update_textures();
    void copy_textures();

    ccartridge golden_cartridge;
    u8 golden_ammo = ga_normal;
    bool is_noob_special_reload = false;

protected:
    // The owner carries units of the ammunition `key`.
    bool carries(u32 key) const;
    // The working (or, with `installed`, any) under-barrel launcher.
    weapon_item_launcher* launcher(bool working) const;
    serializable_callback textures_callback();
};
