#pragma once
// weapon_ubludok: the overheating rifle of the 5.45 family ("WEAPON_UBLUDOK",
// "WEAPON_TUMAK"). Its barrel heats while it fires and cools
// while it does not; the heat drives a steam sound (slot 21) and the steam
// emitters of its view model weapon_ubludok_hud_item. The level player's
// rifle jams when it reaches full heat: state 67 plays its own sound,
// motion, mechanism part and camera track, refuses fire, reload and the
// crosshair, and at the end of its motion leaves the rifle idle and cold.
// A mechanism part ("bone_part_mech") moves at every shot, at reloads and
// at drawing.
//
// Its record is the 5.45 rifle's followed by the heat keys; its level data
// the rifle's followed by "temperature", "temperature_old" and
// "ad_radiator" (attachment bit 20); the jam is bit 3 of "bp_flags_c".
//
// Threads: the thread that updates the weapon (centity.h), as the rifle;
// the view model's emitters move on the same thread (its HUD frame).

#include <cstddef>

#include "game/weapons/rifles/weapon_5_45.h"
#include "particles/particle_effect.h"

namespace ubludok_data {
inline constexpr u32 sound_count = 22;
inline constexpr u32 oblom_sound = 19, crack_sound = 20, steam_sound = 21;
inline constexpr u8 jam_state = 67;
inline constexpr u32 jam_flag = 1u << 3;
inline constexpr u64 radiator_flag = u64(1) << 20;
// At or below this volume the steam sound stops.
inline constexpr float steam_floor = 0.01f;
inline constexpr u32 oboyma_reload_motions = 3;
inline constexpr u32 steam_emitters = 10;

// The heat factor of `temperature`: its place between the bounds, in 0..1.
// Bounds that leave no room (max <= min, a cut record) give 1 at or above
// max and 0 below it; a temperature that is no number gives 0.
float heat_factor(float temperature, float min_heating, float max_heating);
} // namespace ubludok_data

struct weapon_ubludok_static_params : weapon_5_45_static_params {
    using motions_t = chud_item_container::motions_t;
    static constexpr u16 none = 0xFFFF;

    float min_heating = 0, max_heating = 0, heating_speed = 0, cooling_speed = 0;
    motions_t anim_oblom, anim_quick_reload_set;
    u32 snd_oblom_ai_type = 0;
    float snd_steam_max_volume = 0;
    u16 bone_part_mech = none;
    u16 anim_mech_up = none, anim_mech_down = none, anim_empty = none, anim_mech_oblom = none,
        anim_quick_reload = none, anim_mech_reload = none;
    str_shared steam_particles;
    motions_t anim_reload_special;
    str_shared anim_oboyma_reload_prefix;
    // "%s%d" of the prefix and 0, 1, 2 in the view model's skeleton.
    u16 oboyma_reload[ubludok_data::oboyma_reload_motions] = {none, none, none};

    // The rifle's keys, then the heat keys in file order; the sounds fill
    // slots 19 to 21 of a table grown to 22.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_ubludok_hud_static_params : magazined_hud_static_params {
    str_shared oblom_camera_track, reload_quick_camera_track;
    u16 bone_klapan = none;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_ubludok_hud_item : public cweapon_5_45_hud_item {
public:
    using static_params = weapon_ubludok_hud_static_params;
    using particle_model = gtl::intrusive_ptr<urender::model>;
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;

    const static_params& ubludok_params() const { return *static_cast<const static_params*>(params); }
    weapon_ubludok_hud_item* dcast_ubludok_hud_item() override { return this; }

    // Each emitter slot gets a new particle model of `name` (none without
    // a renderer or for a system it does not know).
    void on_steam_init(const str_shared& name);
    // The steam level follows h in tenths: rising starts the emitters in
    // order at the valve transform, falling stops them softly.
    void on_overheat(float h);
    // The valve transform, at most once per engine frame, and the running
    // emitters moved to it; `started` shrinks to the highest still running.
    void update_steams();
    // The emitters stopped at once, the counters reset.
    void deinit() override;
    // The base's, then the jam's camera track stops.
    void on_deactivate() override;
    void update_hud_state() override;
    // The base's, then the running emitters while the lists have room.
    void hud_render(hud_renderstate& state) override;

    particle_model steams[ubludok_data::steam_emitters];
    u32 started = 0;
    u32 level = 0;
    _matrix valve_xform = m4f_identity;
    u32 last_frame = 0;
    // Valve transforms computed (moves of the emitters), for the tests and
    // the benchmark.
    u32 valve_updates = 0;

private:
    void start_steam(u32 slot);
};

class weapon_ubludok : public weapon_5_45 {
public:
    using static_params = weapon_ubludok_static_params;

    const static_params& ubludok_record() const { return *static_cast<const static_params*>(params); }
    bool jammed() const { return (bp_flags_c & ubludok_data::jam_flag) != 0; }
    float heat() const;
    // The steam sound's volume at heat factor h.
    float steam_volume(float h) const;

    // ---- heat ----
    // The rifle's update, the jam's entry, then the heat step.
    void update_state(u32 dt) override;
    // One heat step of `dt` engine milliseconds.
    void temperature_processing(u32 dt);
    float select_heating_speed() const override;
    const str_shared& select_steam_particles() const override;

    // ---- the jam ----
    bool is_triggered(int mask, int) const override;
    void do_state_switch(u8 state, int flag) override;
    void play_anim_oblom();
    bool need_crosshair() const override { return weapon_5_45::need_crosshair() && !jammed(); }
    bool sp_can_fire() const override { return weapon_5_45::sp_can_fire() && !jammed(); }
    void reload() override;
    void on_empty_click() override;
    void on_cannot_fire() override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void update_fsm() override;
    bool action_left_hand(u32 slot, int unused) override;

    // ---- the mechanism ----
    void update_mech_anim();
    void mech_up() override;
    void update_on_show_anim(u32 loaded) override;
    void update_on_shoot_anim(u32 loaded) override;
    void update_on_start_mech_reload(float start) override;
    void update_on_start_oboyma_reload(float start, u32 count) override;
    void switch2_hiding() override;
    void play_anim_reload_empty() override;

    // ---- the world object ----
    void on_hud_item_init() override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    float temperature = 0;
    float temperature_old = 0;
    bool mech_raised = true;

protected:
    // The view model of this class, made first when missing and wanted.
    weapon_ubludok_hud_item* steam_view() const;
    // `motion` on `part` of the view model (the world model without one)
    // in channel 1, flagged 0x10; the blend, null when nothing plays.
    uskeleton::blend* play_part(u16 part, u16 motion, float start = 0.0f) const;
    void stop_part(u16 part) const;
};
