#pragma once
// The shot records of static parameters: what a shot looks like (the
// particle systems of flame, smoke and shot, each with a first-person
// variant), the muzzle light, and what a shot does (dispersion, rate of
// fire, the per-shot bullet parameters and the camera tracks of attacks).
//
// They are parts of the shooting object's parameters (cshooting_object.h)
// and of the weapon attachments'. Each load reads its fields in file
// order, each with its name and type tags when the archive carries field
// names; each save writes the same fields in the same order.
//
// Loaded with the record that holds them (the class registry's loading
// thread) and read-only afterwards.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

// A particle-system name of a record ("particles, str_shared"): read, its
// system is traced for the content loader; written by name.
str_shared r_particles(u_archive& in, const char* name);
void w_particles(u_archive& out, const char* name, const str_shared& text);

struct shooting_particles_data {
    str_shared flame_particles_hud;
    str_shared flame_particles;
    str_shared smoke_particles_hud;
    str_shared smoke_particles;
    str_shared shot_particles;

    // Every name read is reported to the file system's particle trace.
    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct shooting_light_data {
    u16 light_type = 0;
    float light_cone = 0;
    str_shared light_proj;
    _vec4<float> light_color{0, 0, 0, 0};
    float light_range = 0;
    float light_var_color = 0;
    float light_var_range = 0;
    float light_time = 0;
    str_shared light_coloranim;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The per-shot bullet parameters: the stored fields "blt_power" to
// "blt_shoot_through", then two that are set on every load.
struct weapon_params {
    static constexpr s16 no_material = -1;

    float power = 0;
    float impulse = 0;
    float power_falloff = 0;
    float impulse_falloff = 0;
    float speed = 0;
    float head_coef = 0;
    float fire_distance_min = 0;
    float fire_distance_max = 0;
    float fire_distance = 0;
    float pierce = 0;
    float tracer_scale_xy = 0;
    float tracer_scale_z = 0;
    float tracer_min_dist = 0;
    // An index of the game-material library; no_material for none.
    s16 material = no_material;
    bool shoot_through = false;
    // The hit type of the shot (a bullet) and a word the bullets keep.
    u32 hit_type = 5;
    u16 extra = 0;
};

struct shooting_weapon_data {
    // A camera track of attacks: "track" and its numbered tracks "%s_%d"
    // for 0 .. count - 1, precached as the record loads.
    struct camera_track_shot_info {
        // More numbered tracks than this are not precached (logged): a
        // damaged count would precache for ever.
        static constexpr u32 max_precached = 0xFFFF;

        str_shared track;
        u32 count = 0;
        u32 body = 255;
        u32 weapon = 255;
        u32 shot = 255;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };
    // Room made by every load.
    static constexpr u32 camera_track_room = 12;

    float dispersion_base = 0;
    float dispersion_base_surv = 0;
    float dispersion_lh = 0;
    float dispersion_aim = 0;
    float dispersion_aim_surv = 0;
    float dispersion_move_factor = 0;
    float disp_rot_factor = 0;
    float dispersion_min = 0;
    float dispersion_max = 0;
    float dispersion_max_npc = 0;
    float dispersion_inc = 0;
    float dispersion_dec = 0;
    float bullet_start_disp = 0;
    u32 min_ammo_show = 0;
    u32 num_shot_dispersed = 0;
    // Seconds per shot: 60 / the stored "rpm" when that is positive, the
    // stored value otherwise (and saved back by the same rule).
    float rpm = 0;
    weapon_params bullet;
    u_vector16<camera_track_shot_info> camera_tracks;

    // A "camera_track_attack_arr" whose count the list cannot hold is
    // refused with a "!" line (one beyond the data fails the archive, with
    // its own): the list stays empty.
    void load(u_archive& in);
    void save(u_archive& out) const;
};
