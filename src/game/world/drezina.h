#pragma once
// drezina: the rail handcar, a station that carries a driver and rolls along
// a track. The track is a motion of the handcar's own skeleton, started by a
// start block; its root movement carries the handcar along the rails while
// the handcar sets the motion's playback speed every update. drezina owns
// what both kinds share: the speed along the track with braking, friction,
// slopes and scripted accelerations, the rail-joint clicks ("tuk"), the end
// of the track, the scripted drive to a target (the go-to) and the saved
// state. Only its kinds are made: drezina_hand ("DREZINA_HAND", pumped by
// hand) and drezina_moto ("DREZINA_MOTO", driven by a motor).
//
// The level graph reaches it through the trolley blocks
// (game/world/drezina_control.h): the driver mode (the station's control
// block, when it is a drezina_driver) gives the driving parameters every
// update and hears the outputs; without a driver mode the slope, friction,
// limits, rail joints, braking outputs and track-end signals are skipped and
// the track plays at the stored speed.
//
// Speeds are track units per second, a track unit being a second of the
// track motion: the speed is the motion's playback speed and the track
// position is compared with the motion's length.
//
// The track blend belongs to the skeleton: the handcar keeps its address
// and motion only to find it among the playing blends again
// (animated_control::blend_id), and reads it only once found, so a blend the
// skeleton let go is never read. A save keeps its channel and id within the
// channel ("channel", "part_id"); a load finds it again by those.
//
// Static data: the entity's, then "slope_enabled" (bool). Saved state: the
// station's, then the go-to, the accelerations, the measured velocity, the
// track numbers, the rail-joint zones, the brake flags, the track blend and
// the start block (drezina.cpp, save_active). Times of accelerations are
// saved relative to the moment of saving, 0xFFFFFFFF kept as "no limit".
//
// Game thread only (the entity update and the script blocks).

#include <array>
#include <limits>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "game/world/drezina_control.h"
#include "game/world/station.h"

namespace uskeleton {
struct blend;
}
class animated_control;

class drezina : public station {
public:
    struct static_params : centity::static_params {
        bool slope_enabled = false;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The scripted drive to a target.
    struct vs_goto {
        drezina_goto_target_params params;
        gtl::weak_ptr<uobject> target;
        drezina_goto* owner = nullptr;
        float path_last = 0;
        s8 accel_dir = 0;
        bool active = false;
    };
    // One scripted acceleration.
    struct vs_accel {
        drezina_accel* block = nullptr;
        float accel = 0;
        // Engine milliseconds; no_limit: none.
        u32 remove_time = no_limit;
        float speed_dir = 0;
        float speed_target = 0;
    };

    static constexpr u32 no_limit = 0xFFFFFFFF;
    static constexpr float not_measured = std::numeric_limits<float>::max();
    // State codes (bit 0x10 driving, 0x20 a transition that ends with its
    // animation, 0x40 braking may start).
    static constexpr u32 bit_driving = 0x10;
    static constexpr u32 bit_transition = 0x20;
    static constexpr u32 bit_can_brake = 0x40;
    static constexpr u32 state_neutral = state_seated;
    static constexpr u32 state_braking = 19;
    static constexpr u32 state_to_brake = 55;
    static constexpr u32 state_from_brake = 56;
    static constexpr u32 state_pump = 84;
    // Input actions: "jump" holds the brake; the press and release flags.
    static constexpr int action_jump = 11;
    static constexpr u32 flag_pressed = 1;
    static constexpr u32 flag_released = 2;

    drezina* dcast_drezina() override { return this; }
    const static_params& record() const;

    // ---- script entries (the trolley blocks) ---------------------------------
    virtual void vs_start_drezina(drezina_start& block);
    virtual void vs_stop_drezina(drezina_start& block);
    virtual void vs_accel_add(drezina_accel& block);
    virtual void vs_accel_remove(drezina_accel& block, bool flag);
    virtual void vs_driver_mode(drezina_driver& block, bool on);
    virtual void vs_set_params(const drezina_driver_data& params);
    virtual void vs_start_goto_target(drezina_goto& block);
    virtual void vs_stop_goto_target(drezina_goto& block);
    // The block goes: the handcar keeps no reference to it. The track plays
    // on, a go-to it owns ends, its accelerations go without an end.
    void forget_block(const drezina_block& block);
    // The pumping power the check block reads; 0 here.
    virtual float get_pump_intensity() const { return 0; }

    // ---- the station ---------------------------------------------------------
    bool action(int action, u32 flags, int key) override;
    void next_state(station_control* block) override;
    void reset() override;
    float calc_velocity() const override { return speed; }
    _vec3<float> lin_vel() const override;
    void update_state(u32 dt) override;
    // Stepped every frame on the game thread: the track moves it.
    u32 update_type() const override { return (station::update_type() & ~0x2000u) | 0x10u; }
    void load_dynamic(u_archive& in, u16 version) override;
    void unload_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // The track blend's end callback ("drezina:on_anim_end").
    void on_anim_end();

    // The driver mode: the control block when it is one; null otherwise.
    drezina_driver* driver_mode() const;
    // The playing track blend; null when none plays.
    uskeleton::blend* track() const;

    // ---- run-time state ------------------------------------------------------
    vs_goto go_to;
    u_vector16<vs_accel> accels;
    _vector last_pos = {0, 0, 0, 0};
    _vector measured_vel = {0, 0, 0, 0};
    drezina_start* motion_source = nullptr;
    float accel = 0;
    float last_height = not_measured;
    float slope = 0;
    float slope_sign = 0;
    float track_pos = 0;
    float speed = 0;
    float speed_last = not_measured;
    float slope_threshold = 0;
    float slope_min_time = 0;
    float slope_cooldown = 0;
    s32 last_tuk_start_zone = -1;
    s32 last_tuk_end_zone = -1;
    bool brake_requested = false;
    bool brakes_active = false;

protected:
    // The handcar drives its model's motions itself (its track through the
    // direct player, the hand kind's script motions on a mixer of its own).
    bool plays_station_sequences() const override { return false; }
    // The run-time defaults of a level load.
    void reset_runtime();
    // A damaged save: one "!G" line, and the level's defaults.
    virtual void refuse_saved_state();
    // Signals the driver mode's output; nothing without one.
    void signal(drezina_driver::output out) const;
    // The engine time `ms` after `now` (at most max_script_ms), never the
    // no_limit value.
    static u32 time_after(u32 now, u32 ms);

private:
    void measure_velocity(u32 dt);
    void slope_rule(drezina_driver& mode, float t);
    void accel_rule(float t);
    void brake_rule(drezina_driver& mode, float t);
    void friction_rule(const drezina_driver& mode, float t);
    void tuk_rule(const drezina_driver& mode, float t);
    void track_end_rule(uskeleton::blend& blend, float pos_before);
    void goto_rule(u32 dt);
    float goto_remaining() const;
    void set_track(uskeleton::blend* blend);
    void forget_track();
    void remove_accel(u32 index);
    void load_goto(u_archive& in);
    void save_goto(u_archive& out) const;
    void load_accels(u_archive& in);
    void save_accels(u_archive& out) const;
    void load_track(u_archive& in);
    void save_track(u_archive& out) const;
    animated_control* player() const;
    using saved_numbers = std::array<float*, 10>;
    // The saved numbers, "_accel" to "_slope_cooldown", in order.
    saved_numbers saved_fields();

    // The track blend as last seen: its record's address and motion.
    const uskeleton::blend* m_track = nullptr;
    u16 m_track_motion = 0xFFFF;
};

// The longest time a script limit spans: the end-time comparison below
// tells later from earlier across the engine clock's wrap within it.
inline constexpr u32 max_script_ms = 0x7FFFFFFF;
// Durations that scripts hand over, in milliseconds: the integer part of
// `ms`, 0 for NaN and negatives, at most max_script_ms (so never the
// 0xFFFFFFFF of "no limit").
u32 script_ms(float ms);
// Whether engine time `now` is later than `end`, across the clock's wrap.
bool time_passed(u32 now, u32 end);
// Script callbacks are one-shot: taken (cleared) before they are called.
void take_and_call(serializable_callback& callback);
