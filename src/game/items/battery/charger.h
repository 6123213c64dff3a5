#pragma once
// charger: the hand dynamo of inventory slot 12 ("CHARGER", made by
// object_manager_hud<charger, charger_hud_item, 0>). It holds the battery:
// the voltage, 0 (empty) to 1 (full), kept in the item's first active float
// and saved as "_voltage". The player's per-frame battery step draws the
// torch's and the night vision's consumption from it (consume_voltage);
// they see the voltage plus the surge, an extra that builds during a crank
// stroke (0.0005 a ms, at most 0.1) and fades after it (0.0003 a ms).
//
// States, after the device's 0-3 (device.h):
//   4 one crank stroke (a fire press in 3 or 4 while the battery can take
//     charge; its end adds 0.1 x "charge_step_ex" to the voltage)
//   5 the watch shown, 6 the watch coming up, 7 the watch going down
// A full battery idling in 3 with a still, unturned holder plays a long
// idle after "time_before_long_idle" seconds.
//
// Record, after the device's: "seq_idle", "anim_walk", "anim_run",
// "anim_sprint" (motion sets, kept), "anim_pumping", "event_pumping",
// "charge_step_ex", "voltage" (a level's charger starts with it; clamped to
// 0..1), "anim_idle_long_prefix" (motion set; one camera track
// "weapons\<base><i>" precached per motion), "time_before_long_idle",
// "low_battery_border"; the view model's record (charger_hud_item) follows.
//
// Threads: the game thread (the charger's update, its view model's motion
// events, the inventory's steps, the player's battery step).

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "game/items/device.h"

// The charger's first-person model: the hands with the dynamo and its gauge,
// whose needle plays "arrow" on a channel of its own while the model is in
// use and jolts ("arrow_splash") with a camera shake at each voltage change.
class charger_hud_item : public device_hud_item {
public:
    struct static_params : device_hud_item::static_params {
        str_shared camera_track_pump_fast, camera_track_time_in, camera_track_time_out, camera_track_time_idle;
        str_shared anim_pump_fast, anim_time_in, anim_time_out, anim_time_idle;

        // The device view model's record, then the four camera tracks (each
        // precached) and the four motions that go with them.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };
    static constexpr u32 no_channel = 0xFFFFFFFFu;

    using device_hud_item::device_hud_item;

    void on_load_static_data() override;
    // The needle's channel is added here and removed in deinit, which also
    // stops the charger's camera track.
    void init() override;
    void deinit() override;
    // A started motion of the pump or the watch brings its camera track; any
    // other ends the charger's track.
    void on_seq_start(u32 seq) override;
    // The needle's jolt and "camera_track_pump_fast", afresh.
    void on_update_voltage();
    // The long idle's track "weapons\<motion>"; nothing for an empty name.
    void on_long_idle(const str_shared& motion);
    void stop_long_idle();
    virtual void on_dress_end() {}

    const static_params* params = nullptr;
    u32 arrow_channel = no_channel;
    // The long idle's track while one plays.
    str_shared long_idle_track;
    // The charger's own track playing now (stopped by name as a group).
    str_shared charger_track;

private:
    void play_charger_track(const str_shared& name);
    void stop_charger_track();
};

class charger : public device {
public:
    static constexpr u8 state_pumping = 4;
    static constexpr u8 state_watch = 5;
    static constexpr u8 state_time_in = 6;
    static constexpr u8 state_time_out = 7;
    static constexpr float surge_max = 0.1f;
    static constexpr float surge_rise = 0.0005f;
    static constexpr float surge_fall = -0.0003f;
    static constexpr u32 charger_action = 76;
    static constexpr u32 watch_action = 33;

    struct static_params : device::static_params {
        str_shared seq_idle;
        motions_t anim_walk, anim_run, anim_sprint;
        str_shared anim_pumping;
        str_shared event_pumping;
        float charge_step_ex = 0;
        float voltage = 1;
        motions_t anim_idle_long;
        float time_before_long_idle = 0;
        float low_battery_border = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    charger() { active_fp32[0] = 1.0f; }

    charger* dcast_charger() override { return this; }
    const static_params* charger_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }
    charger_hud_item* charger_hud() { return static_cast<charger_hud_item*>(device_hud()); }

    // ---- the battery ----
    float voltage() const { return active_fp32[0]; }
    // What the consumers see: the voltage and the surge.
    float charge() const { return voltage() + surge; }
    // The discharge step: the voltage falls by rate x factor (never below
    // 0); the first fall under "low_battery_border" tells the player once.
    // Nothing without a drawer, or for a draw that is not above 0 (a
    // negative one would charge the battery).
    void consume_voltage(float rate, float factor, uobject* drawer);
    // The battery can take another stroke.
    bool can_pump() const;
    bool can_use() const { return can_pump(); }
    // One completed stroke; the new voltage.
    float update_charging();
    // Offered for direct use: sets the voltage (clamped) with its notices.
    void update_voltage(float v);
    void update_pumping(float x);
    void need_auto_deactivate(bool on) { auto_deactivate = on; }
    const char* p1_fp32_active() const override { return "_voltage"; }

    // ---- the states ----
    bool activate() override;
    void deactivate() override;
    bool action(u32 action, u32 flags, u32 key) override;
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void play_anim_idle(bool flag) override;
    void switch2_active() override { play_anim_idle(false); }
    virtual void play_anim_pumping();
    void time_start() override;
    void time_end() override;
    void on_movement_changed(u32 code);
    bool is_time() const { return current_state() == state_watch || current_state() == state_time_in; }
    // A charger never switched (carried since the level began) is not busy:
    // the weapons pop-up key would crank it.
    bool is_item_busy() const override { return current_state() != state_deactivated && current_state() != no_state; }
    bool can_deactivate() const { return !device::is_item_busy(); }
    bool ready2_pumping() const { return current_state() == state_activated; }
    bool allow_walk() const { return true; }
    bool allow_sprint() const { return current_state() != state_pumping; }
    bool allow_run() const { return allow_sprint(); }
    bool is_hidden() const override { return deactivated_state(); }
    void nl_reset() override;
    void inventory_hud_destroy() { do_state_switch(state_deactivated, 1); }
    void on_after_hud_item_destroy() override;

    // ---- the world object ----
    void update_state(u32 dt) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;

    float pumping = 1.0f;
    float surge = 0;
    // Per millisecond of game time.
    float surge_rate = 0;
    bool low_battery = false;
    bool auto_deactivate = false;
    bool long_idle_playing = false;
    // Seconds towards the next long idle.
    float idle_time = 0;
    _vec3<float> last_holder_dir = {0, 0, 0};

private:
    void set_voltage(float v) { active_fp32[0] = v; }
    void start_stroke();
    void voltage_changed(float old);
    void send_pumping();
    void tell_holder(float old) const;
    bool can_long_idle();
    void play_long_idle();
    void stop_long_idle();
    void clamp_voltage(const char* where);
};
