#pragma once
// weapon_uboynicheg: the drum shotgun ("WEAPON_UBOYNICHEG", also
// "WEAPON_BIGUN"), fed from a revolving drum of one chamber per magazine
// position. `shells` tells which drum_chambers hold a cartridge (bit 0 under the
// hammer; the drum_chambers fill from bit 0 upwards whenever the loaded count is
// set). Every shot turns the drum one step; a chamber that comes up empty
// is passed by a dry-fire turn (67). The reload is a machine of small
// steps (`reload_state`: gate in, one cartridge per "event_reload_shell"
// tag, gate out), or the fast reload of an empty drum; a fire or aim press
// during it ends it once a cartridge is in (45).
//
// The drum's motion tables hold six drum_chambers: a larger magazine, or a
// saved `shells`, "_shell_to_reload" or "_baraban_idle_idx" from 6 on,
// turns and counts but has no motion or bone there.
//
// Its view model weapon_uboynicheg_hud_item plays a camera track per
// motion by name parts and the cartridge motion of a single load.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"

namespace uboynicheg_data {
inline constexpr u32 drum_chambers = 6;
inline constexpr u8 dry_turn = 67;
// The fire-trigger kind bit of this weapon.
inline constexpr int drum_trigger_bit = 1 << 2;
// Reload steps (`reload_state`).
inline constexpr u8 step_none = 0, step_shell = 1, step_left_in = 2, step_right_to_left = 4, step_shell_right = 17,
                    step_right_in = 18, step_shell_third = 19, step_left_out = 32, step_fast = 37,
                    step_fast_turn = 39, step_right_out = 48;
} // namespace uboynicheg_data

struct weapon_uboynicheg_static_params : weapon_magazined_static_params {
    str_shared anim_reload_left_in, anim_reload_right_in, anim_reload_right_to_left, anim_reload_left_out,
        anim_reload_right_out, anim_reload_fast, anim_shoot_empty;
    motions_t anim_reload_shell;
    str_shared event_reload_shell, event_rotate_baraban;
    u16 bone_patron_shoot = none, bone_patron_reload = none;
    u16 bone_part_baraban = none, bone_part_patron_shoot = none, bone_part_mehanism = none;
    u16 anim_mehanism_shoot = none;
    str_shared anim_baraban_shoot_prefix, anim_patron_shoot_prefix, anim_oboyma_idle_prefix;
    // The drum turns, thrown-cartridge motions and drum rest poses of the
    // six drum_chambers (0xFFFF when missing).
    u16 baraban_shoot[uboynicheg_data::drum_chambers], patron_shoot[uboynicheg_data::drum_chambers],
        oboyma_idle[uboynicheg_data::drum_chambers];

    weapon_uboynicheg_static_params();
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_uboynicheg_hud_static_params : magazined_hud_static_params {
    u16 bone_part_patron_reload = none;
    chud_item_container::motions_t anim_reload_shell;
    u16 anim_shoot_empty = none;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_uboynicheg_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_uboynicheg_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;

    const static_params& uboynicheg_params() const { return *static_cast<const static_params*>(params); }

    // This weapon plays no shot camera track from here.
    void on_shoot(u32, float) override {}
    // The base's; a motion whose name passes check_camera_track plays its
    // camera track, the one before stopped.
    void on_seq_start(u32 seq) override;
    // Shows `bone` and plays cartridge motion `index` on its part.
    void on_reload_start(u32 index, u16 bone);
    // The base's time tracks; else "_reload_" (flags 32); else "_shtyk_",
    // "_strong_", "_butt_", "_shoot_empty_" (flags 1).
    static bool check_camera_track(const str_shared& motion, u32& flags);
    // The name kept in the started track's record.
    static constexpr const char* hit_track = "uboyhicheg_hit";
};

class weapon_uboynicheg : public weapon_magazined {
public:
    using static_params = weapon_uboynicheg_static_params;

    const static_params& uboynicheg_record() const { return *static_cast<const static_params*>(params); }

    // ---- saved state ----
    void load_dynamic(u_archive& in, u16 version) override;
    // The magazine weapon's, then "_shells", "_reload_state",
    // "_shell_to_reload", "_baraban_idle_idx".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- shots and the drum ----
    bool sp_can_fire() const override;
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    void do_state_switch(u8 state, int flag) override;
    void do_hack_state(u8 state) override;
    void update_fsm() override;
    bool is_triggered(int mask, int) const override { return (mask & uboynicheg_data::drum_trigger_bit) != 0; }
    // The loaded-count setter: the base's, then the shells synced.
    void ammo_loaded(u32 count) override;
    using weapon_magazined::ammo_loaded;
    void update_on_shoot_anim(u32 loaded) override;
    void update_on_show_anim(u32 loaded) override;
    void update_oboyma_visibility(u32) override;
    void update_oboyma_anim(u32) override {}
    // The drum turns one step (also the tag "event_rotate_baraban").
    virtual void update_on_rotate_baraban();

    // ---- the reload ----
    bool can_reloading() const override;
    void reload() override;
    void switch2_reload() override;
    void switch2_reload_empty() override { switch2_reload(); }
    bool can_update_target() const override;
    void action_fire_start(bool quiet) override;
    void action_aim_start(bool quiet) override;
    void deactivate() override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    u32 reload_magazine(u32 count, int view, int dry) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void play_anim_reload() override;

    // `shells` = the lowest ammo_loaded() bits.
    void sync_shells();
    void pick_next_reload_state();
    void on_reload_shell(u32 index);
    void hide_special_shells();
    void switch2_shoot_empty();

    u8 shells = 0;
    u8 reload_state = 0;
    u8 shell_to_reload = 0;
    u8 baraban_idle_idx = 0;

private:
    bool bit(u32 i) const { return (shells >> i) & 1; }
    // The view model's model, else the weapon's own.
    urender::model* drum_model() const;
    void play_on_drum(u16 part, u16 motion) const;
    void bone_visible(u16 bone, bool visible) const;
    // The cartridge bone of drum position `position` (none from 6 on).
    u16 patron_bone(u32 position) const;
    // Steps 1 to 4 of a reload motion's end.
    void reload_motion_end(bool cut_short);
    void finish_reload_steps();
    // A dry-fire turn when the chamber under the hammer is empty but the
    // drum holds cartridges.
    void dry_turn_if_empty_chamber();
};
