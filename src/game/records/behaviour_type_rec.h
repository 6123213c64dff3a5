#pragma once
// The records of two type tables of AI tuning the game loads at start-up
// (types_load.h): behaviour types ("behaviour_type"), the weights and
// distances under which an NPC judges covers and positions, and
// damage-handle presets ("damage_handle_presets"), which decide when a hit
// on an NPC counts as light or heavy and limit its reactions. NPC brains
// and bodies name a record by its position in the id-sorted table.
//
// A record whose data ends early keeps its defaults (record_defaults.h).

#include "core/types.h"
#include "vEdiroz/types/user_data_rec.h"

// The head, then 25 fp32 values in this order. All are stored as read
// except cover_direction_border_nopenalty: the file holds an angle in
// radians ("angle, fp32") and the record its cosine; save writes back an
// angle from a polynomial fit of the arc cosine, within a few hundredths
// of a radian of the one read.
struct behaviour_type_rec : user_data_rec {
    static constexpr u32 value_count = 25;

    float enemy_is_in_cover = 0;
    float enemy_is_in_cover_distance = 0;
    float friendly_cover_is_too_close = 0;
    float member_cover_distance = 0;
    float cover_is_close_than_effective_dist = 0;
    float cover_is_further_than_effective_dist = 0;
    float cover_to_effective_dist_penalty = 0;
    float direction_of_fire_is_closed = 0;
    float direction_of_fire_is_closed_effective = 0;
    float line_of_fire_is_invalid = 0;
    float line_of_fire_is_invalid_effective = 0;
    float cover_direction_penalty = 0;
    // The cosine of the angle in the file.
    float cover_direction_border_nopenalty = 1;
    float cover_to_enemy_dist_penalty = 0;
    float no_direct_path_penalty = 0;
    float cover_is_close_than_move_dist = 0;
    float cover_is_further_than_move_dist = 0;
    float self_to_cover_move_penalty = 0;
    float walk_through_enemy_dot = 0;
    float walk_through_enemy_penalty = 0;
    float min_effective_dist = 0;
    float max_effective_dist = 0;
    float min_cover_dist = 0;
    float max_cover_dist = 0;
    float max_schema = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The angle save writes for a stored cosine: pi/2 - c * (0.892399 + c^2 *
// (1.693204 + c^2 * (-3.853735 + c^2 * 2.838933))).
float behaviour_border_angle(float cosine);

// No head: its own name and id come first, name first in memory too.
struct damage_handle_rec {
    // Degrees in the file, radians in memory.
    static constexpr float degrees_to_radians = 0.017453292f;
    static constexpr float radians_to_degrees = 57.295776f;

    str_shared name;
    u32 id = 0;
    // A hit whose damage exceeds it counts as heavy once crit_cooldown has
    // passed.
    float crit_damage = 0;
    // A hit whose damage exceeds it counts as light once the hit cooldown
    // has passed.
    float hit_damage = 0;
    // Game milliseconds after the previous heavy hit, after the previous
    // light hit while alive, and while dead.
    u32 crit_cooldown = 0;
    u32 hit_cooldown = 0;
    u32 dead_hit_cooldown = 0;
    // Radians.
    float clamp_angle_min = 0;
    float clamp_angle_max = 0;
    float clamp_angle_speed = 0;
    float overpower = 0;
    u32 long_crit_cooldown = 0;
    bool play_crit_as_delta = false;
    bool hit_delta_while_crit = false;
    bool taran_allowed = false;

    void load(u_archive& in);
    void save(u_archive& out) const;

    // The order of a loaded table: ascending id, as unsigned numbers.
    static bool less(const damage_handle_rec& a, const damage_handle_rec& b) { return a.id < b.id; }
};
