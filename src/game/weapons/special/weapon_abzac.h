#pragma once
// weapon_abzac: the rifle with an alternative fire mode ("WEAPON_ABZAC").
// The aim key starts a volley (state 48) with its own rate, shot sound
// (slot 19), shot particles and shot motions; after "ugly_fire_count" shots
// or an empty magazine the rifle recovers (state 67) through its own motion
// and camera track. During the volley the holder may crouch, sprint, jump
// or change weapon only where the record allows it. Without "ad_autofire"
// (attachment bit 14) the fire key fires single shots.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/throwables/shooting_data.h"

namespace abzac_data {
inline constexpr u8 volley_state = 48, recovery_state = 67;
inline constexpr u32 ugly_sound = 19, sound_count = 20;
inline constexpr u64 compens_flag = u64(1) << 18, autofire_flag = u64(1) << 14;
// The holder's inventory step once the recovery motion has ended.
inline constexpr u32 recovered_step = 255;
// The shot motion of a volley draw `r` among `count`; none (count) when
// the set has no motion.
u32 volley_motion(u32 r, u32 count);
} // namespace abzac_data

struct weapon_abzac_static_params : weapon_magazined_static_params {
    motions_t shot_attack_meh;
    bool one_shot_mode = false;
    bool allow_alt_change = false, allow_alt_crouch = false, allow_alt_sprint = false, allow_alt_jump = false;
    u8 ugly_fire_count = 0;
    // Seconds per shot: 60 / "ugly_rpm".
    float ugly_rpm = 0;
    shooting_particles_data ugly_particles;
    str_shared anim_return_to_normal;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_abzac_hud_static_params : magazined_hud_static_params {
    str_shared ugly_out_track;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_abzac_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_abzac_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;

    // No shot camera track from the magazine view model's shot.
    void on_shoot(u32, float) override {}
};

class weapon_abzac : public weapon_magazined {
public:
    using static_params = weapon_abzac_static_params;

    const static_params& abzac_record() const { return *static_cast<const static_params*>(params); }
    bool autofire() const { return (attach_flags() & abzac_data::autofire_flag) != 0; }
    // The volley or the recovery runs, or a volley's shots are counted.
    bool in_ugly_fire() const { return in(abzac_data::volley_state) || in(abzac_data::recovery_state) || ugly_shots; }

    // ---- keys ----
    bool action(u32 kind, u32 flags, u32 key) override;
    bool need_aim_toggle() const override { return false; }
    void action_fire_start(bool quiet) override;
    void action_fire_end(bool friend_idle, bool quiet) override;
    void action_aim_start(bool quiet) override;
    void action_aim_stop(bool friend_idle, bool quiet) override;
    void stop_shooting() override;

    // ---- the volley ----
    void on_shot(int flag, int silent) override;
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    void switch2_ugly_out();
    void on_animation_end(const str_shared& name, s32 tag) override;
    float rpm() const override;
    u32 get_shot_sound() const override;
    const shooting_particles_data& particles_data() const override;
    void play_anim_shoot() override;
    void on_hud_shoot() override;

    // ---- the holder ----
    bool can_changed() const override { return allowed(abzac_record().allow_alt_change); }
    bool allow_crouch() const override { return allowed(abzac_record().allow_alt_crouch); }
    bool allow_sprint() const override;
    bool allow_jump() const override;
    bool is_item_busy() const override;
    bool can_switch_state() const override;
    void wish_gasmask_clear() override;

    // ---- reload and cartridges ----
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    u32 reload_magazine(u32 count, int view, int dry) override;
    void finish_reload() override { clip_out = false; }
    void fake_reload() override {}
    void play_anim_reload() override;
    void play_anim_reload_empty() override;
    void update_oboyma_anim(u32) override {}
    void update_oboyma_visibility(u32 loaded) override;
    void update_optika_visibility(int) override {}
    void update_on_shoot_anim(u32) override {}
    void deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    u8 ugly_shots = 0;

private:
    // The state is 67, the record allows it, or no volley runs.
    bool allowed(bool allow) const { return in(abzac_data::recovery_state) || allow || (!in(48) && ugly_shots == 0); }
    void play_clip_motion();
};
