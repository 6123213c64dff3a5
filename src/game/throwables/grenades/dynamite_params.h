#pragma once
// dynamite_static_params: the parameter record of a hand grenade kind, one
// per (class id, static-data id), shared by every grenade of that kind. In
// this order it holds the weapon's parameters (with the item's, the view
// part's and the view model), the thrown-object part's, the explosive
// part's, then the grenade's own: the motion sets, sounds and animation tags
// of lighting and throwing, the burn effects of the fuse, the three throw
// presets (1 fire-button throw, 2 aim-button throw, 3 a launched grenade),
// the chance that a hit sets it off, the screen particles of explosions near
// the player with their eight direction sets, the explosion's camera track,
// the blast description and the scripted-throw motions.
//
// Screen sectors: the angle of an explosion seen from the player (degrees,
// 0 ahead, positive to the right) falls into one of nine sectors sorted by
// their upper bound (an angle equal to a bound belongs to that sector);
// each names a direction set (0 ahead, 2 right, 4 behind, 6 left) and a
// point on the screen's edge.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/explosive.h"
#include "game/throwables/missile_weapon_params.h"
#include "game/weapons/weapon_params.h"
#include "sound/sound.h"

class coloranim;
class u_archive;

// One direction set of the screen particles: the plain names and their
// game-material variants, handed to the player together.
struct explosion_dir_sets_rec {
    str_shared particles_ground, particles_ground_gm, particles_water, particles_water_gm;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct dynamite_static_params : weapon_static_params,
                                missile_weapon_static_params,
                                cexplosive::static_params {
    using motions_t = weapon_static_params::motions_t;

    // One screen sector.
    struct hit_sector {
        float bound;
        u32 set;
        float x, y;
    };
    static constexpr u32 sector_count = 9;
    static const hit_sector hit_sectors[sector_count];
    // The sets the sectors name: 0 to 7.
    static constexpr u32 dir_set_count = 8;

    motions_t anim_prepare_attack, anim_attack_idle, anim_attack_0, anim_attack_1, anim_fast_attack;
    usound::sound snd_attack_0, snd_attack_1, snd_prepare_attack, snd_burn;
    str_shared event_lighter_sparks, event_lighter_start, event_lighter_end, event_fire, event_throw;
    str_shared burn_particles, burn_particles_constr;
    str_shared burn_color_anim_name;
    const coloranim* burn_color_anim = nullptr;
    float burn_light_radius = 0;
    float burn_light_brightness = 0;
    _vec4<float> burn_light_color = {0, 0, 0, 0};
    str_shared burn_light_bone;
    bool burn_light_shadow = false;
    bool need_rnd_frags = false;
    bool use_player_throw_pos = false;
    // Kept in the format; the grenade does not use them.
    _vec3<float> key_top_point = {0, 0, 0};
    _vec3<float> key_bottom_point = {0, 0, 0};
    _vec3<float> throw1_orient = {0, 0, 0}, throw2_orient = {0, 0, 0}, throw3_orient = {0, 0, 0};
    float throw1_velocity = 0, throw2_velocity = 0;
    _vec3<float> throw1_ang_vel = {0, 0, 0}, throw2_ang_vel = {0, 0, 0}, throw3_ang_vel = {0, 0, 0};
    float explode_prob = 0;
    float explode_min_dist = 0;
    // At least one set after a load.
    u_vector<explosion_dir_sets_rec> explosion_dir_sets;
    bool explosion_dir_addpos = false;
    // All ones: never repeated.
    u32 explosion_particles_cooldown = 0;
    float dist_exp_particles = 0;
    u32 dist_exp_particles_msec = 0;
    // Kept in the format; the grenade does not use it.
    bool bound_particles = false;
    bool collision_exp = false;
    bool water_collision_exp = false;
    bool can_burn = false;
    str_shared track_throw0, track_explosion;
    float track_explosion_dist = 0;
    float track_explosion_target = 0;
    bool track_explosion_single_inst = false;
    explosive_data explosive;
    u32 snd_fly_ai_type = 0;
    str_shared motion_5m, motion_5m_up;
    float motion_up = 0;
    float obstacle_test_dist = 0;
    float ff_power = 0;
    float ff_velocity = 0;
    u32 ff_lifetime = 0;

    // A camera track's name ("camera_track, str_shared"), precached when
    // not empty; the grenade's view model reads its tracks so too.
    static constexpr const char* track_type = "camera_track, str_shared";
    static str_shared r_track(u_archive& in, const char* key);
    // A colour animation of the library by name; null for an empty name or
    // one the library lacks.
    static const coloranim* find_color_anim(const str_shared& name);

    // The three base parts (each with the version), then the grenade's keys
    // in file order. No direction set read gives "#!explosion dir is
    // empty." and one empty set.
    void load(u_archive& in, u16 version);
    // The same fields in the same order and types; the derived kinds'
    // writers call it first.
    void save(u_archive& out) const;

    // The sector of an angle: the first whose bound is not below it (180
    // and beyond fall into the last, a NaN into the first).
    static const hit_sector& sector_of(float angle_degrees);
    // The direction set of the sector of the angle, and in `out` the world
    // point of the sector on the screen: its clip-space point (x, y,
    // near_plane, 1) through the inverse of `view_hud_projection` (the
    // engine camera's view times the HUD projection), divided by w. A
    // sector naming a set past those loaded takes the last one loaded (an
    // empty set when the record was never loaded).
    const explosion_dir_sets_rec& explosion_dir_set(float angle_degrees, const _matrix& view_hud_projection,
                                                    float near_plane, _vector& out) const;
};
