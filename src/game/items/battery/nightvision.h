#pragma once
// nightvision: the head-worn night-vision device of inventory slot 5
// ("NIGHTVISION", made by object_manager_hud<nightvision,
// nightvision_hud_item, 0>). Worn like any device (device.h), it has a
// switch: while switched on and the battery holds, the HUD shows the
// night-vision view (HUD flag 8), a HUD particle effect plays, a projected
// lamp follows the view camera at "light_offset" and the idle camera track
// loops. It draws "power_consumption" a second from the charger's battery
// (the player's battery step, which hands it the charge back through
// update_power); under "threshold_warning" it sounds "snd_lowbat" once per
// low period, under "threshold_off" its effects are held off (with a quick
// fade-out) until the charge comes back (with a fade-in).
//
// States after the device's: 5 prepared for a drop without a view-model
// motion, 6 switching on ("switch_to_off" set), 7 switching off
// ("switch_to_on" set). The switch motions' time tags run the fades.
//
// Record, after the device's: "threshold_warning", "threshold_off",
// "snd_lowbat", "power_consumption", "light_brightness", "light_cone",
// "light_range", "light_texture", "light_scurve" (u8), "light_shadowed",
// "light_offset" (vec3f), "device_dress_lh", "device_remove_lh",
// "switch_to_on", "switch_to_off" (motion sets), "camera_track_idle",
// "camera_track_fade_in", "camera_track_fade_out",
// "camera_track_fade_out_quick", "particle_idle", "event_activate",
// "event_deactivate", "event_hud_drop"; the view model's record follows.
//
// Its flag bits live in the item's "flags_active" above the item's own (the
// low bits are the take request, the aim and the held mark), and are saved
// with it: switched on, below the warning threshold, held off.
//
// Effects (fades, lamp, HUD flag, particles) are for the level's player
// only: an NPC's device changes only its states and flags.
//
// Threads: the game thread (the device's update, its view model's motion
// events, the inventory's steps, the timer queue's call targets); the lamp's
// record is written here only, each change announced (light.h).

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/items/device.h"
#include "uRender/lights/light.h"

// The night vision's view model: the device's, drawing nothing of its own
// per frame.
class nightvision_hud_item : public device_hud_item {
public:
    using device_hud_item::device_hud_item;
    void update_hud_state() override {}
};

class nightvision : public device {
public:
    static constexpr u32 switched_on = 1u << 8;
    static constexpr u32 below_warning = 1u << 10;
    static constexpr u32 held_off = 1u << 11;
    static constexpr u32 own_flags = switched_on | below_warning | held_off;
    static constexpr u8 state_drop_prepared = 5;
    static constexpr u8 state_switching_on = 6;
    static constexpr u8 state_switching_off = 7;
    // The widest range a lamp keeps after clamping an unreasonable one.
    static constexpr float light_range_cap = 100.0f;

    struct static_params : device::static_params {
        float threshold_warning = 0;
        float threshold_off = 0;
        usound::sound snd_lowbat;
        float power_consumption = 0;
        float light_brightness = 1;
        float light_cone = 1;
        float light_range = 10;
        str_shared light_texture;
        u8 light_scurve = 0;
        bool light_shadowed = false;
        _vec3<float> light_offset = {0, 0, 0};
        motions_t device_dress_lh, device_remove_lh, switch_to_on, switch_to_off;
        str_shared camera_track_idle, camera_track_fade_in, camera_track_fade_out, camera_track_fade_out_quick;
        str_shared particle_idle;
        str_shared event_activate, event_deactivate, event_hud_drop;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    nightvision* dcast_nightvision() override { return this; }
    const static_params* vision_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }

    // ---- the switch ----
    bool switched() const { return (flags_active & switched_on) != 0; }
    // Bit "switched on" only (the player's own switch, piece of the HUD's
    // notices); the effects follow the fades and the battery.
    void switch_bit(bool on) { flags_active = on ? flags_active | switched_on : flags_active & ~switched_on; }
    bool held_off_now() const { return (flags_active & held_off) != 0; }
    bool activated_LH() const { return switched(); }
    // Worn: idle, or prepared for a drop.
    bool is_activated() const { return current_state() == state_activated || current_state() == state_drop_prepared; }
    bool is_hidden() const override { return deactivated() || current_state() == state_activated; }
    void switch_to_on() { do_state_switch(state_switching_on, 1); }
    void switch_to_off() { do_state_switch(state_switching_off, 1); }
    void toggle_on_off() override { do_state_switch(switched() ? state_switching_off : state_switching_on, 1); }
    // What it draws a second: its consumption while switched on.
    float consumption() const;
    // The charge of the battery (0 without a charger): the warning, the
    // held-off effects and their recovery.
    virtual void update_power(float charge);
    // The player restores the effects (a load, a forced update).
    void update_effects();
    void effect_disabled(int) {}
    void do_switch(bool on);

    // ---- the states ----
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    bool activate_silent() override;
    bool deactivate_silent() override;
    void silent_activation() override;
    void realy_activate_silent();
    void silent_switcher_state_setting(bool toggle);
    void activate_on_load() override;
    void deactivate() override;
    void play_idle() override;
    void play_anim_remove() override;
    void prepare_no_hud() override;
    void prepare_no_hud_drop() override { do_state_switch(state_drop_prepared, 1); }
    void no_hud_drop() override { do_state_switch(state_activated, 1); }
    void on_special_deactivate() override { do_switch(false); }
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;
    void on_after_hud_item_destroy() override;

    // ---- the fades (the level's player only) ----
    void on_fade_in();
    void on_fade_in_end();
    void on_fade_in_silent();
    void on_fade_in_end_silent();
    void on_fade_out(int quick);
    void on_fade_out_end();

    // ---- the lamp ----
    void start_light();
    void update_light();
    void stop_light() { stop_effects(); }
    const gtl::intrusive_ptr<urender::light>& lamp() const { return m_light; }
    // The lamp takes the record's light keys (the record's attach makes one
    // from the renderer); its range kept within [least, 100] when it is not
    // above the least or above 600 (light.h's rule), NaN read as 0.
    void set_up_lamp(gtl::intrusive_ptr<urender::light> made);

    // ---- the call targets, on the timer queue ----
    static void silent_activation_cb(void* target);
    static void silent_switcher_state_setting_cb(void* target);
    static void on_fade_in_end_cb(void* target);
    static void on_fade_in_end_silent_cb(void* target);
    static void on_fade_out_end_cb(void* target);
    void set_switcher_state(bool on);

    // ---- the world object ----
    void update_state(u32 dt) override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;

    // The low-battery sound played in the current low period.
    bool low_battery_warned = false;

private:
    cplayer* holder_player() const;
    bool effects_for_player() const;
    void stop_effects();
    void light_off();
    void make_light();
    void play_track_once(const str_shared& name, void (*end)(void*));
    void stop_track(const str_shared& name) const;
    void queue_call(void (*call)(void*));
    void unqueue_calls();
    void warn_low_battery();
    void switch_tag(bool on);
    void toggle_switcher_cb();
    void apply_switcher_cb();

    gtl::intrusive_ptr<urender::light> m_light;
    // The running switch motion's tag has come.
    bool m_switch_tag_seen = false;
};
