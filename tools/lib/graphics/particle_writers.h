#pragma once
// Writer of the particles file "content\particles\particles.bin": a tagged
// archive with sections in place, plain or with every field after its key
// and type. In order: the section "physx_type_preset" with the six preset
// sections ("Light Gases" ... "Warm Smoke"), then the arrays "effects",
// "modifs" and "systems" of "rec_%04d" records, each a "name" and its
// kind's fields. An effect's fields follow its version (1 to 5): "fl_sort"
// is a bool in version 1, "fl_velocity_scale" a bool up to version 4, the
// align type two bools up to version 2, "motion_factor" one float up to
// version 3.
//
// Each action section holds its "type" and the common part ("enabled",
// "description"), avoid and bounce their values and domain after it; a gap
// type's section holds its type alone. Counts can be
// given apart from what is written (the *_count fields) to make damaged
// files (a smaller one writes only that many records); times are the file's seconds, so NaN and negatives can be asked
// for.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "formats/content_writers.h"

namespace vfx {

struct particle_preset_record {
    bool self_collided = false;
    float damping = 0.5f, friction = 0.1f, friction_static = 0.05f, restitution = 0.2f;
    bool apply_physx_gravity = true, correct_moving = false;
    float stiffness = 20, viscosity = 6, density = 1000;
    float acceleration[3] = {0, 0, 0};
    float rbody_coll_distance = 0.01f, particle_size = 0.05f;
};

// A domain section: "domain_type" and the kind's keys in stored order
// (particle_domain_keys), each vector in the form of `edit` (0 "vec3f", 1
// "ang3f", 2 "color, vec4f" with `alpha` as its fourth float) and each
// radius or deviation "fp32". A type of no kind writes `vectors` and
// `floats` as they are, after the type.
struct particle_domain_record {
    u16 type = 3;
    u8 edit = 0;
    std::vector<std::array<float, 3>> vectors;
    std::vector<float> floats;
    float alpha = 0;
};

// The stored keys of a kind: vectors first, then the floats (radii inner
// before outer); empty for a type of no kind.
std::pair<std::vector<const char*>, std::vector<const char*>> particle_domain_keys(u16 type);

// A domain of `type` with the given values (as many as its keys).
particle_domain_record particle_domain(u16 type, std::vector<std::array<float, 3>> vectors,
                                       std::vector<float> floats = {}, u8 edit = 0);

// The section `name` ("domain" by default) of `d`.
void write_particle_domain(u_archive& out, const particle_domain_record& d, const char* name = "domain");

struct particle_action_record {
    particle_action_record(u16 kind = 22, bool on = true, std::string note = {})
        : type(kind), enabled(on), description(std::move(note))
    {
    }

    u16 type;
    bool enabled;
    std::string description;
    // Avoid (0) and bounce (1): their floats in stored order (avoid
    // "magnitude", "epsilon", "look_ahead"; bounce "friction",
    // "friction_var", "resilience", "resilience_var", "cutoff"), then the
    // section "domain" (a default sphere or plane when none is given) and
    // "dbg_draw".
    //
    // The source (22): "particle_rate", "spawn_limit", "life_time_sigma"
    // (defaults 1, 1, 0), then its eight domains in stored order (position,
    // colour, alpha, size, rotation speed, rotation, velocity, auxiliary;
    // each written in its slot's edit type; points at the origin, colour,
    // alpha and size at (1, 1, 1), for those not given), with `flag` as
    // "vel_ignore_parent_rot" before the velocity, and "dbg_draw". The sink
    // (20) and the velocity sink (21): `flag` as "kill_inside" (default
    // true) and `domain` as "dom" (a plane or a point when none is given);
    // the sink then "dbg_draw". The jet (8): `domains` as "dom" and "acc"
    // (a sphere and a point by default), then "dbg_draw".
    //
    // The force kinds (3 to 7, 13, 14, 23, 27 to 29, 51) and the targets
    // (24 "color", "scale"; 25 "size", "scale"): `values` in the order of
    // their keys, three floats for a vector (two for a "vec2f", four for a
    // colour) and one (non-zero true) for a bool; the kind's defaults for
    // those not given. The animation kinds (53 to 55, 57): `animator` as
    // "animator", then `values` as "looped" and, for the velocity
    // animation, "ignore_rotation".
    std::vector<float> values;
    std::string animator;
    std::optional<particle_domain_record> domain;
    std::vector<particle_domain_record> domains;
    std::optional<bool> flag;
};

// A force kind's record with its values in key order.
particle_action_record particle_force_action(u16 type, std::vector<float> values = {});
// A source of `rate` particles per second from `position` with velocities
// from `velocity`, sizes (x, y) from `size` and colours from `color`.
particle_action_record particle_source_action(float rate, const particle_domain_record& position,
                                              const particle_domain_record& velocity,
                                              const particle_domain_record& size,
                                              const particle_domain_record& color);

struct particle_effect_record {
    std::string name;
    u16 version = 5;
    float initial_radius = 0.001f, time_limit = 0;
    u16 max_particles = 1;
    u32 warmup_time = 0;  // ms
    float ext_shader_param = 0, particles_life_time = 1, particle_max_size = 1;
    bool force_aabb = false;
    float aabb_mn[3] = {0, 0, 0}, aabb_mx[3] = {0, 0, 0};
    std::string rate_anim;
    bool physx_enabled = false, physx_anim_enabled = false;
    u8 physx_type = 0, sort = 0, velocity_scale_mode = 0;
    // Version 3 and newer; the two switches before.
    u8 align_type = 0;
    bool align_to_motion = false, face_align = false;
    bool adjust_by_aspect = false;
    bool framed = false, animated = false, random_frame = false, random_playback = false, random_start_frame = false;
    std::string texture_name, shader_name;
    bool uv_flip_u = false, uv_flip_v = false;
    float frame_size[2] = {0.125f, 0.5f};
    u8 frame_wcount_p2 = 3;
    u16 frame_count = 16;
    std::vector<u16> frame_num;
    std::optional<u16> frame_num_count;
    float frame_speed = 24;
    float velocity_scale[3] = {0, 0, 0};
    bool still_rot_local = false;
    float still_rotation[2] = {0, 0};
    float color_scale = 1;
    bool use_parent_color = false;
    float motion_factor[3] = {1, 1, 1};
    std::vector<particle_action_record> actions;
    std::optional<u16> action_count;
};

struct particle_modif_record {
    std::string name;
    std::vector<particle_action_record> actions;
    std::optional<u16> action_count;
};

struct particle_item_record {
    std::string main_effect_name;
    float probability = 1;
    float timetable_1 = 0, timetable_2 = 0, freeze_time_1 = 0, freeze_time_2 = 0;
    std::string on_playing_effect_name, on_birth_effect_name, on_death_effect_name;
    // As stored: bit 0 soft stop, bit 1 enabled.
    u8 flags = 3;
};

struct particle_system_record {
    std::string name;
    float time_limit = 0;
    u32 flags = 0;
    std::string physx_alias;
    std::vector<particle_item_record> items;
    std::optional<u32> items_count;
};

struct particles_file_record {
    std::array<particle_preset_record, 6> presets;
    std::vector<particle_effect_record> effects;
    std::vector<particle_modif_record> modifs;
    std::vector<particle_system_record> systems;
    std::optional<u32> effects_count, modifs_count, systems_count;
};

bytes particles_file(const particles_file_record& file, bool tagged);

// An effect of one source action over `texture_name`, and the system that
// plays it, both named `name`.
particle_effect_record particle_source_effect(const std::string& name, const std::string& texture_name);
particle_system_record particle_single_system(const std::string& name);

// The demo's particles: "demo\muzzle_flash", "demo\muzzle_smoke" (a puff of
// small grey sprites), the lighter's flame "demo\lighter_flame" (played
// for as long as it burns), "demo\explosion" and the effects and systems it
// starts, the smoke column "demo\smoke" (an effect only), and a dust puff
// (sparks for metal) for each particle name the demo material library gives
// its pairs and bullets, each an effect and a system of that name; one
// modifier, "demo\wind". The smokes rise from a sphere source, slowed by
// damping and a little gravity, over "particles\demo_smoke" (alpha-blended,
// "particles"); the flashes and sparks burst from a point source and fall
// with gravity over "particles\demo_flash" (added, "particles_add").
// "demo\hud_sparks" (an effect and its system, ten seconds of slow small
// sparks around the view's centre) is the level graph's HUD effect.
particles_file_record demo_particles();

} // namespace vfx
