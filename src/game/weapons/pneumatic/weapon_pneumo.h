#pragma once
// weapon_pneumo: the air-powered firearm, a magazine weapon that keeps an
// air pressure. Shots use pressure up, the holder restores it with a hand
// pump (states 67 pump in, 68 pump idle, 69 a stroke, 70 pump out, 71 the
// pause after it), and the pressure scales the power, impulse, speed and
// reach of each shot. Pumping past "pressure_normal" over-pumps the
// weapon: the excess leaks away at a constant rate with a hiss whose volume
// follows it, and an over-pumped shot gets a boost and a sound of its own.
// Below one shot's worth the weapon clicks and does not fire.
//
// It is never made by itself: the rifle (weapon_tihar.h), the charge gun,
// the crossbow and the rotary gun derive from it, and its view model
// weapon_pneumo_hud_item is their view models' base.
//
// Its record (weapon_pneumo_static_params) is the magazine weapon's
// followed by the 25 pneumatic keys; its view model's adds four camera
// tracks. The pure arithmetic of a pressure step and a shot lives in
// pneumo_math, so that the benchmark and the tests reach it alone.
//
// The record's sound table holds 29 entries (19 of the magazine weapon,
// then "snd_pump_in_prefix" .. "snd_nopressure_prefix").
//
// Threads: the thread that updates the weapon (centity.h); the pump
// delay's call target "weapon_pneumo:on_delay_pump" runs from the timer
// queue on the same thread. No locks.

#include "animation/player/animated.h"
#include "game/weapons/magazined/weapon_magazined.h"

namespace pneumo_data {

inline constexpr u32 sound_count = 29;
// The sound entries after the magazine weapon's.
enum sound_entry : u32 {
    pump_in_sound = 19,
    pump_out_sound,
    pump_low_sound,
    pump_normal_sound,
    pump_high_sound,
    overpump_drop_sound,
    overpump_shot_sound,
    empty_shot_sound,
    empty_sound,
    nopressure_sound,
};
// The pump's states.
inline constexpr u8 pump_in_state = 67, pump_idle_state = 68, pumping_state = 69, pump_out_state = 70,
                    pump_delay_state = 71;
// The left-hand item's state, and the weapon states the pump looks at.
inline constexpr u8 left_hand_in_state = 37;
inline constexpr u8 e_idle = 0, e_friend_idle = 1, e_aiming = 2, e_aim = 3, e_aiming_out = 4, e_fire = 5,
                    e_face_palm_lighter = 43;
// Input actions and their flag bits (0 press, 1 release, 2 modifier).
inline constexpr u32 fire_action = 29, aim_action = 30, reload_action = 31, special_action = 32;
inline constexpr u32 key_press = 1, key_release = 2, key_modifier = 4;
// "Below pressure_max" means more than this below it; full pressure is
// within it or above.
inline constexpr float full_margin = 0.01f;
// The hiss starts above this over-pump fraction.
inline constexpr float hiss_fraction = 0.01f;

} // namespace pneumo_data

class weapon_gatling;

struct weapon_pneumo_static_params : weapon_magazined_static_params {
    str_shared event_pumpout_ready;
    str_shared anim_pump_in, anim_pump_out, anim_pumping, anim_pump_idle;
    u32 snd_pump_ai_type = 0;
    float snd_ssss_max_volume = 0;
    float pressure_minimal = 0, pressure_low = 0, pressure_normal = 0, pressure_max = 0;
    float pressure_shot_drop = 0, pressure_overpump_drop = 0, pressure_overpump_boost = 0, pressure_pump_raise = 0;
    u32 pump_delay = 0;

    // The magazine weapon's keys, then the 25 pneumatic keys in file order
    // (no defaults: every key is read); the four motion names precached on
    // the record's view model; the sound table made 29 entries long.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct pneumo_hud_static_params : magazined_hud_static_params {
    str_shared pump_in_track, pump_idle_track, pumping_track, pump_out_track;

    // The magazine view model's part, then the four camera tracks
    // (precached as they are read).
    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

// The arithmetic of the pressure, on plain values.
namespace pneumo_math {

// The factor of a shot at pressure `p`: the boost above "pressure_normal",
// 1 above "pressure_low", else rising with the cube of p / "pressure_low"
// from "pressure_minimal" / "pressure_low". A "pressure_low" that is not
// above 0 has no weak zone (1): data never makes it divide by zero.
float shot_factor(float p, const weapon_pneumo_static_params& r);
// (p - "pressure_normal") / ("pressure_max" - "pressure_normal"); 0 when
// that span is not above 0 (no hiss rather than NaN or infinity).
float overpump_fraction(float p, const weapon_pneumo_static_params& r);
// The excess above "pressure_normal" lost over `dts` seconds at `drop` per
// second (never below "pressure_normal"); `p` itself when not over-pumped
// or while the pump is up.
float leaked(float p, float drop, float dts, bool pump_up, const weapon_pneumo_static_params& r);
// The pressure after `dts` seconds of a stroke at `speed` times
// "pressure_pump_raise", within 0 .. "pressure_max".
float pumped(float p, float dts, float speed, const weapon_pneumo_static_params& r);
// Within pneumo_data::full_margin of "pressure_max" or above it.
bool full(float p, const weapon_pneumo_static_params& r);

} // namespace pneumo_math

class weapon_pneumo_hud_item : public cweapon_magazined_hud_item {
public:
    using static_params = pneumo_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
    // The fade of a channel removed at once (the float whose bits are
    // 0x7DCCCCCC).
    static constexpr float instant_fade = 3.4e37f;

    const static_params& pneumo_params() const { return *static_cast<const static_params*>(params); }
    // The four pump tracks (play_camera_track: reused, group 32).
    void pump_in_track() { play_pump_track(pneumo_params().pump_in_track); }
    void pump_idle_track() { play_pump_track(pneumo_params().pump_idle_track); }
    void pumping_track() { play_pump_track(pneumo_params().pumping_track); }
    void pump_out_track() { play_pump_track(pneumo_params().pump_out_track); }
    weapon_pneumo_hud_item* dcast_pneumo_hud_item() override { return this; }

    // The view model's sequence channels beside its current motion (the
    // projectile, barrel and belt motions of the subclasses), bound to its
    // sequence player while one is asked for; unbound by the subclasses'
    // deinit.
    animated_channeled channels;
    // `name` on a new channel; -1 when the player lacks it.
    s32 add_motion_channel(const char* name, int auto_fade, int autoplay);
    // Removes the channel at once (nothing for -1) and sets it to -1.
    void remove_motion_channel(s32& channel);

private:
    void play_pump_track(const str_shared& track);
    // Binds the channels to the view model's sequence player (none when
    // it does not play).
    void bind_channels();
};

class weapon_pneumo : public weapon_magazined {
public:
    using static_params = weapon_pneumo_static_params;

    static constexpr const char* call_targets[] = {"weapon_pneumo:on_delay_pump"};
    // The pump's own input action ("pumping").
    static constexpr u32 pumping_action = 75;

    const static_params& pneumo_record() const { return *static_cast<const static_params*>(params); }

    // ---- the pressure ----
    // The state is 67, 68 or 69 (70 and 71 are not pump states).
    bool in_pump_state() const;
    static bool is_pump_state(u8 state) { return state >= 67 && state <= 69; }
    // Below "pressure_max" (more than 0.01 below it).
    bool below_max() const { return !pneumo_math::full(pressure, pneumo_record()); }
    // The view model's forced animation speed, 1 without a view model.
    float pump_speed() const;

    // ---- the virtual operations it adds, in slot order ----
    void nl_reset() override { pump_out(); }
    // The target filter: a fire request made while the pump goes away
    // (state 70) is dropped; otherwise the input becomes the target.
    void update_target_state() override;
    // Tells the owner player's pneumatic-weapon listeners; nothing without
    // a view model.
    virtual void pneumo_activated(bool shown);
    virtual bool can_pump() const;
    // A shot took the pressure below 0.
    virtual void on_pressure_finish() {}
    virtual bool can_pumping_target() const;
    // While true the pressure is held at "pressure_max" and none is used.
    virtual bool max_pump_mode() const { return false; }
    virtual void limit_pressure(float value) { pressure = value; }
    // The pressure step, `dts` in seconds: the hiss, the over-pump leak
    // (not while the pump is up) and a stroke's raise.
    virtual void update_pneumo(float dts);
    virtual bool ready2_pumping() const { return in(pneumo_data::pump_idle_state); }

    // ---- its own steps ----
    void pump_in();
    void pump_out();
    // A stroke: state 69 and its sound by the pressure it starts at.
    void pump();
    void on_pump_end();
    // The over-pump hiss (entry 24), its volume the over-pump fraction.
    void update_ssss();
    // The pressure handed to the view model's "pressure" parameter.
    void update_pressure();
    // Uses `amount` as a shot does; on_pressure_finish only when `quiet`
    // is 0.
    void on_pressure_update(float amount, int quiet);
    void switch2_pump_in();
    void switch2_pump_idle();
    void switch2_pumping();
    void switch2_pump_out();
    void switch2_pump_delay();
    // The end of the pump delay (the timer queue's call target).
    void on_delay_pump();

    // ---- the magazine weapon's operations ----
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    // The magazine weapon's data, then "pressure" (one that is not finite
    // reads as 0, with a "!G" line); the sound table made 29 entries long.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The magazine weapon's, then "_pressure" (read as "pressure" is).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    bool allow_sprint() const override;
    bool activate() override;
    void deactivate() override;
    bool action(u32 kind, u32 flags, u32 key) override;
    void do_state_switch(u8 state, int flag) override;
    void on_hidding_end() override;
    void play_anim_show() override;
    bool need_crosshair() const override;
    void on_empty_click() override;
    void update_fsm() override;
    void aim_start() override;
    bool sp_can_switch_fire() const override;
    // Needs strictly more pressure than one shot's drop.
    bool sp_can_fire() const override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    bool net_pump() const override { return in(pneumo_data::pumping_state); }
    void net_pump(bool value) override { net_pump_value = value ? 1 : 0; }
    // The magazine weapon's shot, its power, impulse, speed and reach
    // times the shot factor.
    void on_get_shot_params(weapon_params& out) const override;
    void on_hud_item_init() override;
    void on_cannot_fire() override { on_empty_click(); }
    void friend_in() override;
    void friend_out() override;
    bool wish_pump() const override { return target_state() == pneumo_data::pump_idle_state; }
    bool action_left_hand(u32 slot, int unused) override;
    void on_shot(int flag, int silent) override;
    void on_empty_weapon_fire() override;
    void check_special_state() override;
    u32 get_shot_sound() const override;
    u32 get_shot_sound_id() const override;
    // The attachment's value, else the record's.
    float pressure_shot_drop() const override;
    float pressure_overpump_drop() const override;
    weapon_pneumo* dcast_weapon_pneumo() override { return this; }
    // The gatling answers itself.
    virtual weapon_gatling* dcast_weapon_gatling() { return nullptr; }

    // ---- fields, in order ----
    float pressure = 0;
    // The pump flag of a remote player's weapon, stored only.
    s32 net_pump_value = 0;

protected:
    // Plays a pump sound entry (restarted) with "snd_pump_ai_type".
    void play_pump_sound(u32 entry, const char* tag);
    // The state's motion by name on the view model (skipped under the
    // weapon's own condition: no hud motions, or none visible).
    void play_pump_motion(const str_shared& name);
    weapon_pneumo_hud_item* pneumo_view() const;

private:
    void cancel_delay_pump();
    // One shot's drop (steps 1 to 4 of a shot).
    void spend_shot_pressure();
};
