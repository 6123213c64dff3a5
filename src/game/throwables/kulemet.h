#pragma once
// kulemet ("KULEMET"): the mounted machine gun. A station (game/world/
// station.h: manned by the player through a script's station mode, by an
// NPC gunner the station seats, locked onto targets by scripts) that is
// also a shooting object (cshooting_object).
//
// The player aims it with the mouse through an inertia (update_angles:
// the yaw within +-"yaw_max", the pitch free) and fires it through a
// countdown cycle (fire_start pulls the countdown down by a second, so the
// first shot goes out on the next update); each shot scatters, snaps to a
// live target within 15 degrees, fires the cartridge's pellets, drops a
// shell, flashes, heats the barrel and hides the last cartridges of the
// belt, index 0 first. At heat 1 it overheats until the heat falls below
// "heat_level_cooled"; the steam sound and the temperature gauge follow
// the heat. Only the player's shots use ammunition.
//
// An NPC gunner (kulemet_npc.cpp) turns the gun toward its brain's enemy
// (rotate_to, no yaw limit), leads it by "target_feedforward_time" and
// fires bursts of "npc_fire_burst_min" .. max - 1 shots with pauses
// between; a script's lock keeps the target it was given. The gun warns
// its control block ("cannot_fire") when the player lingers in front of a
// manned gun.
//
// Signals go to the station's control block (the script's kulemet mode):
// "fire_start", "fire_end", "on_shot", "no_ammo", "overheat",
// "empty_click", "cooled_down", "cannot_fire".
//
// Static data: the entity's, the shooting part's, then "ammo_class" (a
// name up to version 26, the identifier from 27), the cartridge section
// "ammo_class" (its class overwritten by the identifier), "heat_inertion",
// "heat_level_cooled", "snd_steam_prefix", "snd_steam_volume",
// "type_kulemet", "type_idle", "weapon_class", "aim_accrue",
// "aim_falloff". Level data and saved state: kulemet.cpp.
//
// Threads: the game thread (the gun's update, the player's input, the
// scripts and the timer queue's "kulemet:on_cannot_fire" and
// "kulemet:aim_idle"). Calls into a gunner's brain are made under the
// gunner's body lock. The gunner, the target and the player may update on
// pool workers meanwhile, writing their transforms, velocities and health
// under their update locks: the gun reads them as copies under those locks.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/cshooting_object.h"
#include "game/world/station.h"
#include "objects/base/u_link.h"
#include "sound/sound.h"

class kulemet : public station, public cshooting_object {
public:
    struct static_params : centity::static_params {
        cshooting_object::static_params shooting;
        u32 ammo_class = 0xFFFFFFFF;
        ccartridge cartridge;
        float heat_inertion = 0;
        float heat_level_cooled = 0;
        usound::sound snd_steam;
        // Kept in the format; the gun does not read them.
        float snd_steam_volume = 0;
        u32 weapon_class = 0;
        str_shared type_kulemet;
        str_shared type_idle;
        float aim_accrue = 0;
        float aim_falloff = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };
    // "ammo_class" is a name up to this version.
    static constexpr u16 last_named_ammo_class = 26;
    static constexpr u16 no_id = 0xFFFF;
    // The belt holds at most this many visible cartridges.
    static constexpr u32 max_visible_ammo = 65535;
    // The bits of npc_state.
    static constexpr u32 npc_control = 0x01;
    static constexpr u32 npc_firing = 0x10;
    static constexpr u32 npc_pausing = 0x20;
    // Input actions (kind 29 fire, 30 aim) and their press flag.
    static constexpr int action_fire_kind = 29;
    static constexpr int action_aim_kind = 30;
    // The call targets registered at start-up, in this order.
    static constexpr const char* call_targets[] = {"kulemet:on_cannot_fire", "kulemet:aim_idle"};

    kulemet();
    // Takes this gun's pending timers out of the queue.
    ~kulemet() override;

    kulemet* dcast_kulemet() override { return this; }
    const static_params& record() const;

    // ---- the world object ------------------------------------------------
    void update_xform(u32 dt, _matrix& xform) override;
    void update_state(u32 dt) override;
    // The gun steps every frame on the game thread (its heat, aim and
    // gunner run in its state step).
    u32 update_type() const override { return (station::update_type() & ~0x2000u) | 0x10u; }
    // The shooting part's flame, then the station's own models.
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    bool is_enemy(const uobject* other) const override;
    using station::on_create_model;
    void on_create_model() override;
    const gtl::weak_ptr<cplayer>& vs_user() const override;
    // Kind 30 starts (bit 0 set) or ends aiming, kind 29 starts or ends
    // the fire cycle; then the station's. Those two keys are taken.
    bool action(int kind, u32 flags, int key) override;
    bool npc_plus(base_npc* npc) override;
    void npc_minus() override;
    void vs_station_mode(station_control* mode, bool on) override;
    void reset() override;
    void deactivate() override;
    // A script's single shot: 0 without ammo, else one cartridge, the shot
    // and 1 (no signals).
    int vs_one_shot(int, int) override;

    // ---- scripts and the network ------------------------------------------
    // A lock-on block (its fire option) aims the gun at `target`; nothing
    // while nobody controls the gun.
    void vs_lock_on_target(bool fire, const gtl::weak_ptr<uobject>& target);
    void vs_no_target();
    // The mode block's "reload": adds the ammo a reload gives.
    void reload();
    // The replicated fire state: 1..4 presses, anything else releases;
    // true when it pressed.
    bool net_fire(u8 fire_state);

    // ---- the shooting part's owner ----------------------------------------
    cshooting_object* so_hud_item() override { return nullptr; }
    void fire_start() override;
    void fire_end() override;
    void on_get_shot_params(weapon_params& out) const override;
    _vector current_fire_point(int) override { return fire_xform.c; }
    _vector current_fire_direction(int) override { return fire_xform.k; }
    _matrix particles_xform() override { return fire_xform; }
    _matrix shell_xform() override { return shell_xform_; }
    _vec3<float> parent_vel() const override { return lin_vel(); }

    // ---- firing, heat and aim (kulemet.cpp) --------------------------------
    bool is_working() const { return !not_firing; }
    void shoot();
    void perform_shot();
    // The player's aim (radians) through the gun's inertia.
    void update_angles(float aim_pitch, float aim_yaw);
    void aim_start();
    void aim_end();
    void update_pivots();
    void update_temperature();
    void update_params();
    void on_first_update();
    // The steam's volume for `heat`: 0 (no steam) at or below 0.01, and
    // for a cooled level at or above 1.
    static float steam_level(float heat, float cooled);

    // ---- the NPC gunner and script control (kulemet_npc.cpp) --------------
    void update_npc();
    // Turns toward absolute angles (radians) at the gun's inertia.
    void rotate_to(float pitch, float yaw);
    void update_enemy();
    // The aim angles (radians) of a direction: a vertical one aims at
    // -pi/2 (up) or pi/2 (down) with yaw 0.
    static void direction_angles(const _vec3<float>& d, float& pitch, float& yaw);
    // A burst's length: min when min equals max, else min + draw mod
    // (max - min) in signed 64-bit arithmetic (an upside-down range gives
    // min .. min + (min - max) - 1).
    static u32 burst_length(u32 min, u32 max, u32 draw);
    void new_burst();

    // The call targets.
    void on_cannot_fire() { cannot_fire_state = 2; }
    void on_aim_idle() { aim_settled = true; }

    // ---- fields ------------------------------------------------------------
    bool crosshair = false;
    // Turning (degrees, relative to the rest direction).
    float inertion_mouse = 0, inertion_kulemet = 0, inertion_fov_factor = 0;
    float inertion_current = 0;
    float smooth_dt = 0.05f;
    float yaw_max = 0, yaw = 0, pitch = 0;
    u_link gauge;
    // Heat.
    float heat = 0, heat_smooth = 0, heat_boost = 0, heat_fade = 0;
    bool overheated = false;
    bool aim_active = false;
    bool aim_pending = false;
    bool aim_settled = false;
    str_shared track_aim_in, track_aim_idle, track_aim_out;
    u32 channel_yaw = u32(-1), channel_pitch = u32(-1);
    // Ammunition.
    u32 ammo = 0, ammo_to_reload = 0, ammo_visible = 0;
    bool show_ammo = true;
    bool first_update = false;
    bool not_firing = true;
    // Fire values of the level data.
    float dispersion_base = 0, dispersion_aim = 0, dispersion_move_factor = 0;
    float dispersion_inc = 0, dispersion_min = 0, dispersion_max = 0, dispersion_dec = 0;
    float hit_factor_player = 0;
    float blt_power = 0, blt_impulse = 0, blt_fire_distance = 0, blt_speed = 0;
    // Geometry.
    _matrix fire_xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix shell_xform_ = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    u16 hpivot = no_id, vpivot = no_id;
    str_shared hpivot_name, vpivot_name;
    float vpivot_height = 0;
    str_shared firepoint_name;
    u16 firepoint = no_id;
    str_shared patron_prefix;
    u_vector<u16> patron_bones;
    // Targeting.
    gtl::weak_ptr<uobject> target;
    _vec3<float> target_center_offset = {0, 0, 0};
    float target_feedforward_time = 0;
    float cannot_fire_distance = 0;
    u32 cannot_fire_time = 0;
    bool player_gunner = false;
    u8 cannot_fire_state = 0;
    // The NPC gunner.
    u32 npc_state = 0;
    u32 npc_burst_min = 0, npc_burst_max = 0;
    float npc_pause_min = 0, npc_pause_max = 0;
    u32 burst_left = 0;
    float pause_left = 0;
    usound::sound steam;

private:
    // Degrees per radian and back, and the xyz part of a row.
    static constexpr float pi = 3.14159265358979f;
    static constexpr float to_degrees = 180.0f / pi;
    static constexpr float to_radians = pi / 180.0f;
    static _vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }
    static _vec3<float> plus(const _vec3<float>& a, const _vec3<float>& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static _vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static _vec3<float> times(const _vec3<float>& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
    // Of another entity (kulemet.h, Threads): under its update lock.
    static bool live(const uobject* object);
    static _vec3<float> position_of(const uobject& other);

    void signal(station_control::signal_t which) const;
    void call_later(u32 target, u32 delay);
    void cancel_call(u32 target);
    void cancel_calls();
    // The bones of the visible belt, from the prefix and ammo_visible.
    void find_patron_bones();
    void update_transforms();
    // The player user when it is in a friendly idle.
    bool user_friend_idle() const;
    // The shot's dispersion angle (radians).
    float shot_angle() const;
    void cannot_fire_watch();
    // The world position of an attachment point; the gun's without one.
    _vector attp_position(u16 id) const;
};
