#pragma once
// weapon_gatling: the rotary-barrel gun ("WEAPON_GATLING"), a pneumatic
// weapon whose barrels the tank's air drives. A held trigger (fire 29, or
// the aim key 30, which spins the barrels without firing) raises the
// barrel speed by "acceleration" per millisecond, never above the pressure
// fraction (pressure x 1000 / "pressure_max"); released, it falls by
// "deceleration". States of its own: 73 accelerating (from rest until the
// speed reaches rpm_fire_calc), 72 turning (shots may be fired). With a
// view model the shots come from the barrel animation's "event_fire"
// tags; without one update_state starts them. Turning or firing uses
// "pressure_rotation_drop" a second; an empty tank returns it to e_idle.
// The camera shakes with the barrel speed (the view model's spin track),
// and the holder moves slower and aims less finely while it turns.
//
// Level data adds "ad_engine" (bit 24), "ad_engine_2" (bit 29) and
// "ad_stabilizer" (bit 25); nothing of the spin is saved with the game but
// the view model's shake ("_track_modifier", "_track").
//
// Threads: as weapon_pneumo.

#include "game/weapons/pneumatic/weapon_pneumo.h"

namespace gatling_data {
inline constexpr u8 turning_state = 72, accelerating_state = 73;
inline constexpr float max_rpm = 1000;
inline constexpr u64 engine_flag = u64(1) << 24, engine_2_flag = u64(1) << 29, stabilizer_flag = u64(1) << 25;
// The weapon-kind bit of is_triggered.
inline constexpr int trigger_bit = 0x400000;
// The barrel motion table's records are indexed by 8 bits.
inline constexpr u32 max_barrel_records = 256;
// At most this many numbered shake tracks are precached (a damaged count
// would precache for ever).
inline constexpr u32 max_precached_tracks = 0xFFFF;
inline constexpr float rest = 1e-7f;
// The view model's channel of the "anim_turn" gesture.
inline constexpr u32 turn_gesture_channel = 18;
// The view model's channel of the belt's motions on "bone_part_clip" (the
// shot's "anim_lenta_attack" and the reload's state set).
inline constexpr u32 belt_channel = 1;
} // namespace gatling_data

struct weapon_gatling_static_params : weapon_pneumo_static_params {
    struct barrel_record {
        u16 anim = 0xFFFF;
        float rpm = 0;
    };
    str_shared event_fire;
    // Clamped to 0 .. 1000 by the load.
    float rpm_fire = 0;
    float acceleration = 0, deceleration = 0;
    usound::sound snd_turn;
    bool allow_turn_change = false, allow_turn_crouch = false, allow_turn_sprint = false, allow_turn_jump = false;
    float speed_turn = 0, snd_turn_volume = 0;
    chud_item_container::motions_t anim_turn;
    float pressure_rotation_drop = 0, spin_sens = 0, track_barrel_spin_modifier = 0, track_barrel_spin_max = 0;
    u16 bone_part_barrel = 0;
    // By ascending "rpm" (the data's order; the lookup relies on it), at
    // most max_barrel_records (more are logged and dropped).
    u_vector<barrel_record> anim_turn_barrel_arr;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
    // The first record whose rpm is not below `speed`; null when none.
    const barrel_record* barrel_motion(float speed) const;
};

struct gatling_hud_static_params : pneumo_hud_static_params {
    str_shared track_barrel_spin;
    u32 track_barrel_spin_count = 0;
    u32 track_barrel_spin_adjust_time = 0;
    u16 anim_lenta_attack = 0xFFFF;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_gatling_hud_item : public weapon_pneumo_hud_item {
public:
    using static_params = gatling_hud_static_params;
    using weapon_pneumo_hud_item::weapon_pneumo_hud_item;

    const static_params& gatling_params() const { return *static_cast<const static_params*>(params); }

    // The magazine view model's, then the channels "gatling_barrel" and
    // "gatling_arrow".
    void init() override;
    // Both channels removed at once, the tracks named "track_barrel_spin"
    // stopped, then the base's.
    void deinit() override;
    // The magazine view model's shot reaction is not used.
    void on_shoot(u32, float) override {}
    // The camera shake of a barrel speed fraction `f` (0 .. 1): the factor
    // moves toward "track_barrel_spin_max" while firing (back toward
    // `modifier` otherwise) over "track_barrel_spin_adjust_time" ms; the
    // running track (one of the numbered ones) gets factor x f.
    void update_spin_track(float f, bool firing, u32 dt, float modifier, float max);
    void stop_spin_track();
    using weapon_pneumo_hud_item::on_show;
    // Shown: the shake factor `factor` and no track.
    void on_show(u32, float factor)
    {
        track_modifier = factor;
        track = str_shared();
    }
    // The magazine view model's saved state, then "_track_modifier" and
    // "_track".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    float track_modifier = 0;
    str_shared track;
    s32 barrel_channel = -1, arrow_channel = -1;
};

class weapon_gatling : public weapon_pneumo {
public:
    using static_params = weapon_gatling_static_params;

    const static_params& gatling_record() const { return *static_cast<const static_params*>(params); }
    // Turning or firing: the state is 72, 73 or 5.
    bool turning() const;
    // The pressure fraction: pressure x 1000 / "pressure_max" (0 for a
    // maximum not above 0).
    float pressure_fraction() const;

    // ---- the virtual operations it adds ----
    virtual void switch_acceleration() { do_state_switch(gatling_data::accelerating_state, 1); }
    bool can_changed() const override;
    bool allow_crouch() const override;
    float speed_coef() const override;
    virtual void on_start_turning() {}
    virtual void on_finish_turning() {}
    // A shot (or the empty click) at a tag, then the turn sound again.
    virtual void try_shoot();
    float sens_coef() const override;
    // The speed that ends spin-up: the smaller of `fraction` - 0.001 and
    // "rpm_fire".
    virtual float rpm_fire_calc(float fraction) const;

    // ---- overrides ----
    weapon_gatling* dcast_weapon_gatling() override { return this; }
    void on_load_static_data() override;
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    bool allow_sprint() const override;
    bool allow_jump() const override;
    void deactivate() override;
    bool action(u32 kind, u32 flags, u32 key) override;
    bool need_aim_toggle() const override { return false; }
    bool is_triggered(int mask, int) const override { return (mask & gatling_data::trigger_bit) != 0; }
    bool is_firing() const override;
    bool need_crosshair() const override;
    void update_fsm() override;
    u32 weapon_anim_type() const override { return 2; }
    void update_oboyma_anim(u32) override {}
    // The belt: cartridge bone i of the first seven shows while more than i
    // are loaded.
    void update_oboyma_visibility(u32 loaded) override;
    bool net_add() const override { return turning(); }
    void net_add(bool value) override { remote_turning = value; }
    // The magazine weapon's shot, then the belt.
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    // Back to turning while the fire trigger is held.
    void stop_shooting() override;
    void on_hud_item_init() override;
    void friend_in() override;
    void friend_out() override;
    bool is_friend_idle() const override;
    void on_item_drop() override;
    void update_on_shoot_anim(u32) override {}
    // The gun has no scope mount.
    void update_optika_visibility(int) override {}
    // Each shot moves the belt: "anim_lenta_attack" on "bone_part_clip" of
    // the view model at speed 1 (nothing without a view model).
    void on_hud_shoot() override;
    // The magazine weapon's reload motion, then the state's motion set on
    // "bone_part_clip" at the view model's animation speed; the empty
    // reload does the same.
    void play_anim_reload() override;
    void play_anim_reload_empty() override { play_anim_reload(); }
    float select_speed_turn() const override;
    float select_pressure_rotation_drop() const override { return gatling_record().pressure_rotation_drop; }
    float select_spin_sens() const override { return gatling_record().spin_sens; }
    float select_track_barrel_spin_modifier() const override;
    float select_track_barrel_spin_max() const override;
    bool can_pump() const override;
    void on_pressure_finish() override { do_state_switch(0, 0); }
    bool can_pumping_target() const override;
    bool max_pump_mode() const override { return engine_mode(); }
    void update_pneumo(float dts) override;

    // The first installed, activated attachment with "engine_mode" set.
    bool engine_mode() const;
    // The turn sound, restarted (nothing while the barrels rest).
    void play_snd_turn();
    // A trigger starts the barrels: one motion of "anim_turn" as a gesture
    // on the view model (its tags reach on_event as the state motion's do).
    void play_turn_gesture();
    // The barrel motion for speed `speed` on "bone_part_barrel" when it
    // changes (none above every record).
    void update_on_rotate_anim(float speed);
    weapon_gatling_hud_item* gatling_view() const;
    // `motion` on belt_channel of "bone_part_clip" of the view model at
    // `speed`; nothing for 0xFFFF or without a view model.
    void play_belt_motion(u16 motion, float speed);

    // ---- fields, in order ----
    usound::sound turn_sound;
    float barrel_speed = 0;
    u32 next_turn_sound_time = 0;
    bool fire_held = false, spin_held = false;
    bool pump_stroke_played = false;
    bool remote_turning = false;
    u16 barrel_motion = 0xFFFF;

private:
    // The spin step of update_state.
    void spin(u32 dt);
    void stop_turn_sound();
    // What the triggers leave in the input state (steps 1 to 4 of action).
    void spin_trigger(bool pressed, bool modifier);
    void fire_trigger(bool pressed, bool modifier);
};
