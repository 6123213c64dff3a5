#pragma once
// weapon_hellbreath: the pneumatic charge gun ("WEAPON_HELLBREATH"). Its
// shots draw on a charge level V that the pressure P must catch up with:
// each shot lowers V by its charge k and P by "shot_overdrop" x k; P then
// recovers toward V at "after_shot_increase" a second while the charging
// sound plays, and a shot before it has recovered is weaker by
// m + (1 - m) R ("min_pover_coeff" m, R how far P came back). Pumping lifts
// V with P. The fatality (state 73, entered from e_idle) fires one bullet
// of the "melee_ammo_class" cartridge at "event_fatality", within
// "fatality_distance"; its hit spends "fatality_pressure_drop". The bullet
// server knows the gun through uobject::dcast_weapon_hellbreath.
//
// Level data adds "ad_battery" (bit 21) and "ad_capacitor" (bit 22); V
// and the last shot's pressure Q start at the loaded pressure, R at 1.
// Neither is saved with the game.
//
// Threads: as weapon_pneumo.

#include "game/weapons/pneumatic/weapon_pneumo.h"

namespace hellbreath_data {
inline constexpr u8 fatality_state = 73;
inline constexpr u64 battery_flag = u64(1) << 21, capacitor_flag = u64(1) << 22;
inline constexpr int trigger_bit = 1 << 4;
// |V - P| and |"pressure_max" - P| below it: full charge.
inline constexpr float full_charge = 0.00001f;
} // namespace hellbreath_data

struct weapon_hellbreath_static_params : weapon_pneumo_static_params {
    str_shared event_fatality;
    float fatality_distance = 0, fatality_pressure_drop = 0;
    chud_item_container::motions_t anim_fatality;
    usound::sound snd_fatality;
    u32 snd_fatality_ai_type = 0;
    // "melee_ammo_class": a name up to version 26, the key after; its
    // section follows.
    ccartridge melee_cartridge;
    float shot_overdrop = 0, after_shot_increase = 0, min_pover_coeff = 0;
    usound::sound snd_charging;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct hellbreath_hud_static_params : pneumo_hud_static_params {
    str_shared fatality_particles, camera_track_fatality;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_hellbreath_hud_item final : public weapon_pneumo_hud_item {
public:
    using static_params = hellbreath_hud_static_params;
    using weapon_pneumo_hud_item::weapon_pneumo_hud_item;

    const static_params& hellbreath_params() const { return *static_cast<const static_params*>(params); }
    // The base's, then the projectile's channel "arrow".
    void init() override;
    // The channel removed, the base's, then the fatality particles stopped.
    void deinit() override;
    // The base's, then the fatality particle model from "fatality_particles".
    void on_load_static_data() override;
    // The base's models, then the fatality particles at their placement
    // (while the list has room), advanced once while they play.
    void hud_render(hud_renderstate& state) override;
    void on_shoot(u32, float) override {}
    bool need_laser() const override { return true; }
    // The fatality's hit on the view model: its camera track, and the
    // particles (re)started at the fire matrix.
    void on_fatality_hit();
    void play_fatality_particles();
    void stop_fatality_particles();
    // With `flag` the particles move to the fire matrix; then they advance
    // once while they play.
    void update_fatality(bool flag);

    s32 projectile_channel = -1;
    gtl::intrusive_ptr<urender::model> fatality_model;
    // Where the particles are drawn: the fire matrix at the last placement.
    _matrix fatality_xform = m4f_identity;
};

class weapon_hellbreath : public weapon_pneumo {
public:
    using static_params = weapon_hellbreath_static_params;

    const static_params& hellbreath_record() const { return *static_cast<const static_params*>(params); }

    // ---- the charge ----
    bool full_charge() const;
    // The charge a shot takes: "pressure_shot_drop" x ((1 - m) R + m);
    // with `flag` 0 R is first measured from the pressure regained since
    // the last shot.
    float pressure_drop(int flag);
    // m + (1 - m) R, R taken as 1 at full charge (pressure_drop(1) stores
    // that 1 at the next shot).
    float shot_strength() const;
    const usound::sound* select_charging_sound() const;
    void play_charging_sound();
    void stop_charging_sound();
    void play_fatality_sound();
    // At "event_fatality": the melee cartridge's bullet within
    // "fatality_distance" (nothing without a view model).
    void on_fatality_hit();

    // ---- overrides ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The fatality bullet's hit spends "fatality_pressure_drop" and plays
    // its track, light and sound.
    void on_my_bullet_hit(const object_ref& target, const _vector& point) override;
    weapon_hellbreath* dcast_weapon_hellbreath() override { return this; }
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_item_take(int flag) override;
    bool is_triggered(int mask, int) const override { return (mask & hellbreath_data::trigger_bit) != 0; }
    void do_state_switch(u8 state, int flag) override;
    void update_fsm() override;
    void update_oboyma_anim(u32 loaded) override { weapon_pneumo::update_oboyma_anim(loaded == 0 ? 1 : loaded); }
    // As the pneumatic weapon's, but on the charge level V.
    bool sp_can_fire() const override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    // The magazine weapon's shot, then its strength (not the pressure
    // factor).
    void on_get_shot_params(weapon_params& out) const override;
    // The magazine weapon's shot (not the pneumatic one's), then the
    // charge drop.
    void on_shot(int flag, int silent) override;
    u32 reload_magazine(u32 count, int view, int dry) override;
    void state_fire(float dt_s) override;
    float select_after_shot_increase() const override;
    void limit_pressure(float value) override { charge = pressure = value; }
    // The recovery toward V, then the pneumatic step (twice while pumping
    // at or above V).
    void update_pneumo(float dts) override;

    // ---- fields, in order ----
    bool fatality_bullet = false;
    float charge = 0;
    float restored = 1;
    float last_shot_pressure = 0;
};
