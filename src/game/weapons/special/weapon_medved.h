#pragma once
// weapon_medved: the dynamite launcher ("WEAPON_MEDVED"), a launcher weapon
// (weapon_launcher) whose clip holds a few charges. The aim key sets the
// fuse time (6, 4, 2, 4, 6 s ...) while the fuse line ("line", level data)
// is fitted; the gun never aims. A shot leaves at the fire motion's
// "event_fire_dynamite" tag with that fuse (a record that names no such tag
// fires in the trigger, as every launcher does). The reload opens the clip
// (9 or 49), loads one charge per pass of state 67 and closes it (68). The
// charges left show as attachment parts: bits 33, 32, 31 for the first
// ammunition type, 36, 35, 34 for the third.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/attachments/weapon_launcher.h"

namespace medved_data {
inline constexpr u32 clip_motions = 3;
inline constexpr u8 load_state = 67, close_state = 68;
inline constexpr s32 fuse_first = 6, fuse_step_first = 2, fuse_min = 2, fuse_max = 6;
// The fire-trigger kind bit of this weapon.
inline constexpr int medved_trigger_bit = 1 << 15;
// The attachment word of `n` charges of ammunition type `type`.
u64 clip_parts(u32 type, u32 n);
} // namespace medved_data

struct weapon_medved_static_params : weapon_launcher::static_params {
    str_shared event_fire_dynamite;
    chud_item_container::motions_t anim_reload_dynamite, anim_reload_out, anim_holster_reload;
    str_shared anim_clip_prefix, bone_dulo_prefix, anim_oboyma_idle_prefix;
    // By "s_anim_format" of the prefixes and 0 to 2 (0xFFFF when missing).
    u16 clip[medved_data::clip_motions], clip_idle[medved_data::clip_motions];
    // By "%s%d"; read and kept only.
    u16 dulo[medved_data::clip_motions];

    weapon_medved_static_params();
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_medved_hud_static_params : magazined_hud_static_params {
    str_shared reload_dynamite_track, reload_out_track;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_medved_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_medved_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;

    const static_params& medved_params() const { return *static_cast<const static_params*>(params); }

    // The base's, then a channel for the motion "line".
    void init() override;
    void deinit() override;
    // "reload_out_track" in place of the base's reaction.
    void on_reload_end() override;
    void on_shoot(u32, float) override {}
    void on_reload_dynamite();

    s32 line_channel = -1;
};

class weapon_medved : public weapon_launcher {
public:
    using static_params = weapon_medved_static_params;

    const static_params& medved_record() const { return *static_cast<const static_params*>(weapon_magazined::params); }

    // ---- level data and saved state ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;

    // ---- the fuse ----
    bool action(u32 kind, u32 flags, u32 key) override;
    void update_line();
    void update_line_param();
    void update_state(u32 dt) override;
    bool bayonet_visible() const override { return line; }
    bool need_aim_toggle() const override { return false; }
    bool is_triggered(int mask, int) const override { return (mask & medved_data::medved_trigger_bit) != 0; }

    // ---- firing ----
    void action_fire_start(bool quiet) override;
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    virtual void on_dynamite_fire(u32 delay, int flag);

    // ---- the clip and the reload loop ----
    void ammo_loaded(u32 count) override;
    using weapon_magazined::ammo_loaded;
    // In the grenade slots (3, 9, 13) the loaded charges count with the
    // owner's item of the current kind when that item lies in the slot;
    // the firearm's answer otherwise.
    u32 add_items_loaded(u32 slot) const override;
    void update_mag(u32 index);
    void update_on_idle_anim(u32 count);
    void update_oboyma_visibility(u32 n) override;
    void update_oboyma_anim(u32) override {}
    void update_on_show_anim(u32) override {}
    void update_on_shoot_anim(u32) override {}
    void play_anim_show() override;
    void play_anim_reload() override;
    void play_anim_hide() override;
    void special_reload() override;
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    bool is_reloading() const override;
    bool can_update_target() const override;
    bool can_dynamite_load() const;
    void switch2_dynamite_load();
    void switch2_reload_out();
    // Into the player's box of the current key, within its room; what it
    // cannot take is lost.
    void unload_magazine(int full, int chamber) override;

    s32 fuse_time = medved_data::fuse_first;
    s32 fuse_step = medved_data::fuse_step_first;
    bool line = false;
    bool holster_reload = false;

private:
    // The loop's last step started a motion (one whose end moves it on).
    bool motion_played = true;
    void steps_without_motions();
    void play_clip(u16 motion) const;
    weapon_medved_hud_item* medved_view() const;
};
